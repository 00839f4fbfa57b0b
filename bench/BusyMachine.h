#pragma once

#include <sys/types.h>
#include <vector>

// Another job on every core while it lives: one process per online core that only spins, at the
// same priority as the benchmark, so that whole jobs and their floors are measured at load.
class BusyMachine {
public:
    BusyMachine();
    ~BusyMachine();
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

    int Jobs() const { return static_cast<int>(m_Children.size()); }

private:
    std::vector<pid_t> m_Children;
};
