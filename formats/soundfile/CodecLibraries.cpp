#include "CodecLibraries.h"

#include "platform/ModuleTable.h"

#include <cassert>

namespace {

bool FindSndfile(ModuleHandle module, SndfileLibrary& library)
{
    bool found = true;
    SONOPIX_SNDFILE_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

bool FindSoxr(ModuleHandle module, SoxrLibrary& library)
{
    bool found = true;
    SONOPIX_SOXR_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

bool FindLame(ModuleHandle module, LameLibrary& library)
{
    bool found = true;
    SONOPIX_LAME_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

bool FindOpus(ModuleHandle module, OpusLibrary& library)
{
    bool found = true;
    SONOPIX_OPUS_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

bool FindOgg(ModuleHandle module, OggLibrary& library)
{
    bool found = true;
    SONOPIX_OGG_FUNCTIONS(SONOPIX_FIND_EXPORT)
    return found;
}

template <class Table> const Table& Opened(const Table* library)
{
    assert(library && "a codec's functions are called only once its library was opened");
    return *library;
}

} // namespace

const SndfileLibrary* OpenSndfileLibrary()
{
    static const SndfileLibrary* const s_pLibrary = OpenKeptModuleTable(kSndfileModule, FindSndfile);
    return s_pLibrary;
}

const SoxrLibrary* OpenSoxrLibrary()
{
    static const SoxrLibrary* const s_pLibrary = OpenKeptModuleTable(kSoxrModule, FindSoxr);
    return s_pLibrary;
}

const LameLibrary* OpenLameLibrary()
{
    static const LameLibrary* const s_pLibrary = OpenKeptModuleTable(kLameModule, FindLame);
    return s_pLibrary;
}

const OpusLibrary* OpenOpusLibrary()
{
    static const OpusLibrary* const s_pLibrary = OpenKeptModuleTable(kOpusModule, FindOpus);
    return s_pLibrary;
}

const OggLibrary* OpenOggLibrary()
{
    static const OggLibrary* const s_pLibrary = OpenKeptModuleTable(kOggModule, FindOgg);
    return s_pLibrary;
}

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
