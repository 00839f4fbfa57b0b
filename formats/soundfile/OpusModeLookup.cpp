// libopus' own opus_custom_mode_create, answered for its standard mode without asking the
// processor again. Debian's libopus is built with custom modes, where every call first asks the
// processor what it can do (cpuid), and its Opus encoder and decoder call it two to four times a
// frame to find their parts. Under a virtual machine each cpuid costs about 7 us: 60 s of Opus
// spent 0.14 s of its encoding's 0.44 s and 0.08 s of each decoding there. The standard mode
// (48000 Hz, 960 samples, which the encoder and decoder ask for) is a table inside libopus that
// every call returns; it is asked for once, and every other mode is left to libopus. The
// program's definition stands in for libopus' (libopus' own calls of it go through the dynamic
// linker, which looks in the program first), so every file and sample stays as libopus makes them.

#include "CodecLibraries.h"

#include <dlfcn.h>
#include <opus/opus_custom.h>

namespace {

constexpr opus_int32 kStandardRateHz = 48000;
constexpr int kStandardFrameSize = 960;

using ModeCreator = OpusCustomMode* (*)(opus_int32, int, int*);

// libopus' own, from the libopus that calls the program's: the one the program opened, or the
// one libsndfile brought along, which is the same file.
ModeCreator LibopusCreator()
{
    static const ModeCreator s_Creator = [] {
        void* libopus = dlopen(kOpusModule, RTLD_NOW | RTLD_NOLOAD);
        return libopus ? reinterpret_cast<ModeCreator>(dlsym(libopus, "opus_custom_mode_create")) : nullptr;
    }();
    return s_Creator;
}

OpusCustomMode* LibopusCreate(opus_int32 rateHz, int frameSize, int* error)
{
    const ModeCreator creator = LibopusCreator();
    if (!creator) {
        if (error)
            *error = OPUS_ALLOC_FAIL;
        return nullptr;
    }
    return creator(rateHz, frameSize, error);
}

struct StandardMode {
    OpusCustomMode* Mode = nullptr;
    int Error = 0;
};

const StandardMode& TheStandardMode()
{
    static const StandardMode standard = [] {
        StandardMode made;
        made.Mode = LibopusCreate(kStandardRateHz, kStandardFrameSize, &made.Error);
        return made;
    }();
    return standard;
}

} // namespace

extern "C" OpusCustomMode* opus_custom_mode_create(opus_int32 Fs, int frame_size, int* error)
{
    if (Fs != kStandardRateHz || frame_size != kStandardFrameSize)
        return LibopusCreate(Fs, frame_size, error);
    const StandardMode& standard = TheStandardMode();
    if (error)
        *error = standard.Error;
    return standard.Mode;
}
