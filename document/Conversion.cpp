#include "Conversion.h"

#include "core/TBitmap.h"
#include "media/PictureSignal.h"
#include "synth/SoundFinish.h"

#include <new>

ConvertedSound ConvertSnapshot(const ConversionInput& input, const ConversionCallbacks& callbacks)
{
    ConvertedSound converted;
    if (!input.Picture || !input.Picture->GetBitmap()) {
        converted.Error = "there is no picture to convert";
        return converted;
    }
    PictureSignal& picture = *input.Picture;
    const auto convert = input.ReferenceForms ? ConvertPictureReference : ConvertPicture;
    ConversionResult result = convert(picture.GetBitmap()->Canvas(), picture.GetWidth(), picture.GetHeight(),
                                      input.Table, input.Settings.DurationS, input.Settings.RangeDb, callbacks);
    if (!result.Ok) {
        converted.Error = result.Error;
        return converted;
    }
    FadeEnds(result.Samples, result.Channels, input.Settings.FadeMs);
    try {
        converted.Result =
            SoundFromFloats(result.Samples, static_cast<int>(kSampleRate), result.Channels, input.Settings.Dither);
    } catch (const std::bad_alloc&) {
        converted.Error = "not enough memory for a sound of " + std::to_string(result.Samples.size()) + " samples";
        return converted;
    }
    converted.Mix = std::move(result.Samples);
    converted.Stopped = result.Stopped;
    return converted;
}
