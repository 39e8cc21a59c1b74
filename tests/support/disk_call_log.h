// A record of the calls that make a folder's changes durable, in order: while
// a DiskCallLog lives, every fsync, fdatasync and syncfs of a file or folder
// under its folder, and every rename there, is written down as the test
// program takes over the C library's calls (disk_calls.cpp), whichever
// thread makes it. Cost: a lock and a string per recorded call; nothing
// while no log lives.
#pragma once

#include <string>
#include <vector>

class DiskCallLog {
public:
    explicit DiskCallLog(std::string folder);
    ~DiskCallLog();
    DiskCallLog(const DiskCallLog&) = delete;
    DiskCallLog& operator=(const DiskCallLog&) = delete;

    // "fsync PATH", "fdatasync PATH", "syncfs PATH" or "rename FROM -> TO",
    // the paths absolute (a descriptor's as the kernel names it).
    std::vector<std::string> calls() const;
};

// A log lives: the calls are worth naming.
bool diskCallLogLive();
// Writes a call down when a live log's folder holds `path` (disk_calls.cpp).
void recordDiskCall(const char* what, const std::string& path, const std::string& to = std::string());
