/*
 * Builds the two outcomes of a decoder, a record or a refusal text, and allocates the record to be
 * filled, turning each failure into its text.
 */
#include "DecodeResult.h"

#include <utility>

namespace fotodec {

DecodeResult DecodeResult::Decoded(BitmapRecordPtr record)
{
    return {std::move(record), {}, {}};
}

DecodeResult DecodeResult::Refused(std::string why)
{
    return {nullptr, std::move(why), {}};
}

DecodeResult AllocatePicture(long long width, long long height, long long maxPixels)
{
    if (std::optional<std::string> why = CheckPictureSize(width, height, maxPixels))
        return DecodeResult::Refused(std::move(*why));
    // The size check has to come first: it bounds both sides by maxPixels before they are narrowed
    // to int.
    BitmapRecordPtr record(AllocateBitmapRecord(static_cast<int>(width), static_cast<int>(height)));
    if (!record)
        return DecodeResult::Refused("there is not enough memory for a picture of " + std::to_string(width) + " x " +
                                     std::to_string(height) + " pixels");
    return DecodeResult::Decoded(std::move(record));
}

} // namespace fotodec
