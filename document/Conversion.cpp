/*
 * Turns a snapshot of a document into a 16-bit sound, in one of two ways. ConvertSnapshot runs the
 * whole conversion; ConvertSnapshotLive hands the work to a LiveConversion, but goes through
 * ConvertSnapshot when the plain forms are asked for. Both answer input without a bitmap with an
 * error, and both end in FinishSound.
 */
#include "Conversion.h"

#include "core/TBitmap.h"
#include "media/PictureSignal.h"
#include "synth/LiveConversion.h"
#include "synth/SoundFinish.h"

#include <new>

namespace {

// The samples faded and scaled into the sound, as every conversion of a snapshot ends.
ConvertedSound FinishSound(ConversionResult result, const ConversionSettings& settings)
{
    ConvertedSound converted;
    if (result.Error) {
        converted.Error = std::move(result.Error);
        return converted;
    }
    // Fades the floats in place before they are rounded, so that the 16-bit samples and the mix
    // handed on below carry the same fade.
    FadeEnds(result.Samples, result.Channels, settings.FadeMs);
    try {
        converted.Result =
            SoundFromFloats(result.Samples, static_cast<int>(kSampleRate), result.Channels, settings.Dither);
    } catch (const std::bad_alloc&) {
        converted.Error = "not enough memory for a sound of " + std::to_string(result.Samples.size()) + " samples";
        return converted;
    }
    // Moved only now, because the rounding and the error message above still read the floats.
    converted.Mix = std::move(result.Samples);
    converted.Stopped = result.Stopped;
    return converted;
}

ConvertedSound NoPicture()
{
    ConvertedSound converted;
    converted.Error = "there is no picture to convert";
    return converted;
}

} // namespace

ConvertedSound ConvertSnapshot(const ConversionInput& input, const ConversionCallbacks& callbacks)
{
    if (!input.Picture || !input.Picture->GetBitmap())
        return NoPicture();
    PictureSignal& picture = *input.Picture;
    // Both functions take the same arguments, so one call below serves either.
    const auto convert = input.ReferenceForms ? ConvertPictureReference : ConvertPicture;
    return FinishSound(convert(picture.GetBitmap()->Canvas(), picture.GetWidth(), picture.GetHeight(), input.Table,
                               input.Settings.DurationS, input.Settings.RangeDb, callbacks),
                       input.Settings);
}

std::optional<ConvertedSound> ConvertSnapshotLive(const ConversionInput& input, LiveConversion& live,
                                                  std::stop_token stop)
{
    if (!input.Picture || !input.Picture->GetBitmap())
        return NoPicture();
    if (input.ReferenceForms) {
        ConversionCallbacks callbacks;
        // Holds stop by reference, which works because stop outlives the call below.
        callbacks.ShouldStop = [&stop] { return stop.stop_requested(); };
        ConvertedSound converted = ConvertSnapshot(input, callbacks);
        // A conversion stopped early still returns a sound with a silent rest, so the token is
        // asked again and that sound dropped. A stop that comes just after the last sample drops a
        // complete one too.
        if (stop.stop_requested())
            return std::nullopt;
        return converted;
    }
    PictureSignal& picture = *input.Picture;
    // The picture's bitmap, shared as long as the picture is.
    std::shared_ptr<const TBitmap> bitmap(input.Picture, picture.GetBitmap());
    std::optional<ConversionResult> result = live.Convert(std::move(bitmap), picture.GetWidth(), picture.GetHeight(),
                                                          input.Table, input.Settings.DurationS,
                                                          input.Settings.RangeDb, std::move(stop));
    // Nothing from the live conversion is passed on as nothing, not as an error.
    if (!result)
        return std::nullopt;
    return FinishSound(std::move(*result), input.Settings);
}
