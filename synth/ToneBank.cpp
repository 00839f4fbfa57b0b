#include "ToneBank.h"

#include "ImageToSound.h"
#include "TAmplitudeRamp.h"
#include "TToneOscillator.h"
#include "palette/VectorClones.h"

#include <algorithm>
#include <cstring>

namespace {

// Four doubles side by side. The plain operators of GCC's vector types map to AVX2 in the
// AVX2 copy of a function and to pairs of SSE2 operations in the other, with the same
// rounding in both: the sound does not depend on the processor.
using Lanes = double __attribute__((vector_size(32)));
using LaneIndex = long long __attribute__((vector_size(32)));
using FloatLanes = float __attribute__((vector_size(16)));

constexpr int kLanes = ToneBank::kLanes;
// Samples per pass: the tone values of a pass, 32 tones by 64 samples of doubles, stay in the
// first-level cache between stepping and mixing.
constexpr int kChunk = 64;

// The values of every tone for the samples of one pass, sample by sample.
struct Chunk {
    alignas(32) double Sample[kChunk][kColorTableSize];
};

#define SONOPIX_INLINE inline __attribute__((always_inline))

SONOPIX_INLINE void Load(Lanes& lanes, const double* from)
{
    std::memcpy(&lanes, from, sizeof lanes);
}

SONOPIX_INLINE void Store(double* to, const Lanes& lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

SONOPIX_INLINE void StoreFloats(float* to, const Lanes& lanes)
{
    const FloatLanes floats = __builtin_convertvector(lanes, FloatLanes);
    std::memcpy(to, &floats, sizeof floats);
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
// (Results come back through a reference: a returned vector would change the calling
// convention between the two copies.)
template <class T> SONOPIX_INLINE void RampShape(T& shape, const T& i, double threeN, double nCubed)
{
    shape = i * i * (threeN - (i + i)) / nCubed;
}

// Rows become columns: from four samples of four tones to four tones of four samples.
SONOPIX_INLINE void Transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    const Lanes ab0 = __builtin_shuffle(a, b, LaneIndex{0, 4, 2, 6});
    const Lanes ab1 = __builtin_shuffle(a, b, LaneIndex{1, 5, 3, 7});
    const Lanes cd0 = __builtin_shuffle(c, d, LaneIndex{0, 4, 2, 6});
    const Lanes cd1 = __builtin_shuffle(c, d, LaneIndex{1, 5, 3, 7});
    a = __builtin_shuffle(ab0, cd0, LaneIndex{0, 1, 4, 5});
    b = __builtin_shuffle(ab1, cd1, LaneIndex{0, 1, 4, 5});
    c = __builtin_shuffle(ab0, cd0, LaneIndex{2, 3, 6, 7});
    d = __builtin_shuffle(ab1, cd1, LaneIndex{2, 3, 6, 7});
}

// Sixteen tones, count samples. The four groups of four tones step side by side: a group's step
// waits for its previous one, and only with four of them in flight are the multipliers kept
// busy. The tones stay in registers for the whole pass.
SONOPIX_INLINE void StepSixteenTones(ToneBank::State& state, int tone, int count, Chunk& chunk)
{
    Lanes v0, v1, v2, v3, q0, q1, q2, q3, c0, c1, c2, c3, s0, s1, s2, s3;
    Load(v0, &state.Value[tone]);
    Load(v1, &state.Value[tone + kLanes]);
    Load(v2, &state.Value[tone + 2 * kLanes]);
    Load(v3, &state.Value[tone + 3 * kLanes]);
    Load(q0, &state.Quadrature[tone]);
    Load(q1, &state.Quadrature[tone + kLanes]);
    Load(q2, &state.Quadrature[tone + 2 * kLanes]);
    Load(q3, &state.Quadrature[tone + 3 * kLanes]);
    Load(c0, &state.CosW[tone]);
    Load(c1, &state.CosW[tone + kLanes]);
    Load(c2, &state.CosW[tone + 2 * kLanes]);
    Load(c3, &state.CosW[tone + 3 * kLanes]);
    Load(s0, &state.SinW[tone]);
    Load(s1, &state.SinW[tone + kLanes]);
    Load(s2, &state.SinW[tone + 2 * kLanes]);
    Load(s3, &state.SinW[tone + 3 * kLanes]);
    for (int k = 0; k < count; ++k) {
        double* at = &chunk.Sample[k][tone];
        Store(at, v0);
        Store(at + kLanes, v1);
        Store(at + 2 * kLanes, v2);
        Store(at + 3 * kLanes, v3);
        Rotate(v0, q0, c0, s0);
        Rotate(v1, q1, c1, s1);
        Rotate(v2, q2, c2, s2);
        Rotate(v3, q3, c3, s3);
    }
    Store(&state.Value[tone], v0);
    Store(&state.Value[tone + kLanes], v1);
    Store(&state.Value[tone + 2 * kLanes], v2);
    Store(&state.Value[tone + 3 * kLanes], v3);
    Store(&state.Quadrature[tone], q0);
    Store(&state.Quadrature[tone + kLanes], q1);
    Store(&state.Quadrature[tone + 2 * kLanes], q2);
    Store(&state.Quadrature[tone + 3 * kLanes], q3);
}

// Four tones, count samples.
SONOPIX_INLINE void StepFourTones(ToneBank::State& state, int tone, int count, Chunk& chunk)
{
    Lanes value, quadrature, cosW, sinW;
    Load(value, &state.Value[tone]);
    Load(quadrature, &state.Quadrature[tone]);
    Load(cosW, &state.CosW[tone]);
    Load(sinW, &state.SinW[tone]);
    for (int k = 0; k < count; ++k) {
        Store(&chunk.Sample[k][tone], value);
        Rotate(value, quadrature, cosW, sinW);
    }
    Store(&state.Value[tone], value);
    Store(&state.Quadrature[tone], quadrature);
}

// Steps the tones count times, writing each value before its step.
SONOPIX_VECTOR_CLONES void StepTones(ToneBank::State& state, int count, Chunk& chunk)
{
    const int groups = (state.Tones + kLanes - 1) / kLanes;
    int group = 0;
    for (; group + 4 <= groups; group += 4)
        StepSixteenTones(state, group * kLanes, count, chunk);
    for (; group < groups; ++group)
        StepFourTones(state, group * kLanes, count, chunk);
}

// Four samples of four tones added, tone by tone in slot order, to the running sums of those
// samples.
SONOPIX_INLINE void AddFourTones(Lanes& sum, const Lanes& shape, const double* starts, const double* deltas,
                                 const Chunk& chunk, int k, int tone)
{
    Lanes o0, o1, o2, o3;
    Load(o0, &chunk.Sample[k][tone]);
    Load(o1, &chunk.Sample[k + 1][tone]);
    Load(o2, &chunk.Sample[k + 2][tone]);
    Load(o3, &chunk.Sample[k + 3][tone]);
    Transpose(o0, o1, o2, o3);
    sum = o0 * (starts[0] + deltas[0] * shape) + sum;
    sum = o1 * (starts[1] + deltas[1] * shape) + sum;
    sum = o2 * (starts[2] + deltas[2] * shape) + sum;
    sum = o3 * (starts[3] + deltas[3] * shape) + sum;
}

SONOPIX_INLINE void RampShapes(Lanes& shape, int i, double threeN, double nCubed)
{
    const double at = i;
    RampShape(shape, Lanes{at, at + 1, at + 2, at + 3}, threeN, nCubed);
}

SONOPIX_INLINE void LoadSum(Lanes& sum, const double* partial, int k)
{
    if (partial)
        Load(sum, partial + k);
    else
        sum = Lanes{};
}

SONOPIX_INLINE void StoreSum(double* sums, int k, const Lanes& sum)
{
    Store(sums + k, sum);
}

SONOPIX_INLINE void StoreSum(float* samples, int k, const Lanes& sum)
{
    StoreFloats(samples + k, sum);
}

// Adds the samples first ... first + count - 1 of a column: per sample, the tones in slot
// order, each times its amplitude on the ramp, added to the sum so far. Four blocks of four
// samples are summed side by side, so that the additions of one slot after the other do not
// wait on each other. The tones are taken in whole groups of four: the unused ones of the last
// group have no amplitude and add exactly nothing.
template <class Out>
SONOPIX_INLINE void MixChunk(const Chunk& chunk, int tones, const double* starts, const double* deltas, double threeN,
                             double nCubed, int first, int count, const double* partial, Out* out)
{
    const int groupedTones = (tones + kLanes - 1) / kLanes * kLanes;
    int k = 0;
    for (; k + 4 * kLanes <= count; k += 4 * kLanes) {
        Lanes shape0, shape1, shape2, shape3;
        RampShapes(shape0, first + k, threeN, nCubed);
        RampShapes(shape1, first + k + kLanes, threeN, nCubed);
        RampShapes(shape2, first + k + 2 * kLanes, threeN, nCubed);
        RampShapes(shape3, first + k + 3 * kLanes, threeN, nCubed);
        Lanes sum0, sum1, sum2, sum3;
        LoadSum(sum0, partial, k);
        LoadSum(sum1, partial, k + kLanes);
        LoadSum(sum2, partial, k + 2 * kLanes);
        LoadSum(sum3, partial, k + 3 * kLanes);
        for (int tone = 0; tone < groupedTones; tone += kLanes) {
            AddFourTones(sum0, shape0, starts + tone, deltas + tone, chunk, k, tone);
            AddFourTones(sum1, shape1, starts + tone, deltas + tone, chunk, k + kLanes, tone);
            AddFourTones(sum2, shape2, starts + tone, deltas + tone, chunk, k + 2 * kLanes, tone);
            AddFourTones(sum3, shape3, starts + tone, deltas + tone, chunk, k + 3 * kLanes, tone);
        }
        StoreSum(out, k, sum0);
        StoreSum(out, k + kLanes, sum1);
        StoreSum(out, k + 2 * kLanes, sum2);
        StoreSum(out, k + 3 * kLanes, sum3);
    }
    for (; k + kLanes <= count; k += kLanes) {
        Lanes shape, sum;
        RampShapes(shape, first + k, threeN, nCubed);
        LoadSum(sum, partial, k);
        for (int tone = 0; tone < groupedTones; tone += kLanes)
            AddFourTones(sum, shape, starts + tone, deltas + tone, chunk, k, tone);
        StoreSum(out, k, sum);
    }
    for (; k < count; ++k) {
        double shape;
        RampShape(shape, static_cast<double>(first + k), threeN, nCubed);
        double sum = partial ? partial[k] : 0.0;
        for (int tone = 0; tone < tones; ++tone)
            sum = chunk.Sample[k][tone] * (starts[tone] + deltas[tone] * shape) + sum;
        out[k] = static_cast<Out>(sum);
    }
}

SONOPIX_VECTOR_CLONES void MixChunkToSums(const Chunk& chunk, int tones, const double* starts, const double* deltas,
                                          double threeN, double nCubed, int first, int count, const double* partial,
                                          double* sums)
{
    MixChunk(chunk, tones, starts, deltas, threeN, nCubed, first, count, partial, sums);
}

SONOPIX_VECTOR_CLONES void MixChunkToSamples(const Chunk& chunk, int tones, const double* starts,
                                             const double* deltas, double threeN, double nCubed, int first, int count,
                                             const double* partial, float* samples)
{
    MixChunk(chunk, tones, starts, deltas, threeN, nCubed, first, count, partial, samples);
}

void MixInto(const Chunk& chunk, int tones, const double* starts, const double* deltas, double threeN, double nCubed,
             int first, int count, const double* partial, double* sums)
{
    MixChunkToSums(chunk, tones, starts, deltas, threeN, nCubed, first, count, partial, sums);
}

void MixInto(const Chunk& chunk, int tones, const double* starts, const double* deltas, double threeN, double nCubed,
             int first, int count, const double* partial, float* samples)
{
    MixChunkToSamples(chunk, tones, starts, deltas, threeN, nCubed, first, count, partial, samples);
}

template <class Out>
void MixPiece(ToneBank::State& state, int firstSlot, const ColumnPiece& piece, const double* partial, Out* out)
{
    Chunk chunk;
    const double* starts = piece.Starts + firstSlot;
    const double* deltas = piece.Deltas + firstSlot;
    for (int done = 0; done < piece.Count; done += kChunk) {
        const int length = std::min(kChunk, piece.Count - done);
        StepTones(state, length, chunk);
        MixInto(chunk, state.Tones, starts, deltas, piece.ThreeN, piece.NCubed, piece.First + done, length,
                partial ? partial + done : nullptr, out + done);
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

void ToneBank::Mix(const ColumnPiece& piece, const double* partial, double* sums)
{
    MixPiece(m_State, m_nFirstSlot, piece, partial, sums);
}

void ToneBank::Mix(const ColumnPiece& piece, const double* partial, float* samples)
{
    MixPiece(m_State, m_nFirstSlot, piece, partial, samples);
}
