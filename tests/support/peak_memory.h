// Growth of the process's resident-set peak from a point on, as the player
// pays it: the kernel's high-water mark is reset at construction
// (/proc/self/clear_refs) and read back from /proc/self/status.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class PeakGrowth {
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        _start = read("VmRSS:");
    }
    // Bytes the peak grew since construction.
    int64_t bytes() const { return read("VmHWM:") - _start; }

private:
    static int64_t read(const std::string& key)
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
    int64_t _start = 0;
};
