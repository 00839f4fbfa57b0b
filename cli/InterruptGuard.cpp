#include "InterruptGuard.h"

namespace {

volatile std::sig_atomic_t g_bStopRequested = 0;

void RequestStop(int)
{
    g_bStopRequested = 1;
}

} // namespace

InterruptGuard::InterruptGuard()
{
    g_bStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next Ctrl-C meets the default action and ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &m_Previous);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &m_Previous, nullptr);
}

bool InterruptGuard::StopRequested() const
{
    return g_bStopRequested != 0;
}

bool InterruptGuard::WasInterrupted()
{
    return g_bStopRequested != 0;
}
