#pragma once

// What an operation of an output device reports; Ok is 0, everything else a failure.
enum class TWaveOutResult {
    Ok = 0,
    Error = 1,         // the device failed; the reason went to stderr
    BadFormat = 32,    // a format the device does not play
    StillPlaying = 33, // a buffer is still queued
    Unprepared = 34,   // the header was not prepared
};
