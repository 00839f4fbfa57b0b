/*
 * Blocks four ending signals for the object's lifetime; one that arrives meanwhile stays pending
 * until the destructor restores the mask.
 */
#include "SignalDeferral.h"

SignalDeferral::SignalDeferral()
{
    sigset_t deferred;
    sigemptyset(&deferred);
    sigaddset(&deferred, SIGINT);
    sigaddset(&deferred, SIGHUP);
    sigaddset(&deferred, SIGTERM);
    sigaddset(&deferred, SIGQUIT);
    sigprocmask(SIG_BLOCK, &deferred, &m_Previous);
}

SignalDeferral::~SignalDeferral()
{
    // Restoring the saved mask, instead of unblocking the four, lets deferrals nest.
    sigprocmask(SIG_SETMASK, &m_Previous, nullptr);
}
