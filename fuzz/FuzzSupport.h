#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one file a fuzzer process hands to a reader that takes a path: made once in the system's
// temporary directory with the given name ending (".wav", ".bmp"), rewritten with every input,
// removed when the process ends.
class TFuzzFile {
public:
    explicit TFuzzFile(const char* suffix);
    ~TFuzzFile();
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    // Replaces the file's contents; aborts when they cannot be written, since every later
    // result would then be about the wrong bytes.
    void Write(const std::uint8_t* data, std::size_t size);
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Reports a broken expectation about a reader's result and aborts, so that libFuzzer keeps the
// input as a crash.
[[noreturn]] void FuzzFailure(const std::string& what);
