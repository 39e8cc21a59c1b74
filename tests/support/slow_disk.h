// A disk whose directory changes are slow, as a loaded machine's journal
// makes them: while a SlowDisk lives, every rename, removal and mkdir of a
// path under its folder waits `delay` on the calling thread first. The
// calls are the C library's, taken over by this test program
// (slow_disk.cpp), so the engine's own calls wait too.
#pragma once

#include <chrono>
#include <string>

class SlowDisk {
public:
    SlowDisk(std::string folder, std::chrono::milliseconds delay);
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;
};
