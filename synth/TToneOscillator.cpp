#include "TToneOscillator.h"

#include <cmath>

void TToneOscillator::Init(double amplitude, double w, double phase)
{
    Amplitude = amplitude;
    CosW = std::cos(w);
    // Derived from the cosine so that CosW^2 + SinW^2 is 1 as nearly as doubles allow and the
    // amplitude holds; being |sin w|, it folds steps beyond pi back onto their alias.
    const long double oneMinusCos2 = 1.0L - static_cast<long double>(CosW) * CosW;
    SinW = std::sqrt(static_cast<double>(oneMinusCos2));
    SetPhase(phase);
}

void TToneOscillator::SetPhase(double phase)
{
    Value = std::sin(phase) * Amplitude;
    Quadrature = std::cos(phase) * Amplitude;
}

double TToneOscillator::Next(double* quadrature)
{
    const double v = Value;
    const double q = Quadrature;
    if (quadrature)
        *quadrature = q;
    // Both products and the sum are kept in extended precision and rounded once.
    Value = static_cast<double>(static_cast<long double>(v) * CosW - static_cast<long double>(q) * SinW);
    Quadrature = static_cast<double>(static_cast<long double>(v) * SinW + static_cast<long double>(q) * CosW);
    return v;
}
