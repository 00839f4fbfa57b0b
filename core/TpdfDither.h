#pragma once

#include <random>

// Triangular dither of one step's width either way, from a fixed seed, so that the same sound
// is dithered the same way every time (the stems are split against it).
class TpdfDither {
public:
    // The next value to add before rounding, in steps: -1 ... +1.
    double Next() { return m_Step(m_Random) - m_Step(m_Random); }

private:
    std::mt19937_64 m_Random{0x7d1f4e2u};
    std::uniform_real_distribution<double> m_Step{0.0, 1.0};
};
