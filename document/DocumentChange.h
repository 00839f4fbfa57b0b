#pragma once

#include <functional>

// What changed in a document. A step that changes several parts reports each of them once.
enum class DocumentChange {
    Picture,  // another picture, or none (the caption and the path changed with it)
    Tones,    // the colour table: its colours, their count, or a slot's tone
    Settings, // duration, range or downgrade
    Sound,    // another sound, or none
};

using DocumentObserver = std::function<void(DocumentChange)>;
