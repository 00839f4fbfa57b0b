#pragma once

#include <fftw3.h>

// A real-to-complex transform of one size over buffers of its own. The library's planner shares
// its tables between all plans of the process, so making and destroying plans is serialised
// here; running a transform needs no lock, and every thread keeps its own RealFft.
class RealFft {
public:
    // size > 0, even.
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int Size() const { return m_nSize; }
    int BinCount() const { return m_nSize / 2 + 1; }
    // Size() values, filled by the caller before each Transform.
    float* Input() { return m_pInput; }
    void Transform();
    // The magnitude of bin 0 ... BinCount() - 1 of the last transform.
    float Magnitude(int bin) const;

private:
    int m_nSize = 0;
    float* m_pInput = nullptr;          // owned, allocated by the library for its alignment
    fftwf_complex* m_pOutput = nullptr; // owned, as above
    fftwf_plan m_Plan = nullptr;
};
