#include "PulseLibrary.h"

#include "platform/ModuleTable.h"

namespace {

bool FindAll(ModuleHandle module, PulseLibrary& library)
{
    bool found = true;
    SONOPIX_PULSE_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

} // namespace

const PulseLibrary* OpenPulseLibrary()
{
    static const PulseLibrary* const s_pLibrary = OpenKeptModuleTable("libpulse.so.0", FindAll);
    return s_pLibrary;
}
