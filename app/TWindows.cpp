#include "TWindows.h"

TWindows::TWindows()
{
    // Loading a stereo WAV file asks the Channel-to-use dialog for the channel.
    m_pPreviousChooser = SetChannelChooser(this);
}

TWindows::~TWindows()
{
    SetChannelChooser(m_pPreviousChooser);
}

TChannelForm& TWindows::ChannelForm()
{
    if (!m_pChannelForm)
        m_pChannelForm = std::make_unique<TChannelForm>(&Form1);
    return *m_pChannelForm;
}

void TWindows::ChooseChannel(const std::string& fileName, int& channel)
{
    ChannelForm().ChooseChannel(fileName, channel);
}
