/*
 * Blocks three ending signals and counts Ctrl-C through a flag shared by handler and guard, so a
 * write can finish first.
 */
#include "SignalDeferral.h"

#include "ExitCodes.h"
#include "InterruptGuard.h"
#include "core/AtomicFile.h"

#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_bInterruptHeldBack = 0;

void OnInterrupt(int)
{
    if (g_bInterruptHeldBack || InterruptGuard::WasInterrupted()) {
        // _exit runs no destructors, so the temporary file must be removed here.
        AtomicFile::RemovePendingTemporary();
        ::_exit(kExitStopped);
    }
    g_bInterruptHeldBack = 1;
}

} // namespace

SignalDeferral::SignalDeferral()
{
    g_bInterruptHeldBack = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_PreviousInterrupt);
    sigset_t deferred;
    sigemptyset(&deferred);
    sigaddset(&deferred, SIGHUP);
    sigaddset(&deferred, SIGTERM);
    sigaddset(&deferred, SIGQUIT);
    sigprocmask(SIG_BLOCK, &deferred, &m_Previous);
}

SignalDeferral::~SignalDeferral()
{
    sigaction(SIGINT, &m_PreviousInterrupt, nullptr);
    // Blocked signals that arrived meanwhile can take effect here.
    sigprocmask(SIG_SETMASK, &m_Previous, nullptr);
    if (g_bInterruptHeldBack) {
        g_bInterruptHeldBack = 0;
        // Raised only after the earlier action is back, so that action receives it.
        std::raise(SIGINT);
    }
}
