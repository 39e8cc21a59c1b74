// Reading a ZIP archive held in memory (stored and deflated entries).
// Stand-in of the engine's ZIP utilities: only what the script loader uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cc {

class ZipFile {
public:
    // A copy of the archive; null when it is no readable ZIP archive.
    static ZipFile* createWithBuffer(const void* buffer, long size);

    // Entry names in archive order; empty after the last one.
    std::string getFirstFilename();
    std::string getNextFilename();
    // The entry's bytes (malloc'd, the caller frees) or null.
    unsigned char* getFileData(const std::string& name, long* size);

private:
    struct Entry {
        uint16_t method;
        uint32_t compressedSize;
        uint32_t size;
        uint32_t localHeader;
    };
    ZipFile() = default;
    bool readDirectory();

    std::vector<unsigned char> _data;
    std::vector<std::string> _names;
    std::map<std::string, Entry> _entries;
    size_t _next = 0;
};

} // namespace cc
