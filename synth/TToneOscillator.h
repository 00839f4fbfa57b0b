#pragma once

// A sine tone made sample by sample by turning the vector (Quadrature, Value) by a fixed
// angle, so that no trigonometric function runs per sample. A default oscillator is silent.
struct TToneOscillator {
    // amplitude A; w in radians per sample; phase in radians.
    void Init(double amplitude, double w, double phase);
    void SetPhase(double phase);
    // Returns the current Value (and stores the current Quadrature in *quadrature when given),
    // then advances one sample.
    double Next(double* quadrature = nullptr);

    double Value = 0.0;      // A * sin(theta), the next result
    double Quadrature = 0.0; // A * cos(theta)
    double CosW = 0.0;
    double SinW = 0.0;       // sqrt(1 - CosW^2): |sin w|, never negative
    double Amplitude = 0.0;
};
