/*
 * Alsa() asks OpenAlsaLibrary again on each call and dereferences the result, so a successful open
 * must come first.
 */
#include "AlsaLibrary.h"

#include "platform/ModuleTable.h"

#include <cassert>

SONOPIX_KEPT_MODULE_TABLE(AlsaLibrary, OpenAlsaLibrary, "libasound.so.2", SONOPIX_ALSA_FUNCTIONS)

const AlsaLibrary& Alsa()
{
    const AlsaLibrary* library = OpenAlsaLibrary();
    assert(library && "ALSA's functions are called only once the library was opened");
    return *library;
}
