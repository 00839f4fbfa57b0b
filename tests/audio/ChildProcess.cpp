/*
 * Starts a program with posix_spawnp, reading stdin from /dev/null and writing stdout and stderr
 * to two files in the output directory, and follows it by its process id. Both constructors end in
 * Start, which sets m_Pid. Wait or Running later reaps the child: whichever does so first stores
 * its status and processor time and sets m_Pid back to -1. A positive m_Pid therefore means a
 * child not yet reaped, which the signalling methods and the destructor check before they act.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace {

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& outputDirectory)
    : m_StdoutPath(outputDirectory + "/stdout.txt"), m_StderrPath(outputDirectory + "/stderr.txt")
{
    Start(program, arguments, environ);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& outputDirectory, const std::vector<std::string>& environment)
    : m_StdoutPath(outputDirectory + "/stdout.txt"), m_StderrPath(outputDirectory + "/stderr.txt")
{
    std::vector<char*> entries;
    for (const std::string& entry : environment)
        entries.push_back(const_cast<char*>(entry.c_str()));
    // The null marks the end of the list. The entries point into the caller's strings, which must
    // stay unchanged until the spawn.
    entries.push_back(nullptr);
    Start(program, arguments, entries.data());
}

void ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, char* const* environment)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, m_StdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, m_StderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A name without a slash, such as "convert", is looked up in PATH; a name with one is taken as
    // a path.
    const int error = posix_spawnp(&m_Pid, program.c_str(), &files, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess()
{
    if (m_Pid > 0) {
        // SIGKILL cannot be caught or ignored, so the Wait below comes to an end and leaves no
        // zombie.
        kill(m_Pid, SIGKILL);
        Wait();
    }
}

void ChildProcess::Interrupt() const
{
    if (m_Pid > 0)
        kill(m_Pid, SIGINT);
}

void ChildProcess::Signal(int number) const
{
    if (m_Pid > 0)
        kill(m_Pid, number);
}

int ChildProcess::Wait()
{
    int status = 0;
    rusage usage{};
    if (m_Pid > 0 && wait4(m_Pid, &status, 0, &usage) == m_Pid) {
        m_Pid = -1;
        m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_CpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    // With the child already reaped, by an earlier Wait or by Running, this is the stored status.
    return m_nStatus;
}

bool ChildProcess::Running()
{
    int status = 0;
    rusage usage{};
    if (m_Pid <= 0)
        return false;
    // With WNOHANG, wait4 returns 0 while the child runs and its id once it has ended.
    if (wait4(m_Pid, &status, WNOHANG, &usage) != m_Pid)
        return true;
    m_Pid = -1;
    m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_CpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return false;
}

std::string ChildProcess::Stdout() const
{
    return ReadText(m_StdoutPath);
}

std::string ChildProcess::Stderr() const
{
    return ReadText(m_StderrPath);
}
