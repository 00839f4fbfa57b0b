#include "AlsaLibrary.h"

#include "platform/ModuleLoader.h"

#include <cassert>

namespace {

constexpr const char* kAlsaModuleName = "libasound.so.2";

// Every function or none: a library that lacks one is not used at all.
bool FindAll(ModuleHandle module, AlsaLibrary& library)
{
    bool found = true;
#define SONOPIX_ALSA_FIND(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(FindExport(module, #name));            \
    found = found && library.name != nullptr;
    SONOPIX_ALSA_FUNCTIONS(SONOPIX_ALSA_FIND)
#undef SONOPIX_ALSA_FIND
    return found;
}

const AlsaLibrary* Open()
{
    static AlsaLibrary library;
    const ModuleHandle module = LoadModule(kAlsaModuleName);
    if (!module)
        return nullptr;
    if (FindAll(module, library))
        return &library; // kept loaded: its error handler and configuration outlive any device
    FreeModule(module);
    return nullptr;
}

} // namespace

const AlsaLibrary* OpenAlsaLibrary()
{
    static const AlsaLibrary* const s_pLibrary = Open();
    return s_pLibrary;
}

const AlsaLibrary& Alsa()
{
    const AlsaLibrary* library = OpenAlsaLibrary();
    assert(library && "ALSA's functions are called only once the library was opened");
    return *library;
}
