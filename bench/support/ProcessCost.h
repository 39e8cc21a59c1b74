// What the process pays, as the benchmarks report it: the calling thread's
// CPU time (the main thread's, where the game runs; time spent waiting for
// other threads is not counted), and resident memory.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The named line of /proc/self/status ("VmRSS", "VmHWM") in MB; 0 when absent.
inline double statusMegabytes(const char* name)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    double kb = 0;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            kb = std::strtod(line + length + 1, nullptr);
            break;
        }
    std::fclose(file);
    return kb / 1024;
}

inline double residentMegabytes() { return statusMegabytes("VmRSS"); }

// Wall and main-thread CPU seconds of what `run` does.
struct Cost {
    double wall = 0, cpu = 0;
    Cost& operator+=(const Cost& o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

template <class Fn>
Cost measure(Fn&& run)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds();
    run();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadCpuSeconds() - cpu};
}

} // namespace bench
