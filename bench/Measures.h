#pragma once

#include <cstddef>
#include <ctime>
#include <fstream>

// What the benchmarks read from the system: CPU time and the resident set.
namespace measures
{
inline double seconds_of (clockid_t clock)
{
    timespec now{};
    clock_gettime (clock, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

// CPU time of the calling thread.
inline double thread_cpu_seconds() { return seconds_of (CLOCK_THREAD_CPUTIME_ID); }

// CPU time of the whole process, worker threads included.
inline double cpu_seconds() { return seconds_of (CLOCK_PROCESS_CPUTIME_ID); }

// The process's resident set, from /proc/self/statm.
inline std::size_t resident_bytes()
{
    std::ifstream statm ("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}
} // namespace measures
