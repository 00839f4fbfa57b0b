#pragma once

#include "palette/ColorTable.h"

#include <array>
#include <span>

// A column span: the samples First ... First + Count - 1 of one column, with every slot's
// amplitude at the column's start and its change over the column (kColorTableSize each), and
// the ramp's constants (TAmplitudeRamp's ThreeN and NCubed). A run of samples is a span
// everywhere in the conversion: a column span, mixed in short spans, gathered in long spans
// for the second thread (ColumnMixer).
struct ColumnSpan {
    const double* Starts = nullptr;
    const double* Deltas = nullptr;
    int First = 0;
    int Count = 0;
    double ThreeN = 0.0;
    double NCubed = 0.0;
};

// A run of neighbouring slots' tones, mixed in double precision, four tones or four samples
// side by side. Each tone steps exactly as TToneOscillator::Next does, only with its products
// and sums rounded to doubles instead of kept in extended precision, and a sample adds the
// slots in slot order, as the plain conversion does; the results differ from it only in the
// last bits of a double. Banks of consecutive slots can be chained: each continues the sums
// of the one before.
class ToneBank {
public:
    // Slots firstSlot ... endSlot-1, each started as the conversion starts it.
    ToneBank(const ColorTable& table, int firstSlot, int endSlot);
    // Up to kColorTableSize tones of their own, each at its frequency and starting phase, as
    // TToneOscillator starts them; the span's starts and deltas are then the tones' own.
    ToneBank(std::span<const double> frequenciesHz, std::span<const double> phases);

    // Steps every tone span.Count times and adds the bank's tones to the sums so far
    // (partial, or 0 without it), writing the sums for a further bank (16-byte aligned, as
    // they are written past the cache for another thread) or the samples.
    void Mix(const ColumnSpan& span, const double* partial, double* sums);
    void Mix(const ColumnSpan& span, const double* partial, float* samples);
    // Steps every tone count times, as Mix does, without mixing: a tone's phase count samples on.
    void Advance(long long count);

    // Tone `tone` of the bank (slot firstSlot + tone): its phase now, or set to one taken earlier.
    double ValueOf(int tone) const { return m_State.Value[tone]; }
    double QuadratureOf(int tone) const { return m_State.Quadrature[tone]; }
    void SetPhase(int tone, double value, double quadrature);

    static constexpr int kLanes = 4;

    // The tones' state, in groups of four; the unused ones of the last group stay silent.
    struct State {
        alignas(32) std::array<double, kColorTableSize> Value{};
        alignas(32) std::array<double, kColorTableSize> Quadrature{};
        alignas(32) std::array<double, kColorTableSize> CosW{};
        alignas(32) std::array<double, kColorTableSize> SinW{};
        int Tones = 0;
    };

private:
    State m_State;
    int m_nFirstSlot = 0;
};
