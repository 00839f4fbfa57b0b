#pragma once

#include "core/AtomicFile.h"

// A WAV file is saved as every file of the program is: through a temporary file beside it.
using WaveFileOutput = AtomicFile;
