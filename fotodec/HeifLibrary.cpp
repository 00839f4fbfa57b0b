/*
 * Defines OpenHeifLibrary, which takes the listed functions from libheif.so.1.
 */
#include "HeifLibrary.h"

#include "platform/ModuleTable.h"

namespace fotodec {

SONOPIX_KEPT_MODULE_TABLE(HeifLibrary, OpenHeifLibrary, "libheif.so.1", FOTODEC_HEIF_FUNCTIONS)

} // namespace fotodec
