#pragma once

#include <cstdint>

// The 16- and 32-bit fields of the RIFF and bitmap file formats, stored least significant byte
// first whatever the machine's own order.
inline std::uint16_t LittleEndian16At(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LittleEndian32At(const std::uint8_t* p)
{
    return LittleEndian16At(p) | (static_cast<std::uint32_t>(LittleEndian16At(p + 2)) << 16);
}
