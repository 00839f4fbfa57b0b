#pragma once

#include "ColumnTargets.h"
#include "ConversionPlan.h"
#include "ImageToSound.h"
#include "SlotLookup.h"
#include "TAmplitudeRamp.h"
#include "ToneBank.h"
#include "ToneVoices.h"
#include "VoiceMixer.h"
#include "palette/ColorTable.h"

#include <array>
#include <optional>
#include <vector>

class TBitmap;

// The fast conversion's sound (ConvertPicture's samples, faded as FadeEnds fades them) made
// from the left, a piece at a time, so that a sound of any length needs only the piece at hand
// in memory: an hour of sound takes 635 MB of floats whole. Each frame depends only on its
// tones' phases, its place in its column and the column's amplitudes, so it comes out as in
// the whole conversion. A plain mix of sines is made in blocks of 4096 frames on several
// threads, each block started from its tones' phases (stepped on ahead of it, as
// PhaseCheckpoints steps them); a table of voices is made on one, as the whole conversion
// makes it. Used from one thread at a time.
class ConversionStream {
public:
    static constexpr int kBlockFrames = 4096;

    // The picture must stay, unwritten, as long as the stream. threads: the most that mix.
    ConversionStream(const TBitmap& picture, int width, int height, const ColorTable& table, double durationS,
                     double rangeDb, double fadeMs, int threads = 1);

    // The conversion's plan: refused (with its Error) or empty (Total 0), Next makes
    // nothing.
    const ConversionPlan& Plan() const { return m_Plan; }
    int Channels() const { return m_nChannels; }
    long long Frames() const { return m_Plan.Ok() ? m_Plan.Total : 0; }

    // Makes the next frames (at most `frames`, of Channels() interleaved samples) into out and
    // returns how many; 0 at the end. Calls the callbacks as the whole conversion does: OnColumn
    // before a column is read, ShouldStop after it; once it says stop, the rest is silent.
    // Throws std::bad_alloc.
    long long Next(float* out, long long frames, const ConversionCallbacks& callbacks = {});
    // Whether ShouldStop stopped the sound with columns left over.
    bool Stopped() const { return m_nLastColumn + 1 < m_nWidth; }
    // Starts the same sound again from its first frame, stopped where the last run stopped.
    void Restart();
    // The most threads that mix from now on.
    void SetThreads(int threads) { m_nThreads = threads > 1 ? threads : 1; }

private:
    struct Phase {
        double Value = 0.0;
        double Quadrature = 0.0;
    };
    using Phases = std::array<Phase, kColorTableSize>;

    void MakeMixers();
    void BeginColumn(int x, const ConversionCallbacks& callbacks);
    long long NextInOrder(float* out, long long frames, const ConversionCallbacks& callbacks);
    void MixPiece(float* out, int count);
    long long NextInBlocks(float* out, long long frames, const ConversionCallbacks& callbacks);
    void StepPhases(long long first, long long end);
    void MixBlock(long long first, long long end, const Phases& phases, float* out) const;
    const double* KeptTargets(int x) const;

    const TBitmap& m_Picture;
    int m_nWidth = 0;
    ColorTable m_Table;
    double m_FadeMs = 0.0;
    ConversionPlan m_Plan;
    int m_nChannels = 1;
    std::vector<double> m_Gains;
    std::optional<SlotLookup> m_Slots;
    ColumnTargets m_Targets;
    TAmplitudeRamp m_Ramp;
    int m_nThreads = 1;
    std::optional<VoicePlan> m_VoicePlan;
    std::optional<VoiceMixer> m_Voices; // in place of the bank for a table of voices

    // The column whose samples (those leading up to it) are being made, 0 before the first
    // column is read, and how many of them are made.
    int m_nColumn = 0;
    int m_nWithin = 0;
    long long m_nMade = 0;       // frames made so far
    int m_nLastColumn = 0;       // the last column that sounds: the stop, else width - 1
    bool m_bStopKnown = false;   // a run went to the end or its stop, so Restart replays it
    std::array<double, kColorTableSize> m_Starts{}; // the amplitudes where the column's span starts
    std::array<double, kColorTableSize> m_Ends{};   // and where it ends: the column's targets
    std::array<double, kColorTableSize> m_Deltas{};

    // The blocks' way: every slot's phase at frame m_nMade, the phases at the start of each
    // block of the piece being made, and the targets of the columns the piece meets.
    Phases m_Phase{};
    std::vector<Phases> m_BlockPhases;
    std::vector<double> m_Kept; // kColorTableSize per column, from column m_nKeptFirst on
    int m_nKeptFirst = 0;
};
