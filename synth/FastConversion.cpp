#include "ImageToSound.h"

#include "ColumnMixer.h"
#include "ColumnTargets.h"
#include "ConversionPlan.h"
#include "SlotLookup.h"
#include "TAmplitudeRamp.h"
#include "ToneVoices.h"
#include "VoiceMixer.h"
#include "core/TCanvas.h"
#include "core/WorkerThreads.h"
#include "palette/ColorTable.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using Amplitudes = std::array<double, kColorTableSize>;

// The picture is read band by band and row by row (ColumnTargets), its colours looked up in a
// small hash table (SlotLookup), and the tones mixed in double precision, four at a time, in a
// pipeline of threads over groups of tones when there are many (ColumnMixer, ToneBank).
class FastSteps : public ConversionSteps {
public:
    FastSteps(const TCanvas& canvas, int width, const ColorTable& table)
        : m_Bitmap(canvas.Bitmap()), m_nWidth(width), m_Table(table)
    {
    }

    void Prepare(const ConversionPlan& plan, const std::vector<double>& gains, std::vector<float>& samples) override
    {
        m_pGains = &gains;
        m_nSamplesPerColumn = plan.SamplesPerColumn;
        m_Ramp.Init(plan.SamplesPerColumn - 1);
        m_Slots.emplace(m_Table);
        // Room for the whole sound, taken before the mixing starts: the samples then grow in
        // place, at an address that stays. (No huge pages here: the allocator often hands this
        // memory back to the system and takes it again for the next conversion, and splitting
        // huge pages each time costs more than they save.)
        samples.reserve(static_cast<std::size_t>(plan.Total));
        m_Targets.emplace(m_nWidth);
        if (NeedsVoices(m_Table)) {
            const VoicePlan voices = PlanVoices(m_Table);
            m_nChannels = voices.Channels;
            samples.assign(static_cast<std::size_t>(plan.Total) * m_nChannels, 0.0f);
            m_pSamples = &samples;
            m_Voices.emplace(voices, m_Ramp);
        } else {
            m_Mixer.emplace(m_Table, m_Ramp, samples, plan.Total, m_nThreads);
        }
    }

    void Column(int x) override
    {
        if (x % ColumnTargets::kBandColumns == 0)
            m_Targets->SumBand(m_Bitmap, m_nWidth, x, *m_pGains, *m_Slots, m_nThreads);
        const double* columnTargets = m_Targets->Of(x);
        if (x != 0 && m_Voices) {
            m_Voices->MixColumn(m_Starts.data(), columnTargets, 0, m_nSamplesPerColumn,
                                m_pSamples->data() + static_cast<std::size_t>(m_nOffset) * m_nChannels);
            m_nOffset += m_nSamplesPerColumn;
        } else if (x != 0) {
            for (int slot = 0; slot < kColorTableSize; ++slot)
                m_Deltas[slot] = columnTargets[slot] - m_Starts[slot];
            m_Mixer->MixColumn(m_Starts.data(), m_Deltas.data(), m_nSamplesPerColumn, m_nOffset);
            m_nOffset += m_nSamplesPerColumn;
        }
        std::copy(columnTargets, columnTargets + kColorTableSize, m_Starts.begin());
    }

    // The mixer goes with the last column: it writes into the samples, which the conversion
    // hands on once the steps are done.
    void Finish() override
    {
        if (m_Mixer)
            m_Mixer->Finish();
        m_Mixer.reset();
        m_Voices.reset();
    }

    int Channels() const override { return m_nChannels; }

private:
    const TBitmap& m_Bitmap;
    int m_nWidth = 0;
    const ColorTable& m_Table;
    int m_nThreads = WorkerThreads();
    std::optional<SlotLookup> m_Slots;
    const std::vector<double>* m_pGains = nullptr; // owned by the conversion
    int m_nSamplesPerColumn = 0;
    int m_nOffset = 0;                             // where the next column's samples start
    TAmplitudeRamp m_Ramp;
    std::optional<ColumnTargets> m_Targets;
    std::optional<ColumnMixer> m_Mixer;
    std::optional<VoiceMixer> m_Voices; // in place of the mixer for a table of voices
    std::vector<float>* m_pSamples = nullptr; // the result's, which the voices mix into
    int m_nChannels = 1;
    Amplitudes m_Starts{};
    Amplitudes m_Deltas{};
};

} // namespace

ConversionResult ConvertPicture(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                double durationS, double rangeDb, const ConversionCallbacks& callbacks)
{
    FastSteps steps(canvas, width, table);
    return RunConversion(width, height, table, durationS, rangeDb, callbacks, steps);
}
