// The library's exports. Everything else in the library has hidden visibility.

#include "PictureDecoding.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>

namespace {

constexpr std::size_t kMaxFailureBytes = 512;

// Per thread and of fixed size, so that the text needs no destructor at thread exit and a
// caller's pointer stays valid until its thread's next load.
thread_local char tLastFailure[kMaxFailureBytes] = {};

void KeepFailure(std::string_view why)
{
    const std::size_t length = std::min(why.size(), kMaxFailureBytes - 1);
    std::copy_n(why.data(), length, tLastFailure);
    tLastFailure[length] = '\0';
}

FotodecBitmap* DecodeFile(const char* path)
{
    fotodec::DecodeResult result = fotodec::DecodePictureFile(path);
    KeepFailure(result.Record ? result.Warning : result.Error.value_or(""));
    return result.Record.release();
}

} // namespace

// The name, with its leading underscore, is the one the program looks up.
extern "C" __attribute__((visibility("default"))) FotodecBitmap* _LoadJpegBitmapHandle(const char* path)
{
    // No exception may cross into a caller that knows only C.
    try {
        return DecodeFile(path);
    } catch (const std::bad_alloc&) {
        KeepFailure("there is not enough memory to decode the picture");
        return nullptr;
    } catch (const std::exception& error) {
        KeepFailure(error.what());
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) FotodecBitmap* _LoadBitmapInto(const char* path,
                                                                          FotodecPixelsFunction pixels,
                                                                          void* context)
{
    const fotodec::PixelSource source(pixels, context);
    return _LoadJpegBitmapHandle(path);
}

extern "C" __attribute__((visibility("default"))) FotodecBitmap* _LoadBitmapIntoByRows(const char* path,
                                                                               FotodecPixelsFunction pixels,
                                                                               FotodecRowsFunction rows,
                                                                               void* context)
{
    const fotodec::PixelSource source(pixels, context, rows);
    return _LoadJpegBitmapHandle(path);
}

extern "C" __attribute__((visibility("default"))) const char* _GetLastLoadError(void)
{
    return tLastFailure;
}
