#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TBitmap;
class TCanvas;
struct Sound;
struct ColorTable;

struct StemRequest {
    std::string Folder;
    std::string Name;   // the files are Name-slotNN-RRGGBB.wav
    bool Float = false; // 32-bit float instead of 16-bit PCM
    // How the mix was finished (synth/SoundFinish.h, WaveSignal::FillFromFloatsDithered): each
    // tone is faded alike, and the stems sum to the dithered mix.
    double FadeMs = 0.0;
    bool Dither = false;
};

struct StemReport {
    std::optional<std::string> Error; // nothing was written when set
    std::vector<std::string> Paths;   // the files written, in slot order
};

// One WAV file per sounding colour (stereo when the mix is), holding that colour's sound alone, scaled by the mix's one
// scale so that the stems sum back to the mix (see StemSplitter). The picture and settings are
// those that made mix. Either every stem is written or none is: no file is put in place until
// all are complete. A 16-bit stem that would pass full scale (tones that cancel in the mix)
// is refused with a hint to write float stems.
StemReport SaveStems(const StemRequest& request, const TCanvas& canvas, int width, int height,
                     const ColorTable& table, double durationS, double rangeDb, const Sound& mix);

// A mix that is not held: its 16-bit samples from the first on, the next count values at each
// call (false when they cannot be made), and the peak magnitude of the float samples they were
// scaled from.
struct StreamedMix {
    std::function<bool(short* to, std::size_t count)> Fill;
    float Peak = 0.0f;
};

// SaveStems for a mix that is not held, made of the picture and settings given: the same files,
// with memory that does not grow with the duration. The picture must not change meanwhile.
StemReport SaveStreamedStems(const StemRequest& request, TBitmap& picture, int width, int height,
                             const ColorTable& table, double durationS, double rangeDb, const StreamedMix& mix);

// "NAME-slot03-FF8000.wav"
std::string StemFileName(const std::string& name, int slot, int color);
