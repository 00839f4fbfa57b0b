/*
 * Builds libpulse's function table from the list in the header.
 */
#include "PulseLibrary.h"

#include "platform/ModuleTable.h"

SONOPIX_KEPT_MODULE_TABLE(PulseLibrary, OpenPulseLibrary, "libpulse.so.0", SONOPIX_PULSE_FUNCTIONS)
