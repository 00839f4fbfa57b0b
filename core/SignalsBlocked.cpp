/*
 * Saves the thread's previous signal mask and restores exactly that, so blocks can nest.
 */
#include "SignalsBlocked.h"

#include <pthread.h>

TSignalsBlocked::TSignalsBlocked()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &m_Previous);
}

TSignalsBlocked::~TSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
}
