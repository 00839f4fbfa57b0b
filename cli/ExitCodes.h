#pragma once

constexpr int kExitWritten = 0;
// The picture could not be used, the conversion refused it or the file could not be written.
constexpr int kExitFailed = 1;
constexpr int kExitBadCommandLine = 2;
// Ctrl-C stopped the conversion early; the file is written all the same (128 + SIGINT, as
// shells report an interrupted program).
constexpr int kExitStopped = 130;
