#pragma once

#include <string>

// What File > Open sound loads from a file, for --sound-info: the lines to print, or the
// refusal with its reason.
struct SoundInfo {
    bool Ok = false;
    std::string Text; // the lines for stdout, or the message for stderr
};

// channel: 0 the left (first) channel of a two-channel file, 1 the right; a file of one channel
// has only the first.
SoundInfo DescribeSound(const std::string& path, int channel);
