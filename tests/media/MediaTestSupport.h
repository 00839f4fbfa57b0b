#pragma once

#include "media/ChannelChooser.h"
#include "media/WaveSignal.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

// A sound whose samples a test sets directly, in the format of a conversion.
class TSettableWaveSignal : public WaveSignal {
public:
    using WaveSignal::WaveSignal;
    void SetSamples(const std::vector<short>& samples);
    void SetPlaying(bool playing) { m_bPlaying = playing; }
    short* MutableSamples() { return m_pSamples.get(); }
};

std::vector<short> SamplesOf(const WaveSignal& sound);

// Loads the file into the sound and shows its message in an error box, as the window does.
void LoadShowingMessage(WaveSignal& sound, const char* fileName);
// Saves the sound and shows its message in an error box of the application, as the window
// does; true when the file was written.
bool SaveShowingMessage(const WaveSignal& sound, const char* fileName);

// Records every message box while it lives and answers OK.
class TMessageLog {
public:
    TMessageLog();
    ~TMessageLog();
    TMessageLog(const TMessageLog&) = delete;
    TMessageLog& operator=(const TMessageLog&) = delete;

    const std::vector<MessageBoxRequest>& Boxes() const { return m_Boxes; }
    std::vector<std::string> Texts() const;

private:
    std::vector<MessageBoxRequest> m_Boxes;
    MessageBoxHandler m_Previous;
};

// A fresh directory that is removed with everything in it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path m_Path;
};

// Answers the stereo question with a fixed channel and remembers who asked.
class TAnsweringChooser : public ChannelChooser {
public:
    explicit TAnsweringChooser(int answer) : m_nAnswer(answer) {}

    void ChooseChannel(const std::string& fileName, int& channel) override;

    std::vector<std::string> m_Asked;
    std::vector<int> m_Suggested;

private:
    int m_nAnswer = 0;
};

// Pieces of WAV files, as bytes in a string.
std::string Bytes(std::initializer_list<std::uint8_t> bytes);
std::string Le16(std::uint16_t v);
std::string Le32(std::uint32_t v);
// A chunk of the body's size, with the pad byte after an odd body.
std::string Chunk(const std::string& tag, const std::string& body);
// A chunk header that claims size bytes, followed by body (which may be shorter).
std::string ChunkClaiming(const std::string& tag, std::uint32_t size, const std::string& body);
std::string FmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
std::string Riff(const std::string& chunks);
std::string Samples16(const std::vector<short>& samples);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
std::uint32_t U32At(const std::string& bytes, std::size_t at);
std::uint16_t U16At(const std::string& bytes, std::size_t at);

// Runs a shell command and returns what it printed; empty when the tool is missing.
std::string RunAndCapture(const std::string& command);
bool HaveTool(const std::string& name);

// Readable failure messages.
void PrintTo(const WaveFormat& format, std::ostream* os);
void PrintTo(const MessageBoxRequest& box, std::ostream* os);
