#pragma once

// How many threads the busy work of a job (census, column sums, mixing, scaling) may use: the
// cores the process may run on (its CPU affinity), or the number in the environment variable
// SONOPIX_THREADS (1 to 256) when it holds one, so that tests and shared machines can choose. Read afresh at each call (once
// per job), so a test can change it between jobs; the result never depends on it.
int WorkerThreads();
