#pragma once

#include <optional>
#include <string_view>

// How many threads the busy work of a job (census, column sums, mixing, scaling) may use: the
// cores the process may run on (its CPU affinity) that other work leaves free just now (the
// tasks the system is running, from /proc/loadavg), at least one; or the number in the
// environment variable SONOPIX_THREADS (1 to 256) when it holds one, so that tests and shared
// machines can choose. Read afresh at each call (once per job), so a test can change it between
// jobs; the result never depends on it.
int WorkerThreads();

// The rule WorkerThreads follows: of allowedCores that the process may run on, on a machine of
// onlineCores, those that othersRunning tasks of other work leave free, at least one and never
// more than allowedCores. A thread that shares its core with other work is held up by it, and
// the parts of a job wait for their slowest thread, so on a busy machine fewer threads finish
// sooner.
int ThreadsForLoad(int allowedCores, int onlineCores, int othersRunning);

// The tasks running or ready to run in the text of /proc/loadavg ("0.52 0.61 0.70 3/812 4242":
// 3); nothing when the text is not of that form.
std::optional<int> RunningTasks(std::string_view loadText);
