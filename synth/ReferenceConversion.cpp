#include "ImageToSound.h"

#include "ConversionPlan.h"
#include "TAmplitudeRamp.h"
#include "TToneOscillator.h"
#include "ToneVoices.h"
#include "core/TCanvas.h"
#include "palette/ColorTable.h"
#include "palette/census/ColorCensus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

namespace {

// 2 pi as a double; the products with it are formed in extended precision.
constexpr double kTwoPi = 6.283185307179586;

using Amplitudes = std::array<double, kColorTableSize>;
using Oscillators = std::array<TToneOscillator, kColorTableSize>;

// Every used slot gets its tone, all starting at phase 0.
void StartTones(const ColorTable& table, Oscillators& oscillators)
{
    for (int slot = 0; slot < table.ColorCount; ++slot)
        oscillators[slot].Init(1.0, PhaseStep(table.Tones[slot].Freq), 0.0);
}

// When two slots hold the same colour, the lower one keeps it.
ColorCountMap MakeSlotMap(const ColorTable& table)
{
    ColorCountMap slots;
    for (int slot = 0; slot < table.ColorCount; ++slot)
        slots.emplace(table.Tones[slot].Color, slot);
    return slots;
}

// The amplitude of each tone in column x: the gains of the rows where its colour is.
void SumColumn(const TCanvas& canvas, int x, const std::vector<double>& gains, const ColorCountMap& slots,
               const ColorTable& table, Amplitudes& targets)
{
    std::fill(targets.begin(), targets.end(), 0.0);
    for (int y = 0; y < static_cast<int>(gains.size()); ++y) {
        const TColor c = canvas.GetPixel(x, y);
        if (c == kBlack)
            continue;
        const auto found = slots.find(c);
        if (found != slots.end() && table.Tones[found->second].Enabled != 0)
            targets[found->second] += gains[y];
    }
}

// One column's block of samples, every tone gliding from its start to its target amplitude.
// Every tone steps on every sample, silent or not, so no phase breaks between columns.
void MixColumn(Oscillators& oscillators, int toneCount, const TAmplitudeRamp& ramp, const Amplitudes& starts,
               const Amplitudes& targets, int samplesPerColumn, float* out)
{
    for (int i = 0; i < samplesPerColumn; ++i) {
        double sum = 0.0;
        for (int slot = 0; slot < toneCount; ++slot) {
            const double o = oscillators[slot].Next();
            const long double a = ramp.At(i, targets[slot], starts[slot]);
            sum = static_cast<double>(o * a + sum);
        }
        out[i] = static_cast<float>(sum);
    }
}

// The same for a table of voices (pans, timbres): every voice on its slot's ramp, scaled into
// each channel, added voice after voice in their order; the frames interleave the channels.
void MixVoicesColumn(const VoicePlan& plan, std::vector<TToneOscillator>& oscillators, const TAmplitudeRamp& ramp,
                     const Amplitudes& starts, const Amplitudes& targets, int samplesPerColumn, float* out)
{
    const int channels = plan.Channels;
    for (int i = 0; i < samplesPerColumn; ++i) {
        double sums[2] = {0.0, 0.0};
        for (std::size_t v = 0; v < plan.Voices.size(); ++v) {
            const ToneVoice& voice = plan.Voices[v];
            const double o = oscillators[v].Next();
            for (int c = 0; c < channels; ++c) {
                const double gain = voice.Gain[c];
                const long double a = ramp.At(i, gain * targets[voice.Slot], gain * starts[voice.Slot]);
                sums[c] = static_cast<double>(o * a + sums[c]);
            }
        }
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<float>(sums[c]);
    }
}

// Column by column through the canvas, the tones and the ramp in extended precision.
class ReferenceSteps : public ConversionSteps {
public:
    ReferenceSteps(const TCanvas& canvas, const ColorTable& table) : m_Canvas(canvas), m_Table(table) {}

    void Prepare(const ConversionPlan& plan, const std::vector<double>& gains, std::vector<float>& samples) override
    {
        if (NeedsVoices(m_Table))
            StartVoices();
        samples.assign(static_cast<std::size_t>(plan.Total) * m_Voices.Channels, 0.0f);
        m_pGains = &gains;
        m_pOut = samples.data();
        m_nSamplesPerColumn = plan.SamplesPerColumn;
        StartTones(m_Table, m_Oscillators);
        m_Slots = MakeSlotMap(m_Table);
        m_Ramp.Init(plan.SamplesPerColumn - 1);
    }

    void Column(int x) override
    {
        SumColumn(m_Canvas, x, *m_pGains, m_Slots, m_Table, m_Targets);
        if (x != 0) {
            if (m_bVoices)
                MixVoicesColumn(m_Voices, m_VoiceOscillators, m_Ramp, m_Starts, m_Targets, m_nSamplesPerColumn,
                                m_pOut);
            else
                MixColumn(m_Oscillators, m_Table.ColorCount, m_Ramp, m_Starts, m_Targets, m_nSamplesPerColumn,
                          m_pOut);
            m_pOut += static_cast<std::size_t>(m_nSamplesPerColumn) * m_Voices.Channels;
        }
        m_Starts = m_Targets;
    }

    // The samples were all there, silent, from the start.
    void Finish() override {}
    int Channels() const override { return m_Voices.Channels; }

private:
    void StartVoices()
    {
        m_bVoices = true;
        m_Voices = PlanVoices(m_Table);
        m_VoiceOscillators.resize(m_Voices.Voices.size());
        for (std::size_t v = 0; v < m_Voices.Voices.size(); ++v)
            m_VoiceOscillators[v].Init(1.0, PhaseStep(m_Voices.Voices[v].FrequencyHz), m_Voices.Voices[v].Phase);
    }

    const TCanvas& m_Canvas;
    const ColorTable& m_Table;
    const std::vector<double>* m_pGains = nullptr; // owned by the conversion
    float* m_pOut = nullptr;                       // the next column's samples
    int m_nSamplesPerColumn = 0;
    Oscillators m_Oscillators{};
    ColorCountMap m_Slots;
    TAmplitudeRamp m_Ramp;
    Amplitudes m_Starts{};
    Amplitudes m_Targets{};
    bool m_bVoices = false; // the voices' mix rather than the plain one
    VoicePlan m_Voices;
    std::vector<TToneOscillator> m_VoiceOscillators;
};

} // namespace

double RowGain(int row, int height, double rangeDb)
{
    const double t = static_cast<double>(-static_cast<long double>(rangeDb) * row / height);
    const double exponent = static_cast<double>(0.1L * t);
    return std::pow(10.0, exponent);
}

double PhaseStep(double frequencyHz)
{
    return static_cast<double>(static_cast<long double>(frequencyHz) * kTwoPi / kSampleRate);
}

ConversionResult ConvertPictureReference(const TCanvas& canvas, int width, int height, const ColorTable& table,
                                         double durationS, double rangeDb, const ConversionCallbacks& callbacks)
{
    ReferenceSteps steps(canvas, table);
    return RunConversion(width, height, table, durationS, rangeDb, callbacks, steps);
}
