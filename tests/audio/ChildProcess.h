#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program run by a test with the test's environment, its stdout and stderr kept in files.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputDirectory);
    // Kills the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Interrupt() const;
    // The exit status, or -1 when the program did not exit normally.
    int Wait();
    std::string Stdout() const;
    std::string Stderr() const;

private:
    pid_t m_Pid = -1;
    std::string m_StdoutPath;
    std::string m_StderrPath;
};
