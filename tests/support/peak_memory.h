// Growth of the process's resident-set peak from a point on, as the player
// pays it: the kernel's high-water mark is reset at construction
// (/proc/self/clear_refs) and read back from /proc/self/status.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEAK_MEMORY_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PEAK_MEMORY_ADDRESS_SANITIZER 1
#endif

// The sanitizer build keeps freed blocks aside (its quarantine, 256 MiB by
// default) before it reuses them: the peak may grow by that much more.
#ifdef PEAK_MEMORY_ADDRESS_SANITIZER
constexpr int64_t kQuarantineBytes = int64_t(256) << 20;
#else
constexpr int64_t kQuarantineBytes = 0;
#endif

// A size line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes.
inline int64_t processStatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            int64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    return 0;
}

// The process's resident memory now.
inline int64_t residentBytes() { return processStatusBytes("VmRSS:"); }
inline double residentMiB() { return static_cast<double>(residentBytes()) / (1 << 20); }
// The process's anonymous resident memory (heap, driver buffers), which the
// kernel never drops on its own: mapped library pages it may drop under
// memory pressure are not in it.
inline int64_t anonymousResidentBytes() { return processStatusBytes("RssAnon:"); }

class PeakGrowth {
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        _start = residentBytes();
    }
    // Bytes the peak grew since construction.
    int64_t bytes() const { return processStatusBytes("VmHWM:") - _start; }

private:
    int64_t _start = 0;
};
