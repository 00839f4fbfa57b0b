#pragma once

#include <alsa/asoundlib.h>

// ALSA's functions that the sound output calls, taken from libasound when a sound is first played
// without a sound server: the programs start without loading it.
#define SONOPIX_ALSA_FUNCTIONS(FUNCTION) \
    FUNCTION(snd_lib_error_set_handler) \
    FUNCTION(snd_pcm_avail_update) \
    FUNCTION(snd_pcm_close) \
    FUNCTION(snd_pcm_delay) \
    FUNCTION(snd_pcm_drop) \
    FUNCTION(snd_pcm_get_params) \
    FUNCTION(snd_pcm_open) \
    FUNCTION(snd_pcm_prepare) \
    FUNCTION(snd_pcm_recover) \
    FUNCTION(snd_pcm_set_params) \
    FUNCTION(snd_pcm_start) \
    FUNCTION(snd_pcm_state) \
    FUNCTION(snd_pcm_writei) \
    FUNCTION(snd_strerror)

struct AlsaLibrary {
#define SONOPIX_ALSA_POINTER(name) decltype(&::name) name = nullptr;
    SONOPIX_ALSA_FUNCTIONS(SONOPIX_ALSA_POINTER)
#undef SONOPIX_ALSA_POINTER
};

// The library with every function, opened once and kept until the program ends; null when it
// cannot be opened or lacks one of them.
const AlsaLibrary* OpenAlsaLibrary();
// The library that OpenAlsaLibrary found, for code that runs after it did.
const AlsaLibrary& Alsa();
