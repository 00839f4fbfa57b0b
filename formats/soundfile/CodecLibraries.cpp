/*
 * Gives the sound file code its way to the codec libraries' functions at run time. Each accessor
 * calls its library's Open function and passes the pointer through Opened, which asserts that it
 * is not null. A job must therefore call the Open function and handle null, with CannotLoadText
 * for the message, before it uses an accessor.
 */
#include "CodecLibraries.h"

#include "platform/ModuleTable.h"

#include <cassert>

namespace {

template <class Table> const Table& Opened(const Table* library)
{
    assert(library && "a codec's functions are called only once its library was opened");
    return *library;
}

} // namespace

SONOPIX_KEPT_MODULE_TABLE(SndfileLibrary, OpenSndfileLibrary, kSndfileModule, SONOPIX_SNDFILE_FUNCTIONS)

SONOPIX_KEPT_MODULE_TABLE(SoxrLibrary, OpenSoxrLibrary, kSoxrModule, SONOPIX_SOXR_FUNCTIONS)

SONOPIX_KEPT_MODULE_TABLE(LameLibrary, OpenLameLibrary, kLameModule, SONOPIX_LAME_FUNCTIONS)

SONOPIX_KEPT_MODULE_TABLE(OpusLibrary, OpenOpusLibrary, kOpusModule, SONOPIX_OPUS_FUNCTIONS)

SONOPIX_KEPT_MODULE_TABLE(OggLibrary, OpenOggLibrary, kOggModule, SONOPIX_OGG_FUNCTIONS)

const SndfileLibrary& Sndfile()
{
    return Opened(OpenSndfileLibrary());
}

const SoxrLibrary& Soxr()
{
    return Opened(OpenSoxrLibrary());
}

const LameLibrary& Mp3Lame()
{
    return Opened(OpenLameLibrary());
}

const OpusLibrary& Opus()
{
    return Opened(OpenOpusLibrary());
}

const OggLibrary& Ogg()
{
    return Opened(OpenOggLibrary());
}

std::string CannotLoadText(const char* moduleName)
{
    return std::string(moduleName) + " cannot be loaded";
}
