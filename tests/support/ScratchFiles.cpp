/*
 * Gives tests helpers that change something outside themselves and put it back in their
 * destructors: a folder on disk, the process's file size limit with its signal handler, and the
 * message box handler. Objects of one kind that overlap must end in reverse order, since each
 * restores what it found. Two free functions read and write whole files as raw bytes.
 */
#include "ScratchFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

TScratchFolder::TScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonopix-scratch-XXXXXX").string();
    // mkdtemp writes the real name over the six X's, so it needs a writable buffer, and pattern is
    // the folder's path afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_Path = pattern;
}

TScratchFolder::~TScratchFolder()
{
    // The overload with an error code does not report a failed removal by throwing, which in a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

std::vector<std::string> TScratchFolder::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

TFileSizeLimit::TFileSizeLimit(rlim_t limitBytes)
{
    // Ignored before the limit drops: the signal's default action would end the process where a
    // failed write is wanted.
    m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_Old);
    rlimit limit = m_Old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again.
    limit.rlim_cur = limitBytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_Old);
    std::signal(SIGXFSZ, m_OldHandler);
}

TMessageTexts::TMessageTexts()
{
    m_Previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        m_Texts.push_back(request.Text);
        return AnswerOk;
    });
}

TMessageTexts::~TMessageTexts()
{
    SetMessageBoxHandler(std::move(m_Previous));
}
