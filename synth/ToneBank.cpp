#include "ToneBank.h"

#include "ImageToSound.h"
#include "TToneOscillator.h"
#include "core/Avx2Path.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// Four doubles side by side. The plain operators of GCC's vector types map to AVX2 in the
// AVX2 copy of a function (Avx2Path.h) and to pairs of SSE2 operations in the plain one, with
// the same rounding in both: the sound does not depend on the processor.
using Lanes = double __attribute__((vector_size(32)));
using FloatLanes = float __attribute__((vector_size(16)));

constexpr int kLanes = ToneBank::kLanes;
// A column span is mixed in short spans of this many samples: the tone values of a short span,
// 32 tones by 64 samples of doubles, stay in the first-level cache between stepping and mixing.
constexpr int kShortSpan = 64;

// The values of every tone for the samples of one short span, sample by sample.
struct ShortSpanValues {
    alignas(32) double Sample[kShortSpan][kColorTableSize];
};

// The slots of a bank that sound in a column, in slot order. A slot whose amplitude is 0 at
// both ends of the column is 0 all along, and adds exactly nothing to a sum: adding +0 or -0
// leaves every sum but -0 as it is, and a sum that starts at +0 never becomes -0.
struct SoundingTones {
    int Tone[kColorTableSize];
    int Count = 0;
};

#define SONOPIX_INLINE inline __attribute__((always_inline))
// Lambdas too are inlined, so that they become part of the AVX2 copy.
#define SONOPIX_INLINE_LAMBDA __attribute__((always_inline))

// Calls visit(0) ... visit(N-1) with the index as a constant, so that arrays of vectors indexed
// by it stay in registers.
template <std::size_t... I, class Visit> SONOPIX_INLINE void ForEachIndex(std::index_sequence<I...>, Visit&& visit)
{
    (visit(std::integral_constant<std::size_t, I>{}), ...);
}

template <std::size_t N, class Visit> SONOPIX_INLINE void ForEach(Visit&& visit)
{
    ForEachIndex(std::make_index_sequence<N>{}, visit);
}

SONOPIX_INLINE void Load(Lanes& lanes, const double* from)
{
    std::memcpy(&lanes, from, sizeof lanes);
}

SONOPIX_INLINE void Store(double* to, const Lanes& lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

// The running sums go to the other thread: written past this thread's cache, they neither
// wait for the other's copy of the line nor take it away. (16-byte stores, which every x86-64
// has; the bank's caller keeps the sums aligned to them.)
SONOPIX_INLINE void StoreSum(double* sums, const Lanes& sum)
{
#if defined(__x86_64__)
    double halves[kLanes];
    std::memcpy(halves, &sum, sizeof halves);
    _mm_stream_pd(sums, _mm_loadu_pd(halves));
    _mm_stream_pd(sums + 2, _mm_loadu_pd(halves + 2));
#else
    Store(sums, sum);
#endif
}

SONOPIX_INLINE void StoreSum(float* samples, const Lanes& sum)
{
    const FloatLanes floats = __builtin_convertvector(sum, FloatLanes);
    std::memcpy(samples, &floats, sizeof floats);
}

SONOPIX_INLINE void LoadSum(Lanes& sum, const double* partial)
{
    if (partial)
        Load(sum, partial);
    else
        sum = Lanes{};
}

// TToneOscillator::Next's step, each product and sum rounded to a double.
template <class T> SONOPIX_INLINE void Rotate(T& value, T& quadrature, const T& cosW, const T& sinW)
{
    const T v = value;
    const T q = quadrature;
    value = v * cosW - q * sinW;
    quadrature = v * sinW + q * cosW;
}

// TAmplitudeRamp::At's curve i^2 (3N - 2i) / N^3, shared by every tone of a sample.
// (Vectors come back through references: returned ones would change the calling convention
// between the two copies of a function.)
template <class T> SONOPIX_INLINE void RampShape(T& shape, const T& i, double threeN, double nCubed)
{
    shape = i * i * (threeN - (i + i)) / nCubed;
}

SONOPIX_INLINE void RampShapes(Lanes& shape, int i, double threeN, double nCubed)
{
    const double at = i;
    RampShape(shape, Lanes{at, at + 1, at + 2, at + 3}, threeN, nCubed);
}

// Rows become columns: from four samples of four tones to four tones of four samples.
SONOPIX_INLINE void Transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    const Lanes ab0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    const Lanes ab1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const Lanes cd0 = __builtin_shufflevector(c, d, 0, 4, 2, 6);
    const Lanes cd1 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    c = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// count samples of N groups of four tones, which stay in registers for the whole short span.
// The groups step side by side: a group's step waits for its previous one, and only with
// several in flight are the multipliers kept busy.
template <std::size_t N>
SONOPIX_INLINE void StepGroups(ToneBank::State& state, int tone, int count, ShortSpanValues& values)
{
    Lanes value[N], quadrature[N], cosW[N], sinW[N];
    ForEach<N>([&](auto group) SONOPIX_INLINE_LAMBDA {
        const int at = tone + static_cast<int>(group) * kLanes;
        Load(value[group], &state.Value[at]);
        Load(quadrature[group], &state.Quadrature[at]);
        Load(cosW[group], &state.CosW[at]);
        Load(sinW[group], &state.SinW[at]);
    });
    for (int k = 0; k < count; ++k) {
        double* out = &values.Sample[k][tone];
        ForEach<N>([&](auto group) SONOPIX_INLINE_LAMBDA {
            Store(out + group * kLanes, value[group]);
            Rotate(value[group], quadrature[group], cosW[group], sinW[group]);
        });
    }
    ForEach<N>([&](auto group) SONOPIX_INLINE_LAMBDA {
        const int at = tone + static_cast<int>(group) * kLanes;
        Store(&state.Value[at], value[group]);
        Store(&state.Quadrature[at], quadrature[group]);
    });
}

// Steps every tone count times, writing each value before its step.
SONOPIX_INLINE void StepTonesIn(ToneBank::State& state, int count, ShortSpanValues& values)
{
    int group = 0;
    const int groups = (state.Tones + kLanes - 1) / kLanes;
    for (; groups - group >= 4; group += 4)
        StepGroups<4>(state, group * kLanes, count, values);
    switch (groups - group) {
    case 3:
        StepGroups<3>(state, group * kLanes, count, values);
        break;
    case 2:
        StepGroups<2>(state, group * kLanes, count, values);
        break;
    case 1:
        StepGroups<1>(state, group * kLanes, count, values);
        break;
    default:
        break;
    }
}

// Four samples of four tones added, tone by tone in slot order, to the running sums of those
// samples; the samples' values become the tones' by a transposition.
SONOPIX_INLINE void AddFourTones(Lanes& sum, const Lanes& shape, const double* starts, const double* deltas,
                                 const ShortSpanValues& values, int k, int tone)
{
    Lanes o0, o1, o2, o3;
    Load(o0, &values.Sample[k][tone]);
    Load(o1, &values.Sample[k + 1][tone]);
    Load(o2, &values.Sample[k + 2][tone]);
    Load(o3, &values.Sample[k + 3][tone]);
    Transpose(o0, o1, o2, o3);
    sum = o0 * (starts[tone] + deltas[tone] * shape) + sum;
    sum = o1 * (starts[tone + 1] + deltas[tone + 1] * shape) + sum;
    sum = o2 * (starts[tone + 2] + deltas[tone + 2] * shape) + sum;
    sum = o3 * (starts[tone + 3] + deltas[tone + 3] * shape) + sum;
}

// Four samples of one tone added to their running sums.
SONOPIX_INLINE void AddOneTone(Lanes& sum, const Lanes& shape, const double* starts, const double* deltas,
                               const ShortSpanValues& values, int k, int tone)
{
    const Lanes o = {values.Sample[k][tone], values.Sample[k + 1][tone], values.Sample[k + 2][tone],
                     values.Sample[k + 3][tone]};
    sum = o * (starts[tone] + deltas[tone] * shape) + sum;
}

// Everything the work on one short span takes: the bank's tones, the values they go through,
// which of them sound, the column's amplitudes and ramp, which samples of the column, the sums
// so far (null: 0) and where the new sums or the samples go.
template <class Target> struct ShortSpanWork {
    ToneBank::State& State;
    ShortSpanValues& Values;
    const SoundingTones& Sounding;
    const double* Starts;
    const double* Deltas;
    double ThreeN;
    double NCubed;
    int First; // the span's first sample within its column
    int Count;
    const double* Partial;
    Target* Out;
};

// Blocks x four samples from k on, summed side by side so that the additions of one slot after
// the other do not wait on each other: per sample, the tones in slot order, each times its
// amplitude on the ramp, added to the sum so far. When most tones sound, all of them are taken,
// four at a time by transposition (those that do not sound add exactly nothing, as do the
// unused ones of the last group); when few sound, only those.
template <std::size_t Blocks, class Target> SONOPIX_INLINE void MixBlocks(const ShortSpanWork<Target>& work, int k)
{
    const double* starts = work.Starts;
    const double* deltas = work.Deltas;
    const ShortSpanValues& values = work.Values;
    const SoundingTones& sounding = work.Sounding;
    const double* partial = work.Partial;
    Lanes shape[Blocks], sum[Blocks];
    ForEach<Blocks>([&](auto block) SONOPIX_INLINE_LAMBDA {
        RampShapes(shape[block], work.First + k + static_cast<int>(block) * kLanes, work.ThreeN, work.NCubed);
        LoadSum(sum[block], partial ? partial + k + block * kLanes : nullptr);
    });
    if (2 * sounding.Count <= work.State.Tones) {
        for (int i = 0; i < sounding.Count; ++i) {
            const int tone = sounding.Tone[i];
            ForEach<Blocks>([&](auto block) SONOPIX_INLINE_LAMBDA {
                AddOneTone(sum[block], shape[block], starts, deltas, values, k + block * kLanes, tone);
            });
        }
    } else {
        const int groupedTones = (work.State.Tones + kLanes - 1) / kLanes * kLanes;
        for (int tone = 0; tone < groupedTones; tone += kLanes) {
            ForEach<Blocks>([&](auto block) SONOPIX_INLINE_LAMBDA {
                AddFourTones(sum[block], shape[block], starts, deltas, values, k + block * kLanes, tone);
            });
        }
    }
    ForEach<Blocks>([&](auto block) SONOPIX_INLINE_LAMBDA { StoreSum(work.Out + k + block * kLanes, sum[block]); });
}

// Adds the samples of a short span: sixteen at a time, then four at a time, then the last few
// one by one.
template <class Target> SONOPIX_INLINE void MixShortSpanValues(const ShortSpanWork<Target>& work)
{
    const int count = work.Count;
    int k = 0;
    for (; k + 4 * kLanes <= count; k += 4 * kLanes)
        MixBlocks<4>(work, k);
    for (; k + kLanes <= count; k += kLanes)
        MixBlocks<1>(work, k);
    for (; k < count; ++k) {
        double shape;
        RampShape(shape, static_cast<double>(work.First + k), work.ThreeN, work.NCubed);
        double sum = work.Partial ? work.Partial[k] : 0.0;
        for (int i = 0; i < work.Sounding.Count; ++i) {
            const int tone = work.Sounding.Tone[i];
            sum = work.Values.Sample[k][tone] * (work.Starts[tone] + work.Deltas[tone] * shape) + sum;
        }
        work.Out[k] = static_cast<Target>(sum);
    }
}

// One short span's work: the tones stepped, then mixed into the sums or the samples. Compiled
// twice, plain and for AVX2, from the same inline code.
template <class Target> SONOPIX_INLINE void MixShortSpanIn(const ShortSpanWork<Target>& work)
{
    StepTonesIn(work.State, work.Count, work.Values);
    MixShortSpanValues(work);
}

// count steps of N groups of four tones, which stay in registers, without keeping the values.
template <std::size_t N> SONOPIX_INLINE void AdvanceGroups(ToneBank::State& state, int tone, long long count)
{
    Lanes value[N], quadrature[N], cosW[N], sinW[N];
    ForEach<N>([&](auto group) SONOPIX_INLINE_LAMBDA {
        const int at = tone + static_cast<int>(group) * kLanes;
        Load(value[group], &state.Value[at]);
        Load(quadrature[group], &state.Quadrature[at]);
        Load(cosW[group], &state.CosW[at]);
        Load(sinW[group], &state.SinW[at]);
    });
    for (long long k = 0; k < count; ++k)
        ForEach<N>([&](auto group) SONOPIX_INLINE_LAMBDA {
            Rotate(value[group], quadrature[group], cosW[group], sinW[group]);
        });
    ForEach<N>([&](auto group) SONOPIX_INLINE_LAMBDA {
        const int at = tone + static_cast<int>(group) * kLanes;
        Store(&state.Value[at], value[group]);
        Store(&state.Quadrature[at], quadrature[group]);
    });
}

SONOPIX_INLINE void AdvanceTonesIn(ToneBank::State& state, long long count)
{
    int group = 0;
    const int groups = (state.Tones + kLanes - 1) / kLanes;
    for (; groups - group >= 4; group += 4)
        AdvanceGroups<4>(state, group * kLanes, count);
    switch (groups - group) {
    case 3:
        AdvanceGroups<3>(state, group * kLanes, count);
        break;
    case 2:
        AdvanceGroups<2>(state, group * kLanes, count);
        break;
    case 1:
        AdvanceGroups<1>(state, group * kLanes, count);
        break;
    default:
        break;
    }
}

void PlainAdvanceTones(ToneBank::State& state, long long count)
{
    AdvanceTonesIn(state, count);
}

#if defined(SONOPIX_HAS_AVX2_PATH)
SONOPIX_AVX2 void Avx2AdvanceTones(ToneBank::State& state, long long count)
{
    AdvanceTonesIn(state, count);
}
#endif

void AdvanceTones(ToneBank::State& state, long long count)
{
#if defined(SONOPIX_HAS_AVX2_PATH)
    if (HasAvx2()) {
        Avx2AdvanceTones(state, count);
        return;
    }
#endif
    PlainAdvanceTones(state, count);
}

template <class Target> void PlainMixShortSpan(const ShortSpanWork<Target>& work)
{
    MixShortSpanIn(work);
}

#if defined(SONOPIX_HAS_AVX2_PATH)
template <class Target> SONOPIX_AVX2 void Avx2MixShortSpan(const ShortSpanWork<Target>& work)
{
    MixShortSpanIn(work);
}
#endif

template <class Target> void MixShortSpan(const ShortSpanWork<Target>& work)
{
#if defined(SONOPIX_HAS_AVX2_PATH)
    if (HasAvx2()) {
        Avx2MixShortSpan(work);
        return;
    }
#endif
    PlainMixShortSpan(work);
}

template <class Target>
void MixColumnSpan(ToneBank::State& state, int firstSlot, const ColumnSpan& span, const double* partial, Target* out)
{
    const double* starts = span.Starts + firstSlot;
    const double* deltas = span.Deltas + firstSlot;
    SoundingTones sounding;
    for (int tone = 0; tone < state.Tones; ++tone) {
        if (starts[tone] != 0.0 || deltas[tone] != 0.0)
            sounding.Tone[sounding.Count++] = tone;
    }
    ShortSpanValues values;
    for (int done = 0; done < span.Count; done += kShortSpan) {
        const int length = std::min(kShortSpan, span.Count - done);
        // The running sums come from the other thread's cache: asked for early, they are
        // here by the time stepping the tones is done.
        if (partial) {
            for (int k = 0; k < length; k += 8)
                __builtin_prefetch(partial + done + k);
        }
        MixShortSpan(ShortSpanWork<Target>{state, values, sounding, starts, deltas, span.ThreeN, span.NCubed,
                                           span.First + done, length, partial ? partial + done : nullptr,
                                           out + done});
    }
}

} // namespace

ToneBank::ToneBank(const ColorTable& table, int firstSlot, int endSlot) : m_nFirstSlot(firstSlot)
{
    m_State.Tones = std::max(0, endSlot - firstSlot);
    for (int tone = 0; tone < m_State.Tones; ++tone) {
        TToneOscillator oscillator;
        oscillator.Init(1.0, PhaseStep(table.Tones[firstSlot + tone].Freq), 0.0);
        m_State.Value[tone] = oscillator.Value;
        m_State.Quadrature[tone] = oscillator.Quadrature;
        m_State.CosW[tone] = oscillator.CosW;
        m_State.SinW[tone] = oscillator.SinW;
    }
}

ToneBank::ToneBank(std::span<const double> frequenciesHz, std::span<const double> phases)
{
    m_State.Tones = static_cast<int>(std::min<std::size_t>(frequenciesHz.size(), kColorTableSize));
    for (int tone = 0; tone < m_State.Tones; ++tone) {
        TToneOscillator oscillator;
        oscillator.Init(1.0, PhaseStep(frequenciesHz[tone]), phases[tone]);
        m_State.Value[tone] = oscillator.Value;
        m_State.Quadrature[tone] = oscillator.Quadrature;
        m_State.CosW[tone] = oscillator.CosW;
        m_State.SinW[tone] = oscillator.SinW;
    }
}

void ToneBank::Mix(const ColumnSpan& span, const double* partial, double* sums)
{
    MixColumnSpan(m_State, m_nFirstSlot, span, partial, sums);
}

void ToneBank::Mix(const ColumnSpan& span, const double* partial, float* samples)
{
    MixColumnSpan(m_State, m_nFirstSlot, span, partial, samples);
}

void ToneBank::Advance(long long count)
{
    AdvanceTones(m_State, count);
}

void ToneBank::SetPhase(int tone, double value, double quadrature)
{
    m_State.Value[tone] = value;
    m_State.Quadrature[tone] = quadrature;
}
