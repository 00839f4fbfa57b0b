#pragma once

#include <lame/lame.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <opus/opus_multistream.h>
#include <sndfile.h>
#include <soxr.h>

#include <string>

// The codec libraries' functions that the sound files' encoders and decoders call, each library
// opened when a job first needs it and kept until the program ends. Linked, they and the
// libraries under them (libFLAC, libvorbis, libmpg123, libgomp and more) were loaded at every
// start of the programs, a WAV file's and --version's too.

#define SONOPIX_SNDFILE_FUNCTIONS(FUNCTION) \
    FUNCTION(sf_close) \
    FUNCTION(sf_command) \
    FUNCTION(sf_format_check) \
    FUNCTION(sf_open_fd) \
    FUNCTION(sf_open_virtual) \
    FUNCTION(sf_readf_float) \
    FUNCTION(sf_strerror) \
    FUNCTION(sf_write_float) \
    FUNCTION(sf_write_int) \
    FUNCTION(sf_write_short)

// The resampler that takes Opus's sound to 48000 Hz.
#define SONOPIX_SOXR_FUNCTIONS(FUNCTION) \
    FUNCTION(soxr_create) \
    FUNCTION(soxr_delete) \
    FUNCTION(soxr_io_spec) \
    FUNCTION(soxr_process) \
    FUNCTION(soxr_quality_spec)

#define SONOPIX_LAME_FUNCTIONS(FUNCTION) \
    FUNCTION(lame_close) \
    FUNCTION(lame_encode_buffer_ieee_float) \
    FUNCTION(lame_encode_buffer_interleaved_ieee_float) \
    FUNCTION(lame_encode_flush) \
    FUNCTION(lame_get_lametag_frame) \
    FUNCTION(lame_init) \
    FUNCTION(lame_init_params) \
    FUNCTION(lame_set_VBR) \
    FUNCTION(lame_set_VBR_quality) \
    FUNCTION(lame_set_bWriteVbrTag) \
    FUNCTION(lame_set_in_samplerate) \
    FUNCTION(lame_set_lowpassfreq) \
    FUNCTION(lame_set_mode) \
    FUNCTION(lame_set_num_channels)

// The Opus pages decoded as they are written, for the lossy peak check.
#define SONOPIX_OPUS_FUNCTIONS(FUNCTION) \
    FUNCTION(opus_multistream_decode_float) \
    FUNCTION(opus_multistream_decoder_create) \
    FUNCTION(opus_multistream_decoder_ctl) \
    FUNCTION(opus_multistream_decoder_destroy) \
    FUNCTION(opus_packet_get_nb_samples)

#define SONOPIX_OGG_FUNCTIONS(FUNCTION) \
    FUNCTION(ogg_page_bos) \
    FUNCTION(ogg_page_eos) \
    FUNCTION(ogg_page_packets) \
    FUNCTION(ogg_page_serialno) \
    FUNCTION(ogg_stream_clear) \
    FUNCTION(ogg_stream_init) \
    FUNCTION(ogg_stream_packetout) \
    FUNCTION(ogg_stream_pagein) \
    FUNCTION(ogg_sync_buffer) \
    FUNCTION(ogg_sync_clear) \
    FUNCTION(ogg_sync_init) \
    FUNCTION(ogg_sync_pageout) \
    FUNCTION(ogg_sync_wrote)

#define SONOPIX_CODEC_POINTER(name) decltype(&::name) name = nullptr;
struct SndfileLibrary {
    SONOPIX_SNDFILE_FUNCTIONS(SONOPIX_CODEC_POINTER)
};
struct SoxrLibrary {
    SONOPIX_SOXR_FUNCTIONS(SONOPIX_CODEC_POINTER)
};
struct LameLibrary {
    SONOPIX_LAME_FUNCTIONS(SONOPIX_CODEC_POINTER)
};
struct OpusLibrary {
    SONOPIX_OPUS_FUNCTIONS(SONOPIX_CODEC_POINTER)
};
struct OggLibrary {
    SONOPIX_OGG_FUNCTIONS(SONOPIX_CODEC_POINTER)
};
#undef SONOPIX_CODEC_POINTER

constexpr const char* kSndfileModule = "libsndfile.so.1";
constexpr const char* kSoxrModule = "libsoxr.so.0";
constexpr const char* kLameModule = "libmp3lame.so.0";
constexpr const char* kOpusModule = "libopus.so.0";
constexpr const char* kOggModule = "libogg.so.0";

// Each library with every function, opened at the first call; null when it cannot be opened or
// lacks one of them.
const SndfileLibrary* OpenSndfileLibrary();
const SoxrLibrary* OpenSoxrLibrary();
const LameLibrary* OpenLameLibrary();
const OpusLibrary* OpenOpusLibrary();
const OggLibrary* OpenOggLibrary();

// The library once its Open... call found it (asserted).
const SndfileLibrary& Sndfile();
const SoxrLibrary& Soxr();
const LameLibrary& Mp3Lame();
const OpusLibrary& Opus();
const OggLibrary& Ogg();

// Why a job that needs the module cannot be done: "libsndfile.so.1 cannot be loaded".
std::string CannotLoadText(const char* moduleName);