/*
 * Measures a program's time and peak memory through an intermediate process. RunMeasured starts
 * this same executable with kMeasureOption and a pipe as its standard output; in that helper
 * MeasureProgram starts the real program, waits for it and prints one line of figures, which
 * RunMeasured reads back. The printf format of one and the fscanf format of the other must
 * therefore change together.
 */
#include "ProgramRun.h"

#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers borrow the strings' own memory, so the arguments must outlive the vector. The
// closing null is how posix_spawn finds the end.
std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts the program with its standard output going to outputFd and its errors discarded;
// 0 when it could not be started.
pid_t Start(const std::vector<std::string>& arguments, int outputFd)
{
    std::vector<char*> argv = ArgumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : 0;
}

} // namespace

// The helper's status tells only whether a report was printed; the program's own failure travels
// as the third number, -1 when a signal ended it.
int MeasureProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return 2;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Start(arguments, -1);
    if (child == 0)
        return 1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return 1;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The helper has this one child, so the children's largest resident set is the program's.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%.6f %ld %d\n", elapsed.count(), usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

ProgramRun RunMeasured(const std::vector<std::string>& arguments)
{
    ProgramRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    std::vector<std::string> helper = {"/proc/self/exe", kMeasureOption};
    helper.insert(helper.end(), arguments.begin(), arguments.end());
    const pid_t child = Start(helper, pipeFds[1]);
    // The parent's copy of the write end must be closed, or the read below would wait forever when
    // the helper ends without a report.
    close(pipeFds[1]);
    FILE* report = fdopen(pipeFds[0], "r");
    double seconds = 0.0;
    long peakKiB = 0;
    int exitStatus = -1;
    const bool read = report && std::fscanf(report, "%lf %ld %d", &seconds, &peakKiB, &exitStatus) == 3;
    if (report)
        std::fclose(report);
    else
        close(pipeFds[0]);
    int status = 0;
    // Collects the ended helper so that no zombie stays behind. A child of 0 was never started,
    // and waitpid(0) would wait for other children.
    if (child != 0)
        waitpid(child, &status, 0);
    // A missing or incomplete report counts as failure, as does a non-zero exit.
    run.Ok = read && exitStatus == 0;
    run.Seconds = seconds;
    run.PeakMiB = static_cast<double>(peakKiB) / 1024.0; // ru_maxrss is in KiB
    return run;
}
