/*
 * Wraps a single-precision FFTW transform. The constructor allocates both buffers and plans over
 * them; the caller then fills the input, runs Transform and reads the magnitudes, which stay valid
 * until the next run.
 */
#include "RealFft.h"

#include <cassert>
#include <cmath>
#include <mutex>
#include <new>

namespace {

std::mutex& PlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

RealFft::RealFft(int size) : m_nSize(size)
{
    assert(size > 0 && size % 2 == 0);
    std::lock_guard lock(PlannerMutex());
    m_pInput = fftwf_alloc_real(static_cast<std::size_t>(size));
    // Real input gives a mirrored spectrum, so size / 2 + 1 bins hold all of it.
    m_pOutput = fftwf_alloc_complex(static_cast<std::size_t>(BinCount()));
    // Estimating takes well under a millisecond; measuring would take longer than the spectrum.
    if (m_pInput && m_pOutput)
        m_Plan = fftwf_plan_dft_r2c_1d(size, m_pInput, m_pOutput, FFTW_ESTIMATE);
    if (!m_Plan) {
        // No destructor runs for a constructor that throws, so the buffers have to be released
        // here.
        fftwf_free(m_pInput);
        fftwf_free(m_pOutput);
        throw std::bad_alloc();
    }
}

RealFft::~RealFft()
{
    std::lock_guard lock(PlannerMutex());
    fftwf_destroy_plan(m_Plan);
    fftwf_free(m_pInput);
    fftwf_free(m_pOutput);
}

void RealFft::Transform()
{
    fftwf_execute(m_Plan);
}

float RealFft::Magnitude(int bin) const
{
    assert(bin >= 0 && bin < BinCount());
    // FFTW does not normalise its results, so the magnitude grows with the transform size and the
    // caller has to scale it.
    return std::hypot(m_pOutput[bin][0], m_pOutput[bin][1]);
}
