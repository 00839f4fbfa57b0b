#pragma once

#include <string>

// The question which channel of a stereo file to load. The window's Channel-to-use dialog
// implements it; tests answer it directly.
class ChannelChooser {
public:
    static constexpr int kCancelled = -1;

    virtual ~ChannelChooser() = default;

    // On entry channel holds the suggested channel (0 left, 1 right), on return the chosen
    // one, or kCancelled when the user would rather load nothing. With a preset of 0 or 1 an
    // implementation answers the preset without asking.
    virtual void ChooseChannel(const std::string& fileName, int& channel) = 0;

    // -1: ask every time; 0 or 1: answer with this channel without asking.
    int GetPreset() const { return m_nPreset; }
    void SetPreset(int preset) { m_nPreset = preset; }

protected:
    int m_nPreset = -1;
};

// The chooser that loading a stereo file asks; none (the default) means the left channel.
// Returns the chooser it replaces; the caller keeps ownership of both.
ChannelChooser* SetChannelChooser(ChannelChooser* chooser);
ChannelChooser* GetChannelChooser();
