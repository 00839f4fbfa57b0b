#pragma once

#include "platform/MessageBox.h"

#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    // The names of the folder's entries, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path m_Path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Makes every write past limitBytes fail with EFBIG while it lives, as a full disk would.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limitBytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit m_Old{};
    void (*m_OldHandler)(int) = nullptr;
};

// Records the text of every message box while it lives and answers OK.
class TMessageTexts {
public:
    TMessageTexts();
    ~TMessageTexts();
    TMessageTexts(const TMessageTexts&) = delete;
    TMessageTexts& operator=(const TMessageTexts&) = delete;

    const std::vector<std::string>& Texts() const { return m_Texts; }

private:
    std::vector<std::string> m_Texts;
    MessageBoxHandler m_Previous;
};
