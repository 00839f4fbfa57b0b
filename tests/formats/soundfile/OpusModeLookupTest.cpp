// The program's answer to libopus' mode lookup (OpusModeLookup.cpp) against libopus' own: the
// same standard mode, the same errors, and every other mode still made by libopus.

#include "formats/soundfile/CodecLibraries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <opus/opus_custom.h>

namespace {

using ModeCreator = OpusCustomMode* (*)(opus_int32, int, int*);

// libopus' own definition, which the program's stands in for.
ModeCreator LibopusCreator()
{
    void* libopus = dlopen(kOpusModule, RTLD_NOW | RTLD_NOLOAD);
    return libopus ? reinterpret_cast<ModeCreator>(dlsym(libopus, "opus_custom_mode_create")) : nullptr;
}

TEST(OpusModeLookup, TheProgramsLookupIsTheOneLibopusCalls)
{
    ASSERT_NE(LibopusCreator(), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(dlsym(RTLD_DEFAULT, "opus_custom_mode_create")),
              reinterpret_cast<void*>(&opus_custom_mode_create));
    EXPECT_NE(reinterpret_cast<void*>(LibopusCreator()), reinterpret_cast<void*>(&opus_custom_mode_create));
}

TEST(OpusModeLookup, EveryModeAndErrorIsLibopusOwn)
{
    struct Case {
        const char* Name;
        opus_int32 RateHz;
        int FrameSize;
        bool Standard; // the one mode the program keeps
    };
    const Case cases[] = {
        {"the standard mode, asked for by the encoder and the decoder", 48000, 960, true},
        {"the standard mode's shorter frames", 48000, 480, false},
        {"a custom mode at 44100 Hz", 44100, 882, false},
        {"a rate no mode takes", 1000, 960, false},
        {"a frame size no mode takes", 48000, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int ownError = -1000, libopusError = -1000;
        OpusCustomMode* own = opus_custom_mode_create(c.RateHz, c.FrameSize, &ownError);
        OpusCustomMode* libopus = LibopusCreator()(c.RateHz, c.FrameSize, &libopusError);
        EXPECT_EQ(ownError, libopusError);
        EXPECT_EQ(own == nullptr, libopus == nullptr);
        if (c.Standard) {
            EXPECT_EQ(own, libopus);
            EXPECT_EQ(opus_custom_mode_create(c.RateHz, c.FrameSize, nullptr), own);
        }
        // libopus keeps its static modes and frees the ones it made.
        if (own)
            opus_custom_mode_destroy(own);
        if (libopus && libopus != own)
            opus_custom_mode_destroy(libopus);
    }
}

} // namespace
