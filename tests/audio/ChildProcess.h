#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program run by a test with the test's environment, its stdout and stderr kept in files.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputDirectory);
    // The same with an environment of its own: NAME=value entries.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputDirectory,
                 const std::vector<std::string>& environment);
    // Kills the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Interrupt() const;
    void Signal(int number) const;
    // Whether the program still runs, without waiting for it.
    bool Running();
    // The exit status, or -1 when the program did not exit normally.
    int Wait();
    std::string Stdout() const;
    std::string Stderr() const;
    const std::string& StdoutPath() const { return m_StdoutPath; }
    // The processor time the program used in all, known once Wait has returned.
    double CpuSeconds() const { return m_CpuSeconds; }

private:
    void Start(const std::string& program, const std::vector<std::string>& arguments, char* const* environment);

    pid_t m_Pid = -1;
    int m_nStatus = -1;
    double m_CpuSeconds = 0;
    std::string m_StdoutPath;
    std::string m_StderrPath;
};
