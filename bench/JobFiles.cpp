/*
 * Makes the input pictures the job benchmarks share, in a scratch directory that lasts until the
 * program ends. The first call of Files() builds them: the JPEG by piping pixels through cjpeg,
 * the bitmap through WriteBitmapFile. The converter is then asked for each picture's palette to
 * confirm the 32 colours. The steps stop at the first failure, whose text stays in Error, so
 * callers look at Error before using the paths.
 */
#include "JobFiles.h"

#include "BenchPictures.h"
#include "formats/bmp/BitmapWriter.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Single quotes make the shell that popen starts take a path with spaces as one word.
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// The picture through cjpeg at high quality without colour subsampling, fed as binary PPM.
bool EncodeJpeg(const BenchPicture& picture, const std::string& path)
{
    const std::string command = "cjpeg -quality 95 -sample 1x1 -outfile " + Quote(path);
    FILE* encoder = popen(command.c_str(), "w");
    if (!encoder)
        return false;
    std::fprintf(encoder, "P6\n%d %d\n255\n", picture.Width, picture.Height);
    // PPM wants three bytes a pixel with no padding, so a 6000-pixel row takes 18000 bytes.
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.Width) * 3);
    for (int y = 0; y < picture.Height; ++y) {
        const TColor* pixels = picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width;
        for (int x = 0; x < picture.Width; ++x) {
            row[3 * x] = static_cast<unsigned char>(RedOf(pixels[x]));
            row[3 * x + 1] = static_cast<unsigned char>(GreenOf(pixels[x]));
            row[3 * x + 2] = static_cast<unsigned char>(BlueOf(pixels[x]));
        }
        std::fwrite(row.data(), 1, row.size(), encoder);
    }
    // pclose waits for cjpeg, so the JPEG is finished on return; a non-zero exit counts as
    // failure.
    return pclose(encoder) == 0;
}

// The first line the converter prints for --palette: "Sonopix: NAME [N colors]".
std::string PaletteCaption(const std::string& picture)
{
    const std::string command = Quote(kConvertProgram) + " " + Quote(picture) + " --palette 2>/dev/null";
    FILE* listing = popen(command.c_str(), "r");
    if (!listing)
        return {};
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, listing) != nullptr;
    pclose(listing);
    return read ? std::string(line) : std::string();
}

// Returns an empty text when the count is right. An empty caption, from a converter that printed
// nothing, fails the search too and is reported.
std::string CheckThirtyTwoColours(const std::string& picture)
{
    const std::string caption = PaletteCaption(picture);
    return caption.find("[32 colors]") == std::string::npos ? "the generated " + picture +
                                                                   " does not give 32 colours: " + caption
                                                             : std::string();
}

} // namespace

ScratchDirectory::ScratchDirectory()
{
    // mkdtemp replaces the X's in place, so it needs a writable string; on failure m_Path stays
    // empty, which Ok() reports.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonopix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_Path = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // With an error_code remove_all reports failure without throwing filesystem_error, which must
    // not leave a destructor.
    std::error_code ignored;
    if (!m_Path.empty())
        std::filesystem::remove_all(m_Path, ignored);
}

JobFiles::JobFiles()
{
    if (!Directory.Ok()) {
        Error = "no scratch directory";
        return;
    }
    Jpeg = Directory / "photo-24mp.jpg";
    if (!EncodeJpeg(ThirtyTwoCellPicture(6000, 4000), Jpeg)) {
        Error = "cjpeg could not make the JPEG (is libjpeg-turbo-progs installed?)";
        return;
    }
    Bitmap = Directory / "screen-1080p.bmp";
    const BenchPicture screen = ThirtyTwoCellPicture(1920, 1080);
    if (!WriteBitmapFile(Bitmap, screen.Width, screen.Height, screen.Pixels).Ok()) {
        Error = "the 1080p bitmap could not be written";
        return;
    }
    Error = CheckThirtyTwoColours(Jpeg);
    if (Error.empty())
        Error = CheckThirtyTwoColours(Bitmap);
}

const JobFiles& Files()
{
    // Built on the first call and destroyed at normal exit, which removes the directory.
    static const JobFiles files;
    return files;
}
