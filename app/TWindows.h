#pragma once

#include "TChannelForm.h"
#include "TColPropForm.h"
#include "TForm1.h"
#include "THelpForm.h"

// The program's four windows, made at start-up in this order and kept for the whole run: the
// main window first, the three dialogs hidden until they are shown modally over it.
class TWindows {
public:
    TWindows();
    ~TWindows();
    TWindows(const TWindows&) = delete;
    TWindows& operator=(const TWindows&) = delete;

    TForm1 Form1;
    TChannelForm ChannelForm{&Form1};
    TColPropForm ColPropForm{&Form1};
    THelpForm HelpForm{&Form1};

private:
    ChannelChooser* m_pPreviousChooser = nullptr; // not owned
};
