#pragma once

#include "TChannelForm.h"
#include "TForm1.h"

#include <memory>

// The program's windows: the main window, made at start-up and kept for the whole run, and the
// Channel-to-use dialog that loading a stereo file asks, made when first asked. The main
// window makes its own dialogs when first shown.
class TWindows : private ChannelChooser {
public:
    TWindows();
    ~TWindows() override;
    TWindows(const TWindows&) = delete;
    TWindows& operator=(const TWindows&) = delete;

    TChannelForm& ChannelForm();

    TForm1 Form1;

private:
    void ChooseChannel(const std::string& fileName, int& channel) override;

    std::unique_ptr<TChannelForm> m_pChannelForm; // goes before the window it stands over
    ChannelChooser* m_pPreviousChooser = nullptr; // not owned
};
