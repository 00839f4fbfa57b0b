#pragma once

#include "core/TColor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TBitmap;

using Bytes = std::vector<std::uint8_t>;

// The pixels of a test picture, rows from the top, in the TColor layout.
struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;

    TColor At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

Picture PictureOf(const TBitmap& bitmap);
// Smooth colour ramps in all three channels, as an encoder sees them in a photograph.
Picture GradientPicture(int width, int height);
// The largest difference of one channel over all pixels; -1 when the sizes differ.
int LargestChannelDifference(const Picture& a, const Picture& b);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);
// Binary PPM (P6), the input format of cjpeg and convert.
void WritePpm(const std::filesystem::path& path, const Picture& picture);
// Binary PPM at 16 bits a sample: width x height pixels of red, green and blue samples.
void WritePpm16(const std::filesystem::path& path, int width, int height, const std::vector<std::uint16_t>& samples);
// Binary PGM (P5, grey to R = G = B) or PPM (P6) at 8 bits, as djpeg and convert write them.
std::optional<Picture> ReadPnm(const std::filesystem::path& path);

// Runs a shell command line, true when it exits with 0.
bool RunTool(const std::string& commandLine);
std::string Quote(const std::filesystem::path& path);

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// What a picture object holds after loading the file: the path the program takes for it.
Picture LoadPicture(const std::filesystem::path& path);

// What Python's Pillow (python3-pil) reads from a file's first frame, composited over black as
// the picture library does (needs SONOPIX_PILLOW_PYTHON, an interpreter with Pillow).
std::optional<Picture> ReadWithPillow(const std::filesystem::path& path);
// The picture with each colour over black by its opacity (0 to 255), as the library composites.
Picture OverBlack(const Picture& colors, const std::vector<int>& opacity);
