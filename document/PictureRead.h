#pragma once

#include "media/PictureSignal.h"
#include "palette/ColorTable.h"

#include <memory>
#include <optional>
#include <string>

// What opening a picture reads: the file, and the table its census fills in, taken from a
// document at one moment (Document::RequestPicture).
struct PictureRequest {
    std::string Path;
    std::string ShownName; // what the caption shows
    ColorTable Table;      // the document's, whose tones the census keeps
    bool Downgrade = true;
    bool ReferenceForms = false; // the plain census, for benchmarking
};

// A picture read and counted, to take the document's picture's place (Document::TakePicture);
// or the reason there is none.
struct PictureRead {
    std::optional<PictureLoadError> Error;
    std::shared_ptr<PictureSignal> Picture;
    ColorTable Table;
    std::string Caption;
    std::string Path;
};

// Reads and counts the picture. Plain and free of shared state: callable off the window's
// thread while the document waits, so that a large picture does not hold the window up.
PictureRead ReadPicture(PictureRequest request);
