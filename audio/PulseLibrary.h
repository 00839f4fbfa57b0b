#pragma once

#include <pulse/pulseaudio.h>

// libpulse's functions that the sound output calls, taken from the library when a sound is first
// played: the programs start without loading libpulse and the dozen libraries it needs (D-Bus,
// X11, systemd's, compression), which cost a few milliseconds at every start of the converter.
#define SONOPIX_PULSE_FUNCTIONS(FUNCTION) \
    FUNCTION(pa_bytes_to_usec) \
    FUNCTION(pa_channel_map_init_extend) \
    FUNCTION(pa_context_connect) \
    FUNCTION(pa_context_disconnect) \
    FUNCTION(pa_context_errno) \
    FUNCTION(pa_context_get_state) \
    FUNCTION(pa_context_new) \
    FUNCTION(pa_context_rttime_new) \
    FUNCTION(pa_context_rttime_restart) \
    FUNCTION(pa_context_set_state_callback) \
    FUNCTION(pa_context_unref) \
    FUNCTION(pa_operation_unref) \
    FUNCTION(pa_rtclock_now) \
    FUNCTION(pa_sample_spec_valid) \
    FUNCTION(pa_stream_connect_playback) \
    FUNCTION(pa_stream_cork) \
    FUNCTION(pa_stream_disconnect) \
    FUNCTION(pa_stream_get_sample_spec) \
    FUNCTION(pa_stream_get_state) \
    FUNCTION(pa_stream_get_timing_info) \
    FUNCTION(pa_stream_new) \
    FUNCTION(pa_stream_set_state_callback) \
    FUNCTION(pa_stream_set_write_callback) \
    FUNCTION(pa_stream_unref) \
    FUNCTION(pa_stream_update_timing_info) \
    FUNCTION(pa_stream_write) \
    FUNCTION(pa_strerror) \
    FUNCTION(pa_threaded_mainloop_free) \
    FUNCTION(pa_threaded_mainloop_get_api) \
    FUNCTION(pa_threaded_mainloop_lock) \
    FUNCTION(pa_threaded_mainloop_new) \
    FUNCTION(pa_threaded_mainloop_start) \
    FUNCTION(pa_threaded_mainloop_stop) \
    FUNCTION(pa_threaded_mainloop_unlock) \
    FUNCTION(pa_usec_to_bytes)

struct PulseLibrary {
#define SONOPIX_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    SONOPIX_PULSE_FUNCTIONS(SONOPIX_PULSE_POINTER)
#undef SONOPIX_PULSE_POINTER
};

// The library with every function, opened once and kept until the program ends; null when it
// cannot be opened or lacks one of them, which the output takes for a machine without a sound
// server.
const PulseLibrary* OpenPulseLibrary();
