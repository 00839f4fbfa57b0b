#pragma once

#include "ImageToSound.h"
#include "PhaseCheckpoints.h"
#include "palette/ColorTable.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class TBitmap;

// A conversion for changes made one after another: each result holds exactly the samples
// ConvertPicture makes of the same picture and settings (the same refusals too), in a part of
// its time. It keeps what the next conversion can use again: the columns' target amplitudes
// (until the picture, its size, the range or the slots' colours and switches change) and
// every tone's phases (PhaseCheckpoints). The sound is then mixed in blocks on all threads,
// each block started from the kept phases. Used from one thread at a time.
class LiveConversion {
public:
    // Pictures wider than this, and tables of voices (pans, timbres), are converted by
    // ConvertPicture: the kept targets would take more than their 264 bytes a column are worth
    // (17 MiB at this width).
    static constexpr int kMostColumns = 1 << 16;

    // As ConvertPicture of the picture's canvas; nullopt when stop was asked before the end.
    // The picture is shared, and must not be written while shared: the targets kept for it are
    // used again while the same one comes back. Throws nothing.
    std::optional<ConversionResult> Convert(std::shared_ptr<const TBitmap> picture, int width, int height,
                                            const ColorTable& table, double durationS, double rangeDb,
                                            std::stop_token stop = {});

private:
    // What the kept targets were summed for.
    struct TargetsKey {
        std::shared_ptr<const TBitmap> Picture;
        int Width = 0;
        int Height = 0;
        double RangeDb = 0.0;
        ColorTable Colors; // colours and switches only
    };

    bool SameTargets(const TargetsKey& key) const;
    void SumTargets(const TargetsKey& key, int threads);
    bool Mix(const ColorTable& table, int samplesPerColumn, std::vector<float>& samples, int threads,
             std::stop_token stop) const;
    void MixBlock(const ColorTable& table, long long block, int samplesPerColumn, float* samples) const;

    std::optional<TargetsKey> m_TargetsKey;
    std::vector<double> m_Targets; // kColorTableSize per column, columns from the left
    PhaseCheckpoints m_Phases;
};
