/*
 * Lays out a bitmap in memory, then writes bytes to disk. Build assembles the info header, masks
 * and palette first, because the file header in front of them must state where the pixels begin.
 * The fields are not checked against each other, so contradictory values go into the result as
 * they are set.
 */
#include "BmpBytes.h"

#include <fstream>

namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

std::vector<std::uint8_t> BmpBytes::Build() const
{
    std::vector<std::uint8_t> info;
    Put32(info, InfoSize);
    if (InfoSize == 12) {
        Put16(info, static_cast<std::uint32_t>(Width));
        Put16(info, static_cast<std::uint32_t>(Height));
        Put16(info, 1);
        Put16(info, static_cast<std::uint32_t>(Bits));
    } else if (InfoSize == 16) { // the short OS/2 header ends after the bit count
        Put32(info, static_cast<std::uint32_t>(Width));
        Put32(info, static_cast<std::uint32_t>(Height));
        Put16(info, 1);
        Put16(info, static_cast<std::uint32_t>(Bits));
    } else {
        Put32(info, static_cast<std::uint32_t>(Width));
        Put32(info, static_cast<std::uint32_t>(Height));
        Put16(info, 1);
        Put16(info, static_cast<std::uint32_t>(Bits));
        Put32(info, Compression);
        Put32(info, static_cast<std::uint32_t>(Pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, static_cast<std::uint32_t>(Palette.size()));
        Put32(info, 0);
        // A 40-byte header is already full here, so the loop adds nothing and the masks follow the
        // header instead. A 56-byte one has room for four values, with zeros for missing masks.
        std::size_t maskIndex = 0;
        while (info.size() < InfoSize) // headers from 52 bytes on carry their masks inside
            Put32(info, maskIndex < Masks.size() ? Masks[maskIndex++] : 0);
        if (InfoSize == 40)
            for (std::uint32_t m : Masks)
                Put32(info, m);
    }
    // 0x00FF8000 is stored as 00 80 FF, then a zero byte unless the header is the 12-byte one.
    for (std::uint32_t c : Palette) {
        info.push_back(c & 0xFF);
        info.push_back((c >> 8) & 0xFF);
        info.push_back((c >> 16) & 0xFF);
        if (InfoSize != 12)
            info.push_back(0);
    }
    std::vector<std::uint8_t> file{'B', 'M'};
    // With a 40-byte header, 16 pixel bytes and no palette or masks, the offset is 54 and the file
    // size 70.
    const std::uint32_t offset = 14 + static_cast<std::uint32_t>(info.size());
    Put32(file, offset + static_cast<std::uint32_t>(Pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), Pixels.begin(), Pixels.end());
    return file;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
