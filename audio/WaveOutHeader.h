#pragma once

#include <cstdint>

// Set by PrepareHeader, cleared by UnprepareHeader.
constexpr std::uint32_t kWaveHeaderPrepared = 0x02;
// Set by Write, cleared when the device gives the buffer back.
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;
// Set when the device gives the buffer back.
constexpr std::uint32_t kWaveHeaderDone = 0x01;
// Set with kWaveHeaderDone when the device broke off playing the buffer because the device or
// its sound server stopped working; cleared by Write.
constexpr std::uint32_t kWaveHeaderFailed = 0x20;

// One buffer handed to an output device. While it is queued, the device reads Data and writes
// Flags; the owner keeps both the header and the bytes untouched until the buffer is back.
struct TWaveOutHeader {
    const void* Data = nullptr;
    std::uint32_t BufferLength = 0; // bytes, whole frames of the device's format
    std::uint32_t Flags = 0;
    std::uint32_t Loops = 0;        // the device plays every buffer once and ignores it
};
