/*
 * Decodes a still WebP in two steps over the same bytes: the header gives the size for the record,
 * then libwebp writes the pixels straight into it. Compositing in place comes last and turns those
 * bytes into the record's colours. A libwebp status other than OK becomes a refusal with its own
 * text.
 */
#include "WebpDecoder.h"

#include "OverBlack.h"

#include <webp/decode.h>

namespace fotodec {

namespace {

constexpr int kRgbaBytes = 4;

std::string WhyRefused(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the file ends before its picture data does";
    case VP8_STATUS_OUT_OF_MEMORY:
        return "there is not enough memory to decode the WebP picture";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "the WebP file uses a feature libwebp does not support";
    default:
        return "the WebP data is damaged";
    }
}

// Decodes straight into the record's pixel memory as R, G, B, A bytes.
VP8StatusCode DecodeInto(std::span<const std::uint8_t> bytes, FotodecBitmap& record)
{
    WebPDecoderConfig config;
    // Fails when the libwebp headers and the linked library disagree on their interface version.
    if (!WebPInitDecoderConfig(&config))
        return VP8_STATUS_INVALID_PARAM;
    config.output.colorspace = MODE_RGBA;
    // Makes libwebp write into the record's memory instead of allocating, and keeps
    // WebPFreeDecBuffer from freeing that memory below.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(record.Pixels);
    // Counted in bytes, not pixels: a width of 100 gives 400.
    config.output.u.RGBA.stride = record.Width * kRgbaBytes;
    config.output.u.RGBA.size = PixelCount(record) * kRgbaBytes;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    return status;
}

} // namespace

DecodeResult DecodeWebp(std::span<const std::uint8_t> bytes, long long maxPixels)
{
    WebPBitstreamFeatures features;
    const VP8StatusCode found = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (found != VP8_STATUS_OK)
        return DecodeResult::Refused(WhyRefused(found));
    // WebPDecode handles only still pictures, so animation is turned away before any pixels are
    // allocated.
    if (features.has_animation)
        return DecodeResult::Refused("animated WebP pictures are not supported");
    DecodeResult result = AllocatePicture(features.width, features.height, maxPixels);
    if (!result.Record)
        return result;
    const VP8StatusCode decoded = DecodeInto(bytes, *result.Record);
    if (decoded != VP8_STATUS_OK)
        return DecodeResult::Refused(WhyRefused(decoded));
    CompositeRgbaOverBlack(*result.Record);
    return result;
}

} // namespace fotodec
