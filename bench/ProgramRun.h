#pragma once

#include <string>
#include <vector>

// A program run to its end with its output discarded: whether it exited with 0, how long it
// took and the largest resident set it had.
struct ProgramRun {
    bool Ok = false;
    double Seconds = 0.0;
    double PeakMiB = 0.0;
};

// Runs the program (arguments[0], a path) from a small helper process, this benchmark program
// started afresh with kMeasureOption: a child of a large process can carry that process's
// resident set in its own accounting, and the helper's own child does not.
ProgramRun RunMeasured(const std::vector<std::string>& arguments);

// The helper's side: runs arguments[0] with the rest as its arguments and prints
// "SECONDS PEAK_KIB EXIT_STATUS" on its standard output. Returns the helper's exit status.
constexpr const char* kMeasureOption = "--measure-program";
int MeasureProgram(const std::vector<std::string>& arguments);
