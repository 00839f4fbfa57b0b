/*
 * Times how long a program takes from its start until its window is mapped, beside a bare window
 * program started right after it. RunStartup asks SecondsToMap for each time, which spawns the
 * program on a private X server and waits there for the map event. That one ScreenServer is shared
 * by all starts, so its event queue has to be emptied before each of them. The pair of times ends
 * up in the counters floor_ms, ratio and target_ratio.
 */
#include "WindowBench.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this array, which ends with a null pointer.
extern char** environ;

namespace {

constexpr int kRepetitions = 15;
// Applies to each start separately. RunStartup's error text repeats it as 10 s, so change both
// together.
constexpr int kMapTimeoutMs = 10000;
// The window is to be mapped within this many times the bare window's time.
constexpr double kTargetRatio = 1.5;

using Clock = std::chrono::steady_clock;

// Returns the child's process id, or 0 when it could not be started. arguments[0] must be a path,
// as PATH is not searched. The pointer arrays refer to the callers' strings without copying them,
// which is enough because they are needed only during the call.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, argv[0], actions, nullptr, argv.data(), envp.data()) == 0 ? child : 0;
}

// The environment of this process with DISPLAY set and the platform left to the display.
std::vector<std::string> EnvironmentFor(const std::string& display)
{
    // Old entries are dropped before the new ones are added, since with two DISPLAY entries the
    // child might read the wrong one. rfind with position 0 is a test for a prefix.
    // WAYLAND_DISPLAY goes as well, and xcb is forced, so the window can't open on the user's own
    // desktop.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            text.rfind("WAYLAND_DISPLAY=", 0) != 0)
            environment.push_back(text);
    }
    environment.push_back("DISPLAY=" + display);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    return environment;
}

// An X server of the benchmark's own, which reports each window mapped on its screen.
class ScreenServer {
public:
    // m_bOk is set only as the last step. Each early return leaves it false, and the destructor
    // still releases whatever had been made by then.
    ScreenServer()
    {
        int displayFds[2];
        if (pipe(displayFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, displayFds[0]);
        // With -displayfd the server picks a free display number itself and writes it to the pipe,
        // followed by a newline.
        m_Server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(displayFds[1]), "-nolisten", "tcp", "-screen",
                          "0", "1280x1024x24"},
                         {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        // Must come before the reading: while this process holds the write end open, read would
        // never report the end of the pipe, and a server that failed to start would block the loop
        // for good.
        close(displayFds[1]);
        std::string number;
        char c = 0;
        // Blocks until the server has written its number; "99" and a newline give the display
        // ":99".
        while (read(displayFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(displayFds[0]);
        if (m_Server == 0 || number.empty())
            return;
        m_Display = ":" + number;
        m_pConnection = xcb_connect(m_Display.c_str(), nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // the object still needs its disconnect.
        if (xcb_connection_has_error(m_pConnection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data;
        // Selected on the root window, this mask reports the mapping of its direct children, the
        // top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_pConnection, screen->root, XCB_CW_EVENT_MASK, &mask);
        // Requests wait in a buffer of the library; unsent, this one would bring no events.
        xcb_flush(m_pConnection);
        m_bOk = true;
    }

    ~ScreenServer()
    {
        if (m_pConnection)
            xcb_disconnect(m_pConnection);
        // The check matters beyond a failed start: kill with process id 0 would signal this
        // benchmark's own process group. Waiting afterwards leaves no zombie.
        if (m_Server != 0) {
            kill(m_Server, SIGTERM);
            waitpid(m_Server, nullptr, 0);
        }
    }

    bool Ok() const { return m_bOk; }
    const std::string& Display() const { return m_Display; }

    // Drops the events of earlier runs.
    void Forget()
    {
        // A map event left from the previous program would end the next wait at once, with a time
        // near zero. The caller owns each event and frees it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_pConnection))
            std::free(event);
    }

    // Waits for a top-level window to be mapped; false after the timeout.
    bool WaitForMap()
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kMapTimeoutMs);
        pollfd fd{xcb_get_file_descriptor(m_pConnection), POLLIN, 0};
        while (Clock::now() < end) {
            // The queue is emptied before poll, because events already read from the socket into
            // it would not wake poll.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_pConnection)) {
                // The mask removes the bit that marks events sent by another client. Windows with
                // override_redirect, such as menus and tooltips, don't count as the program's
                // window.
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return true;
            }
            // An arriving event ends this wait at once, so times are not rounded to 50 ms; the
            // limit only lets the loop look at the deadline.
            poll(&fd, 1, 50);
        }
        return false;
    }

private:
    pid_t m_Server = 0;
    std::string m_Display;
    xcb_connection_t* m_pConnection = nullptr;
    bool m_bOk = false;
};

ScreenServer& Server()
{
    // Started on first use, kept for all repetitions and stopped by its destructor at normal exit.
    static ScreenServer server;
    return server;
}

// Seconds from the start of the program until its window is mapped; nothing when it was not.
std::optional<double> SecondsToMap(const std::string& program)
{
    // Needs Server().Ok(), as the connection is used without a check.
    ScreenServer& server = Server();
    server.Forget();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Taken before the spawn, so creating the process is part of the time.
    const Clock::time_point start = Clock::now();
    const pid_t child = Spawn({program}, EnvironmentFor(server.Display()), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (child == 0)
        return std::nullopt;
    // Only the screen is watched, so a program that exits without a window still takes the whole
    // timeout.
    const bool mapped = server.WaitForMap();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The time is already taken, so the program need not close in an orderly way. Waiting for its
    // end keeps it from competing with the next start.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (!mapped)
        return std::nullopt;
    return seconds;
}

// The window's start-up and the bare window's right after it, in pairs.
void RunStartup(benchmark::State& state)
{
    if (!Server().Ok()) {
        state.SkipWithError("no X server (is xvfb installed?)");
        return;
    }
    // The first start of each fills the caches of the fonts and the libraries.
    SecondsToMap(SONOPIX_WINDOW_PROGRAM);
    // The results of both warm-up starts are dropped; a program that can't show its window is
    // reported in the loop below.
    SecondsToMap(SONOPIX_BARE_WINDOW_PROGRAM);
    for (auto _ : state) {
        const std::optional<double> window = SecondsToMap(SONOPIX_WINDOW_PROGRAM);
        const std::optional<double> bare = SecondsToMap(SONOPIX_BARE_WINDOW_PROGRAM);
        if (!window || !bare) {
            state.SkipWithError("a window was not mapped within 10 s");
            return;
        }
        state.SetIterationTime(*window);
        // With 0.300 s for the window and 0.250 s for the bare one, the floor is 250 ms and the
        // ratio 1.2, within the target of 1.5. The same time goes in twice: floor_ms is the total
        // and bare_window_ms its only named part in the summary.
        state.counters["floor_ms"] = *bare * 1e3;
        state.counters["bare_window_ms"] = *bare * 1e3;
        state.counters["ratio"] = *window / *bare;
        state.counters["target_ratio"] = kTargetRatio;
    }
}

} // namespace

void RegisterStartupBenchmarks()
{
    // The "/production" ending is what makes PairSummary pick the run up. Each repetition calls
    // RunStartup anew, warm-up included: four starts each, 60 in all.
    benchmark::RegisterBenchmark("window start-up to mapped/production", RunStartup)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}
