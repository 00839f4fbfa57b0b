#pragma once

#include "media/ChannelChooser.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TChannelForm;
}

// The Channel-to-use dialog: asks which channel of a stereo WAV file to load.
class TChannelForm : public QDialog, public ChannelChooser {
    Q_OBJECT

public:
    explicit TChannelForm(QWidget* parent = nullptr);
    ~TChannelForm() override;

    // Shows the file's name with the suggested channel's button focused and default; a
    // channel's button stores its channel, Cancel, Esc and the close box kCancelled.
    void ChooseChannel(const std::string& fileName, int& channel) override;

private:
    void CreateUi();
    void ConnectUi();

    void LeftButtonClick();
    void RightButtonClick();
    void Choose(int channel);
    void CentreOnScreen();

    std::unique_ptr<Ui::TChannelForm> m_pUi;
    int* m_pChannel = nullptr; // the caller's channel while the dialog is shown
};
