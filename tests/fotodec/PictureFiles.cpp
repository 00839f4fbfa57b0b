/*
 * Makes, writes, reads and compares small pictures, so that tests can hold the library's result
 * against that of outside tools. Pictures go out as binary PPM through WriteBytes, command lines
 * built with Quote and run by RunTool turn them into other files, and ReadPnm brings a tool's
 * output back as a Picture. LoadPicture takes the other way, through PictureSignal, and
 * LargestChannelDifference compares the two. A failed write throws, while a failed tool or
 * unreadable output comes back as false or an empty optional.
 */
#include "PictureFiles.h"

#include "core/TBitmap.h"
#include "media/PictureSignal.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>

Picture PictureOf(const TBitmap& bitmap)
{
    return {bitmap.Width(), bitmap.Height(), bitmap.Pixels()};
}

Picture GradientPicture(int width, int height)
{
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The divisor is the last index, so the ramp ends at exactly 255; std::max keeps a
            // picture one pixel wide from dividing by zero. At width 83, x = 41 gives 255 * 41 /
            // 82 = 127.
            const int red = 255 * x / std::max(1, width - 1);
            const int green = 255 * y / std::max(1, height - 1);
            const int blue = (red + 2 * green) / 3;
            picture.Pixels.push_back(MakeColor(red, green, 255 - blue));
        }
    }
    return picture;
}

int LargestChannelDifference(const Picture& a, const Picture& b)
{
    // The pixel counts are compared too, because the loop below indexes both vectors by the count
    // of the first.
    if (a.Width != b.Width || a.Height != b.Height || a.Pixels.size() != b.Pixels.size())
        return -1;
    int largest = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        largest = std::max({largest, std::abs(RedOf(a.Pixels[i]) - RedOf(b.Pixels[i])),
                            std::abs(GreenOf(a.Pixels[i]) - GreenOf(b.Pixels[i])),
                            std::abs(BlueOf(a.Pixels[i]) - BlueOf(b.Pixels[i]))});
    }
    return largest;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error: the iterator of a failed
    // stream already equals the end.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WritePpm(const std::filesystem::path& path, const Picture& picture)
{
    const std::string header = "P6\n" + std::to_string(picture.Width) + " " + std::to_string(picture.Height) + "\n255\n";
    Bytes bytes(header.begin(), header.end());
    for (TColor c : picture.Pixels) {
        bytes.push_back(static_cast<std::uint8_t>(RedOf(c)));
        bytes.push_back(static_cast<std::uint8_t>(GreenOf(c)));
        bytes.push_back(static_cast<std::uint8_t>(BlueOf(c)));
    }
    WriteBytes(path, bytes);
}

void WritePpm16(const std::filesystem::path& path, int width, int height, const std::vector<std::uint16_t>& samples)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
    Bytes bytes(header.begin(), header.end());
    for (std::uint16_t s : samples) {
        // PPM stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34.
        bytes.push_back(static_cast<std::uint8_t>(s >> 8));
        bytes.push_back(static_cast<std::uint8_t>(s));
    }
    WriteBytes(path, bytes);
}

std::optional<Picture> ReadPnm(const std::filesystem::path& path)
{
    const Bytes bytes = ReadBytes(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the samples. Skipping more would lose
    // data, since a first sample of 10 or 32 looks like whitespace.
    in.get();
    const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    // An empty file from a failed tool ends here, and so does a 16-bit file, whose maximum is
    // 65535.
    if (!in || channels == 0 || maxValue != 255 || width <= 0 || height <= 0)
        return std::nullopt;
    Picture picture{width, height, {}};
    std::vector<char> samples(static_cast<std::size_t>(width) * height * channels);
    if (!in.read(samples.data(), static_cast<std::streamsize>(samples.size())))
        return std::nullopt;
    for (std::size_t i = 0; i < samples.size(); i += channels) {
        // For P5 each k reads the same sample, which makes the grey. The cast keeps samples above
        // 127 from turning negative where char is signed.
        auto at = [&](int k) { return static_cast<unsigned char>(samples[i + (channels == 3 ? k : 0)]); };
        picture.Pixels.push_back(MakeColor(at(0), at(1), at(2)));
    }
    return picture;
}

bool RunTool(const std::string& commandLine)
{
    const int status = std::system(commandLine.c_str());
    // std::system returns a wait status, not an exit code. A command killed by a signal counts as
    // failed, and so does a missing tool, for which the shell exits with 127.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Quote(const std::filesystem::path& path)
{
    std::string quoted = "'";
    // Inside single quotes the shell takes everything literally but the quote itself, so each one
    // closes the quotes, adds an escaped quote and opens them again: a'b becomes 'a'\''b'.
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonopix-pictures-XXXXXX").string();
    // mkdtemp writes the chosen name over the Xs in place, so the path is taken from pattern only
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch directory");
    m_Path = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the test program.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

Picture LoadPicture(const std::filesystem::path& path)
{
    // No canvas is needed, as nothing is drawn. What Load throws passes on to the caller.
    PictureSignal picture(nullptr);
    picture.Load(path.c_str());
    return PictureOf(*picture.GetBitmap());
}

std::optional<Picture> ReadWithPillow(const std::filesystem::path& path)
{
    // The script rounds as OverBlack does, so both references give the same values for the same
    // colours and opacities.
    static const char* kScript =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]); im.seek(0); px = im.convert('RGBA').tobytes()\n"
        "out = bytearray()\n"
        "for i in range(0, len(px), 4):\n"
        "    r, g, b, a = px[i:i + 4]\n"
        "    out += bytes(((r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255))\n"
        "open(sys.argv[2], 'wb').write(b'P6\\n%d %d\\n255\\n' % im.size + out)\n";
    // Script and output have fixed names beside the picture, so that directory must be writable
    // and each call overwrites the files of the one before.
    const std::filesystem::path script = path.parent_path() / "pillow-reference.py";
    const std::filesystem::path out = path.parent_path() / "pillow-reference.ppm";
    const std::string text = kScript;
    WriteBytes(script, Bytes(text.begin(), text.end()));
    if (!RunTool(std::string(SONOPIX_PILLOW_PYTHON) + " " + Quote(script) + " " + Quote(path) + " " + Quote(out)))
        return std::nullopt;
    return ReadPnm(out);
}

Picture OverBlack(const Picture& colors, const std::vector<int>& opacity)
{
    Picture result = colors;
    for (std::size_t i = 0; i < result.Pixels.size(); ++i) {
        // opacity needs at least one entry for each pixel, in the same order.
        const int a = opacity[i];
        // Adding 127 rounds to the nearest value: channel 3 at opacity 128 gives (384 + 127) / 255
        // = 2, where plain division would give 1.
        auto over = [a](int channel) { return (channel * a + 127) / 255; };
        const TColor c = result.Pixels[i];
        result.Pixels[i] = MakeColor(over(RedOf(c)), over(GreenOf(c)), over(BlueOf(c)));
    }
    return result;
}
