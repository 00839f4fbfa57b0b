#pragma once

#include "core/TColor.h"

#include <cstdint>

// A downgrade level keeps the top `bits` bits of each channel: level 0xFF keeps 8, 0xFE 7,
// down to 0x80, which keeps 1. A colour masked at such a level is packed into 3 x bits bits as
// red | green << bits | blue << 2 bits: the packing keeps the order of the masked colour
// values, and at 8 bits a colour is its own packed value.
namespace PackedColor {

constexpr int kFullBits = 8;

constexpr int LevelOf(int bits)
{
    return (0xFF << (kFullBits - bits)) & 0xFF;
}

constexpr int BitsOf(int level)
{
    int bits = 0;
    for (int rest = level & 0xFF; rest != 0; rest = (rest << 1) & 0xFF)
        ++bits;
    return bits;
}

constexpr std::uint32_t Pack(TColor color, int bits)
{
    const int drop = kFullBits - bits;
    const std::uint32_t red = static_cast<std::uint32_t>(RedOf(color)) >> drop;
    const std::uint32_t green = static_cast<std::uint32_t>(GreenOf(color)) >> drop;
    const std::uint32_t blue = static_cast<std::uint32_t>(BlueOf(color)) >> drop;
    return red | green << bits | blue << (2 * bits);
}

// The packed value one bit per channel coarser.
constexpr std::uint32_t Coarser(std::uint32_t packed, int bits)
{
    const std::uint32_t channel = (1u << bits) - 1;
    const std::uint32_t red = (packed & channel) >> 1;
    const std::uint32_t green = ((packed >> bits) & channel) >> 1;
    const std::uint32_t blue = (packed >> (2 * bits)) >> 1;
    return red | green << (bits - 1) | blue << (2 * (bits - 1));
}

// The masked colour a packed value stands for.
constexpr TColor Unpack(std::uint32_t packed, int bits)
{
    const int drop = kFullBits - bits;
    const std::uint32_t channel = (1u << bits) - 1;
    return MakeColor(static_cast<int>((packed & channel) << drop), static_cast<int>(((packed >> bits) & channel) << drop),
                     static_cast<int>((packed >> (2 * bits)) << drop));
}

} // namespace PackedColor
