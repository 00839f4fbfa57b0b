/*
 * Turns a picture file, or its bytes, into a decoded picture: the path version reads the file and
 * passes the bytes on, and their signature picks the one decoder that runs.
 */
#include "PictureDecoding.h"

#include "FileBytes.h"
#include "GifDecoder.h"
#include "HeifDecoder.h"
#include "JpegDecoder.h"
#include "PictureFormat.h"
#include "PngDecoder.h"
#include "TiffDecoder.h"
#include "WebpDecoder.h"

namespace fotodec {

DecodeResult DecodePicture(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    switch (DetectPictureFormat(bytes)) {
    case PictureFormat::Jpeg:
        return DecodeJpeg(bytes, maxPixels);
    case PictureFormat::Png:
        return DecodePng(bytes, maxPixels);
    case PictureFormat::Gif:
        return DecodeGif(bytes, maxPixels);
    case PictureFormat::Webp:
        return DecodeWebp(bytes, maxPixels);
    case PictureFormat::Tiff:
        return DecodeTiff(bytes, maxPixels);
    case PictureFormat::Heif:
        return DecodeHeif(bytes, maxPixels);
    case PictureFormat::Unknown:
        break;
    }
    // Empty input matches no signature, so it arrives here as Unknown and gets its own message.
    if (bytes.empty())
        return DecodeResult::Refused("the file is empty");
    return DecodeResult::Refused("it is no picture of a kind the library reads (JPEG, PNG, GIF, WebP, TIFF, HEIF)");
}

DecodeResult DecodePictureFile(const char* path)
{
    // Must stay alive until DecodePicture returns, since the decoders read these bytes through a
    // span, libheif without copying them.
    const FileBytes file = ReadFileBytes(path);
    if (file.Error)
        return DecodeResult::Refused(*file.Error);
    return DecodePicture(file.Bytes);
}

} // namespace fotodec
