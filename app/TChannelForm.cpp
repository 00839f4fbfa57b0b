/*
 * Asks in a modal dialog for the left or right channel and writes the answer into the caller's
 * variable. ChooseChannel keeps that variable's address in m_pChannel, prepares the buttons and
 * blocks in exec(), while a channel button stores its number through the pointer and accepts. Any
 * other end of the dialog yields kCancelled.
 */
#include "TChannelForm.h"

#include "ProgramIcon.h"
#include "ui_TChannelForm.h"

#include <QFile>
#include <QScreen>

namespace {

constexpr int kLeftChannel = 0;
constexpr int kRightChannel = 1;

} // namespace

TChannelForm::TChannelForm(QWidget* parent) : QDialog(parent), m_pUi(std::make_unique<Ui::TChannelForm>())
{
    CreateUi();
    ConnectUi();
}

TChannelForm::~TChannelForm() = default;

void TChannelForm::CreateUi()
{
    m_pUi->setupUi(this);
    setWindowIcon(ProgramIcon());
    // A title and the close box, which cancels as Esc and the Cancel button do.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TChannelForm::ConnectUi()
{
    connect(m_pUi->LeftButton, &QPushButton::clicked, this, &TChannelForm::LeftButtonClick);
    connect(m_pUi->RightButton, &QPushButton::clicked, this, &TChannelForm::RightButtonClick);
    connect(m_pUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TChannelForm::ChooseChannel(const std::string& fileName, int& channel)
{
    // A preset other than -1 answers at once, and no dialog appears.
    if (m_nPreset != -1) {
        channel = m_nPreset;
        return;
    }
    m_pChannel = &channel;
    m_pUi->FileEdit->setText(QFile::decodeName(QByteArray::fromStdString(fileName)));
    m_pUi->LeftButton->setDefault(channel == kLeftChannel);
    m_pUi->RightButton->setDefault(channel == kRightChannel);
    if (channel == kLeftChannel)
        m_pUi->LeftButton->setFocus();
    else if (channel == kRightChannel)
        m_pUi->RightButton->setFocus();
    CentreOnScreen();
    if (exec() != QDialog::Accepted)
        channel = kCancelled;
    // The address belongs to the caller's variable, so it is dropped before the call returns.
    m_pChannel = nullptr;
}

void TChannelForm::LeftButtonClick()
{
    Choose(kLeftChannel);
}

void TChannelForm::RightButtonClick()
{
    Choose(kRightChannel);
}

void TChannelForm::Choose(int channel)
{
    if (m_pChannel)
        *m_pChannel = channel;
    // Accepting makes exec() return Accepted, which keeps ChooseChannel from overwriting the
    // stored channel with kCancelled.
    accept();
}

void TChannelForm::CentreOnScreen()
{
    // move() takes the top-left corner, hence half the size off the centre.
    if (const QScreen* where = screen())
        move(where->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
