#include "TWindows.h"

TWindows::TWindows()
{
    Form1.UseDialogs(ColPropForm, HelpForm);
    // Loading a stereo WAV file asks this dialog for the channel.
    m_pPreviousChooser = SetChannelChooser(&ChannelForm);
}

TWindows::~TWindows()
{
    SetChannelChooser(m_pPreviousChooser);
}
