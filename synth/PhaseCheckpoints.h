#pragma once

#include "palette/ColorTable.h"

#include <cstddef>
#include <list>
#include <stop_token>
#include <vector>

// Every tone's oscillator phase at the start of each block of a sound's samples, so that the
// blocks can be mixed on many threads at once, each started where the one tone after another
// would have it. A tone's phases depend on its frequency alone (not on the picture, the
// duration or the other tones), so they are kept for the tones of the last conversions: a
// change of one tone steps that tone alone, a note that some slot had before, a longer
// duration or another picture find theirs ready (a longer sound steps on from the end).
class PhaseCheckpoints {
public:
    // 4096 samples: enough to keep a block's mixing worth a thread, few enough that a
    // minute's phases take 10 KiB a tone.
    static constexpr int kBlockSamples = 4096;
    // Kept beyond the tones of the present table until they take this much (32 tones of a
    // 10-minute sound take 40 MiB).
    static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;

    struct Phase {
        double Value = 0.0;
        double Quadrature = 0.0;
    };

    // Makes the phases of every used slot of the table ready for the blocks of a sound of
    // total samples, stepping the tones that need it on up to `threads` threads. False when
    // stop was asked first (what is made stays); throws std::bad_alloc.
    bool Prepare(const ColorTable& table, long long total, int threads, std::stop_token stop = {});

    // The phases of slot `slot` of the table last prepared, one per block from sample 0 on.
    const Phase* Of(int slot) const { return m_Slots[slot]->Phases.data(); }

    static long long BlocksOf(long long total) { return (total + kBlockSamples - 1) / kBlockSamples; }

private:
    struct Tone {
        double FrequencyHz = 0.0;
        std::vector<Phase> Phases;
    };
    // The phases of one tone still to be made: from block `from` up to `to`.
    struct Work {
        Tone* Of = nullptr;
        long long From = 0;
        long long To = 0;
    };

    Tone& ToneFor(double frequencyHz);
    static void Step(const std::vector<Work>& works, std::stop_token stop);
    void ForgetUnused(int usedSlots);

    std::list<Tone> m_Tones;                         // the latest used first
    std::vector<Tone*> m_Slots = std::vector<Tone*>(kColorTableSize); // into m_Tones
};
