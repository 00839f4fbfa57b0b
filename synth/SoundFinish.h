#pragma once

#include <vector>

// What is done to a conversion's float samples before they become a file.

// Fades the sound in over its first and out over its last fadeMs milliseconds, along half a
// cosine, which starts and ends flat (no click of its own). Frames interleave `channels`
// samples. A fade longer than half the sound meets in the middle.
void FadeEnds(std::vector<float>& samples, int channels, double fadeMs);

// The fade's length in frames at the sample rate.
int FadeFrames(double fadeMs);

// FadeEnds for a part of a sound of totalFrames frames: the count frames from frame
// firstFrame on, faded exactly as FadeEnds fades them in the whole sound.
void FadeFramesOf(float* frames, long long firstFrame, long long count, int channels, long long totalFrames,
                  double fadeMs);
