#pragma once

#include "BitmapRecord.h"

#include <optional>
#include <string>

namespace fotodec {

// What a decoder gives: the picture, or why there is none. The error is a short English text
// that completes "could not decode this file: ...", such as "the file ends before its picture
// data does".
struct DecodeResult {
    BitmapRecordPtr Record;           // null exactly when there is an error
    std::optional<std::string> Error;
    // With a picture: the damage it was decoded despite (a JPEG with a bad Huffman code), in
    // the same manner of text; empty for a whole picture.
    std::string Warning;

    static DecodeResult Decoded(BitmapRecordPtr record);
    static DecodeResult Refused(std::string why);
};

// A record of width x height pixels to be filled, or why there is none: a size beyond
// maxPixels, or too little memory.
DecodeResult AllocatePicture(long long width, long long height, long long maxPixels);

} // namespace fotodec
