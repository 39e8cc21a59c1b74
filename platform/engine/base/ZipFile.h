// ZIP archives on minizip, the one ZIP reader of the program: an archive held
// in memory (ZipFile), and the safe extraction of a file on disk into a folder.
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

// ZIP files on disk (ZipExtraction.cpp). An archive is safe when every
// entry can be written below a folder: no empty, absolute or ".." name, no
// symbolic link, no entry over 2 GB.
bool isSafeZipArchive(const std::string& archivePath);
// Writes every entry below destinationFolder (which must exist); nothing is
// written for an unsafe archive. False when the archive is unsafe or an
// entry could not be written whole.
bool extractZipArchive(const std::string& archivePath, const std::string& destinationFolder);

// Reads the current entry of an open archive into out, refusing more than
// maxBytes; false when the entry cannot be read whole.
bool readCurrentZipEntry(unzFile zip, std::vector<unsigned char>& out, size_t maxBytes);

} // namespace cc
