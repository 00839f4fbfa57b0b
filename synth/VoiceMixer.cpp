/*
 * Turns a plan of voices into tone banks and mixes them into interleaved float frames.
 * Construction cuts the voice list into runs of at most kColorTableSize and builds a separate set
 * of banks for each channel. Mixing a column first turns slot amplitudes into starts and deltas
 * per voice, then works through the column in chunks, the banks handing running sums to one
 * another. The banks keep their tones' phases between calls, so columns and their pieces must be
 * mixed in playing order.
 */
#include "VoiceMixer.h"

#include "TAmplitudeRamp.h"

#include <algorithm>

namespace {

std::vector<double> FrequenciesOf(const std::vector<ToneVoice>& voices, std::size_t first, std::size_t end)
{
    std::vector<double> frequencies;
    for (std::size_t v = first; v < end; ++v)
        frequencies.push_back(voices[v].FrequencyHz);
    return frequencies;
}

std::vector<double> PhasesOf(const std::vector<ToneVoice>& voices, std::size_t first, std::size_t end)
{
    std::vector<double> phases;
    for (std::size_t v = first; v < end; ++v)
        phases.push_back(voices[v].Phase);
    return phases;
}

} // namespace

VoiceMixer::VoiceMixer(const VoicePlan& plan, const TAmplitudeRamp& ramp)
    : m_nChannels(plan.Channels), m_ThreeN(ramp.ThreeN), m_NCubed(ramp.NCubed)
{
    const std::vector<ToneVoice>& voices = plan.Voices;
    for (int channel = 0; channel < m_nChannels; ++channel) {
        for (std::size_t first = 0; first < voices.size(); first += kColorTableSize) {
            const std::size_t end = std::min(voices.size(), first + kColorTableSize);
            // Mixing steps the tones, so the channels cannot share a bank: the second would start
            // where the first had left off.
            Bank& bank = m_Banks[channel].emplace_back(
                Bank{ToneBank(FrequenciesOf(voices, first, end), PhasesOf(voices, first, end))});
            bank.Count = static_cast<int>(end - first);
            for (int tone = 0; tone < bank.Count; ++tone) {
                bank.Slot[tone] = voices[first + tone].Slot;
                bank.Gain[tone] = voices[first + tone].Gain[channel];
            }
        }
    }
}

void VoiceMixer::MixColumn(const double* starts, const double* targets, int first, int count, float* frames)
{
    for (int channel = 0; channel < m_nChannels; ++channel) {
        std::vector<Bank>& banks = m_Banks[channel];
        if (banks.empty())
            continue;
        // The plain conversion glides from gain * start to gain * target.
        for (Bank& bank : banks) {
            for (int tone = 0; tone < bank.Count; ++tone) {
                const double gain = bank.Gain[tone];
                const int slot = bank.Slot[tone];
                bank.Starts[tone] = gain * starts[slot];
                // With gain 0.5, start 0.2 and target 0.6, the voice starts at 0.1 and changes by
                // 0.2.
                bank.Deltas[tone] = gain * targets[slot] - bank.Starts[tone];
            }
        }
        // 1300 samples go as 512, 512 and 276.
        for (int done = 0; done < count; done += kChunk)
            MixChunk(banks, channel, first + done, std::min(kChunk, count - done),
                     frames + static_cast<std::size_t>(done) * m_nChannels);
    }
}

// Samples first ... first + count - 1 of the column, bank after bank, into the frames.
void VoiceMixer::MixChunk(std::vector<Bank>& banks, int channel, int first, int count, float* frames)
{
    // MixColumn returns early for empty banks, so this cannot wrap below zero.
    const std::size_t last = banks.size() - 1;
    for (std::size_t b = 0; b < banks.size(); ++b) {
        Bank& bank = banks[b];
        const ColumnSpan span{bank.Starts.data(), bank.Deltas.data(), first, count, m_ThreeN, m_NCubed};
        const double* partial = b == 0 ? nullptr : m_Sums.data();
        if (b < last) {
            bank.Tones.Mix(span, partial, m_Sums.data());
        } else if (m_nChannels == 1) {
            bank.Tones.Mix(span, partial, frames);
        } else {
            // Mix writes neighbouring samples, but a stereo channel owns every second float:
            // sample 3 of channel 1 belongs at frames[7].
            bank.Tones.Mix(span, partial, m_Chunk.data());
            float* out = frames + channel;
            for (int i = 0; i < count; ++i)
                out[static_cast<std::size_t>(i) * m_nChannels] = m_Chunk[i];
        }
    }
}
