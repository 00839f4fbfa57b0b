#include "PulseLibrary.h"

#include "platform/ModuleLoader.h"

namespace {

constexpr const char* kPulseModuleName = "libpulse.so.0";

// Every function or none: a library that lacks one is not used at all.
bool FindAll(ModuleHandle module, PulseLibrary& library)
{
    bool found = true;
#define SONOPIX_PULSE_FIND(name)                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(FindExport(module, #name));            \
    found = found && library.name != nullptr;
    SONOPIX_PULSE_FUNCTIONS(SONOPIX_PULSE_FIND)
#undef SONOPIX_PULSE_FIND
    return found;
}

const PulseLibrary* Open()
{
    static PulseLibrary library;
    const ModuleHandle module = LoadModule(kPulseModuleName);
    if (!module)
        return nullptr;
    if (FindAll(module, library))
        return &library; // kept loaded: its threads and its atexit handlers outlive any stream
    FreeModule(module);
    return nullptr;
}

} // namespace

const PulseLibrary* OpenPulseLibrary()
{
    static const PulseLibrary* const s_pLibrary = Open();
    return s_pLibrary;
}
