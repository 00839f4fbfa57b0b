#pragma once

// Each adds its reference and production pairs, named "PAIR/reference" and "PAIR/production".
void RegisterCensusBenchmarks();
void RegisterConversionBenchmarks();
void RegisterJobBenchmarks();
