#include "BusyMachine.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

BusyMachine::BusyMachine()
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long core = 0; core < cores; ++core) {
        const pid_t child = fork();
        if (child == 0) {
            // Spins until it is killed; nothing of the benchmark's runs in the child.
            volatile unsigned long turns = 0;
            for (;;)
                turns = turns + 1;
        }
        if (child > 0)
            m_Children.push_back(child);
    }
    // The scheduler spreads them over the cores before the first measurement.
    usleep(200000);
}

BusyMachine::~BusyMachine()
{
    for (pid_t child : m_Children)
        kill(child, SIGKILL);
    for (pid_t child : m_Children)
        waitpid(child, nullptr, 0);
}
