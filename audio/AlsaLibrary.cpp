#include "AlsaLibrary.h"

#include "platform/ModuleTable.h"

#include <cassert>

namespace {

bool FindAll(ModuleHandle module, AlsaLibrary& library)
{
    bool found = true;
    SONOPIX_ALSA_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

} // namespace

const AlsaLibrary* OpenAlsaLibrary()
{
    static const AlsaLibrary* const s_pLibrary = OpenKeptModuleTable("libasound.so.2", FindAll);
    return s_pLibrary;
}

const AlsaLibrary& Alsa()
{
    const AlsaLibrary* library = OpenAlsaLibrary();
    assert(library && "ALSA's functions are called only once the library was opened");
    return *library;
}
