#include "PhaseCheckpoints.h"

#include "ToneBank.h"
#include "core/ParallelWork.h"

#include <algorithm>
#include <atomic>

namespace {

// A thread steps two groups of four tones side by side: one group's step waits for its
// previous one, two keep the multipliers busy, and a third would only wait for them.
constexpr int kTonesPerThread = 2 * ToneBank::kLanes;

} // namespace

PhaseCheckpoints::Tone& PhaseCheckpoints::ToneFor(double frequencyHz)
{
    for (auto tone = m_Tones.begin(); tone != m_Tones.end(); ++tone) {
        if (tone->FrequencyHz == frequencyHz) {
            m_Tones.splice(m_Tones.begin(), m_Tones, tone);
            return m_Tones.front();
        }
    }
    m_Tones.push_front(Tone{frequencyHz, {}});
    return m_Tones.front();
}

bool PhaseCheckpoints::Prepare(const ColorTable& table, long long total, int threads, std::stop_token stop)
{
    const long long blocks = BlocksOf(total);
    std::vector<Work> works;
    for (int slot = 0; slot < table.ColorCount; ++slot) {
        Tone& tone = ToneFor(table.Tones[slot].Freq);
        m_Slots[slot] = &tone;
        const long long made = static_cast<long long>(tone.Phases.size());
        const bool listed = std::any_of(works.begin(), works.end(), [&](const Work& w) { return w.Of == &tone; });
        if (made < blocks && !listed) {
            tone.Phases.resize(static_cast<std::size_t>(blocks));
            works.push_back(Work{&tone, made, blocks});
        }
    }
    // Tones that start at the same block step together.
    std::stable_sort(works.begin(), works.end(), [](const Work& a, const Work& b) { return a.From < b.From; });
    std::vector<std::vector<Work>> groups;
    for (const Work& work : works) {
        if (groups.empty() || static_cast<int>(groups.back().size()) == kTonesPerThread ||
            groups.back().front().From != work.From)
            groups.emplace_back();
        groups.back().push_back(work);
    }
    const int parts = std::clamp(static_cast<int>(groups.size()), 1, std::max(threads, 1));
    std::atomic<int> next{0};
    RunInParallel(parts, [&](int) {
        for (int group = next++; group < static_cast<int>(groups.size()); group = next++)
            Step(groups[group], stop);
    });
    ForgetUnused(table.ColorCount);
    if (stop.stop_requested()) {
        // Only the phases made before are sure to be whole.
        for (const Work& work : works)
            work.Of->Phases.resize(static_cast<std::size_t>(work.From));
        return false;
    }
    return true;
}

// The tones of one group are stepped block by block as a bank, from the same block on.
void PhaseCheckpoints::Step(const std::vector<Work>& works, std::stop_token stop)
{
    std::vector<double> frequencies;
    for (const Work& work : works)
        frequencies.push_back(work.Of->FrequencyHz);
    const std::vector<double> phases(works.size(), 0.0);
    ToneBank bank(frequencies, phases);
    const long long from = works.front().From;
    const long long to = works.front().To;
    if (from > 0) {
        for (std::size_t i = 0; i < works.size(); ++i) {
            const Phase& last = works[i].Of->Phases[from - 1];
            bank.SetPhase(static_cast<int>(i), last.Value, last.Quadrature);
        }
        bank.Advance(kBlockSamples);
    }
    for (long long block = from; block < to; ++block) {
        for (std::size_t i = 0; i < works.size(); ++i)
            works[i].Of->Phases[block] = Phase{bank.ValueOf(static_cast<int>(i)), bank.QuadratureOf(static_cast<int>(i))};
        if (block + 1 < to)
            bank.Advance(kBlockSamples);
        // A minute's tone steps in some milliseconds; asking every 64 blocks costs nothing.
        if (block % 64 == 63 && stop.stop_requested())
            return;
    }
}

// Tones of earlier tables stay while all kept tones fit; the present table's always stay.
void PhaseCheckpoints::ForgetUnused(int usedSlots)
{
    std::size_t bytes = 0;
    for (auto tone = m_Tones.begin(); tone != m_Tones.end();) {
        const bool used = std::find(m_Slots.begin(), m_Slots.begin() + usedSlots, &*tone) != m_Slots.begin() + usedSlots;
        bytes += tone->Phases.size() * sizeof(Phase);
        if (!used && bytes > kKeptBytes)
            tone = m_Tones.erase(tone);
        else
            ++tone;
    }
}
