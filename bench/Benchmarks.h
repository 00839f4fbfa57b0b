#pragma once

// Each adds its reference and production pairs, named "PAIR/reference" and "PAIR/production".
void RegisterCensusBenchmarks();
void RegisterConversionBenchmarks();
void RegisterJobBenchmarks();
// The spectrum of a minute of a 32-tone sound, as the spectrum window computes it.
void RegisterSpectrumBenchmarks();
