/*
 * Supplies the media tests with scratch directories, a recorder for message boxes, a scripted
 * channel chooser and builders for WAV bytes. The builders nest: Le16 and Le32 make the fields,
 * Chunk and FmtBody the pieces, and Riff wraps them into a file that WriteBytes stores. The load
 * and save helpers turn a returned message into a box, which a living TMessageLog records.
 * TMessageLog and TTempDir undo in their destructors what their constructors did.
 */
#include "MediaTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

// SetLength comes first, because the copy writes straight into the buffer and needs room for the
// samples.
void TSettableWaveSignal::SetSamples(const std::vector<short>& samples)
{
    SetLength(static_cast<int>(samples.size()));
    std::copy(samples.begin(), samples.end(), m_pSamples.get());
    m_Format = MonoPcm16Format(44100);
}

// A message that is present but empty shows no box, so a load can decline in silence.
void LoadShowingMessage(WaveSignal& sound, const char* fileName)
{
    if (const std::optional<std::string> message = sound.LoadFile(fileName); message && !message->empty())
        ShowErrorBox(*message);
}

// Unlike loading, a present message counts as failure and shows a box even when it is empty.
bool SaveShowingMessage(const WaveSignal& sound, const char* fileName)
{
    const std::optional<std::string> message = sound.SaveFile(fileName);
    if (message)
        ShowErrorBox(*message, MessageBoxOwner::Application);
    return !message;
}

std::vector<short> SamplesOf(const WaveSignal& sound)
{
    return {sound.Samples(), sound.Samples() + sound.SampleCount()};
}

TMessageLog::TMessageLog()
{
    // The handler holds this object's address, so the log must stay where it was built. The
    // replaced handler is kept, which lets logs nest as long as they end in reverse order.
    m_Previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        m_Boxes.push_back(r);
        return AnswerOk;
    });
}

TMessageLog::~TMessageLog()
{
    SetMessageBoxHandler(std::move(m_Previous));
}

std::vector<std::string> TMessageLog::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& box : m_Boxes)
        texts.push_back(box.Text);
    return texts;
}

TTempDir::TTempDir()
{
    // mkdtemp overwrites the six X characters in place, so the string must be writable and m_Path
    // is set only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonopix-media-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    m_Path = pattern;
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(m_Path, ignored);
}

std::vector<std::string> TTempDir::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Path))
        names.push_back(entry.path().filename().string());
    return names;
}

void TAnsweringChooser::ChooseChannel(const std::string& fileName, int& channel)
{
    // A preset other than -1 answers at once and leaves no trace in m_Asked or m_Suggested.
    if (m_nPreset != -1) {
        channel = m_nPreset;
        return;
    }
    m_Asked.push_back(fileName);
    // Recorded before the answer overwrites it, since channel carries the suggestion in and the
    // choice out.
    m_Suggested.push_back(channel);
    channel = m_nAnswer;
}

std::string Bytes(std::initializer_list<std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Low byte first: 0x1234 becomes 34 12.
std::string Le16(std::uint16_t v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// Adds no pad byte and does not compare size with the body, so a test can make a chunk lie about
// its length.
std::string ChunkClaiming(const std::string& tag, std::uint32_t size, const std::string& body)
{
    return tag + Le32(size) + body;
}

std::string Chunk(const std::string& tag, const std::string& body)
{
    // The pad byte is not counted in the size: the body "odd" claims 3 bytes and takes 12 with its
    // header and pad.
    const std::string pad = body.size() % 2 ? std::string(1, '\0') : std::string();
    return ChunkClaiming(tag, static_cast<std::uint32_t>(body.size()), body) + pad;
}

std::string FmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    // Whole bytes only: 2 channels of 16 bits give 4, while 4 bits give 0.
    const auto blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    return Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits);
}

std::string Riff(const std::string& chunks)
{
    // The RIFF size covers the WAVE tag and the chunks but not the eight bytes before them, hence
    // the 4.
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string Samples16(const std::vector<short>& samples)
{
    std::string bytes;
    for (short s : samples)
        bytes += Le16(static_cast<std::uint16_t>(s));
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint16_t U16At(const std::string& bytes, std::size_t at)
{
    // The unsigned casts keep bytes from 0x80 up from being sign-extended into the other half;
    // at() throws when the bytes end too early.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at))
                                      | (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    return U16At(bytes, at) | (static_cast<std::uint32_t>(U16At(bytes, at + 2)) << 16);
}

std::string RunAndCapture(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        // Appends by count, so zero bytes in raw sample output survive.
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return output;
}

bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void PrintTo(const WaveFormat& f, std::ostream* os)
{
    *os << "{tag " << f.FormatTag << ", " << f.Channels << " ch, " << f.SamplesPerSec << " Hz, " << f.AvgBytesPerSec
        << " B/s, align " << f.BlockAlign << ", " << f.BitsPerSample << " bits, extra " << f.ExtraSize << "}";
}

void PrintTo(const MessageBoxRequest& box, std::ostream* os)
{
    *os << "\"" << box.Caption << "\": \"" << box.Text << "\"";
}
