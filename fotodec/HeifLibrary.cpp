#include "HeifLibrary.h"

#include "platform/ModuleTable.h"

namespace fotodec {

namespace {

bool FindAll(ModuleHandle module, HeifLibrary& library)
{
    bool found = true;
    FOTODEC_HEIF_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

} // namespace

const HeifLibrary* OpenHeifLibrary()
{
    static const HeifLibrary* const s_pLibrary = OpenKeptModuleTable("libheif.so.1", FindAll);
    return s_pLibrary;
}

} // namespace fotodec
