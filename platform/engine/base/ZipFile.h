// ZIP archives on minizip: an archive held in memory (ZipFile) and the
// memory-reading functions that open one. The one ZIP reader of the program:
// FileUtils::decompressZip opens files with the same library.
#pragma once

#include <string>
#include <vector>

typedef void* unzFile;

namespace cc {

class ZipFile {
public:
    // A copy of the archive; null when it is no readable ZIP archive.
    static ZipFile* createWithBuffer(const void* buffer, long size);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Entry names in archive order; empty after the last one.
    std::string getFirstFilename();
    std::string getNextFilename();
    // The entry's bytes (malloc'd, the caller frees) or null; *size receives
    // their count (0 when null).
    unsigned char* getFileData(const std::string& name, long* size);

private:
    ZipFile() = default;

public:
    // The archive's copy and the read position minizip works on.
    struct Memory {
        std::vector<unsigned char> bytes;
        size_t position = 0;
    };

private:
    Memory _memory;
    unzFile _zip = nullptr;
    std::vector<std::string> _names;
    size_t _next = 0;
};

// Reads the current entry of an open archive into out, refusing more than
// maxBytes; false when the entry cannot be read whole.
bool readCurrentZipEntry(unzFile zip, std::vector<unsigned char>& out, size_t maxBytes);

} // namespace cc
