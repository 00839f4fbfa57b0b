#pragma once

// Each adds its reference and production pairs, named "PAIR/reference" and "PAIR/production".
void RegisterCensusBenchmarks();
void RegisterConversionBenchmarks();
void RegisterJobBenchmarks();
// Whole jobs as processes beside the floors of their work, "JOB/production" and "JOB/floor":
// decoding or reading the picture alone, the synthesis kernel alone on all cores, writing the
// WAV alone; the summary gives each job's ratio to its floor.
void RegisterFloorBenchmarks();
// The mix in each encoded format beside its encoder's own program, and 32 stems beside writing
// their bytes with fsync, as processes.
void RegisterOutputBenchmarks();
// The spectrum of a minute of a 32-tone sound, as the spectrum window computes it.
void RegisterSpectrumBenchmarks();
// From a change (a tone, a note step, a new tuning, the duration, the range) to the 16-bit sound
// the output is handed: "CHANGE/reference" converts the whole sound, "CHANGE/production" is the
// live conversion, which keeps what the change leaves as it was. "live tone to output ..." goes
// on to the first frame of the new sound written by the output's feed, as the window hands the
// sound over while the old one plays.
void RegisterLiveBenchmarks();
