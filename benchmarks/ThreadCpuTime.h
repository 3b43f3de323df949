#pragma once

#include <time.h>

// CPU time of the calling thread alone, in seconds: on a machine shared with other work the
// wall-clock time includes the time the thread waited for a core.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
