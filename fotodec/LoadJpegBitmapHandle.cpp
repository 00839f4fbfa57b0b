// The library's one export. Everything else in the library has hidden visibility.

#include "FileBytes.h"
#include "JpegDecoder.h"
#include "PictureFormat.h"
#include "PngDecoder.h"

#include <exception>

namespace {

HBITMAP DecodeFile(const char* path)
{
    const auto bytes = fotodec::ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    switch (fotodec::DetectPictureFormat(*bytes)) {
    case fotodec::PictureFormat::Jpeg:
        return fotodec::DecodeJpeg(*bytes);
    case fotodec::PictureFormat::Png:
        return fotodec::DecodePng(*bytes);
    case fotodec::PictureFormat::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

// The name, with its leading underscore, is the one the program looks up.
extern "C" __attribute__((visibility("default"))) HBITMAP _LoadJpegBitmapHandle(const char* path)
{
    // No exception may cross into a caller that knows only C.
    try {
        return DecodeFile(path);
    } catch (const std::exception&) {
        return nullptr;
    }
}
