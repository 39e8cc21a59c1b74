// ZIP archives on minizip, the one ZIP reader of the program: an archive held
// in memory (ZipFile), and the safe extraction of a file on disk into a folder.
#pragma once

#include <atomic>
#include <cstdint>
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
// entry name is safe below a folder (SafePath, "\" separating like "/"), no
// entry is a symbolic link and the archive keeps within its caps.
struct ZipCaps {
    uint64_t maxEntries = UINT64_MAX;
    uint64_t maxEntryBytes = uint64_t(1) << 31;
    uint64_t maxTotalBytes = UINT64_MAX; // unpacked bytes of all entries
};
struct ZipListedEntry {
    std::string name; // "/" separated, no trailing "/"
    bool folder;
    uint64_t bytes = 0; // declared unpacked size
};
using ZipListing = std::vector<ZipListedEntry>;

// The archive's entries in archive order; false (listing emptied) when the
// archive is unreadable or unsafe.
bool listZipArchive(const std::string& archivePath, const ZipCaps& caps, ZipListing& listing);
// Writes every entry below destinationFolder (which must exist); nothing is
// written for an unsafe archive. Each entry is inflated into its file
// through one buffer of kZipWriteChunk bytes, never past its declared size.
// False when the archive is unsafe, an entry could not be written whole or
// stop was set on the way (checked between pieces). listing, when given,
// receives the entries.
constexpr size_t kZipWriteChunk = size_t(256) << 10;
bool extractZipArchive(const std::string& archivePath, const std::string& destinationFolder,
                       const ZipCaps& caps = ZipCaps(), ZipListing* listing = nullptr,
                       const std::atomic<bool>* stop = nullptr);
// The same for an archive already listed with these caps: its entries must
// still be the listed ones.
bool extractListedZipArchive(const std::string& archivePath, const std::string& destinationFolder,
                             const ZipCaps& caps, const ZipListing& listing,
                             const std::atomic<bool>* stop = nullptr);

// Opens the current entry of an open archive for reading when its declared
// size is at most maxBytes and one its stored bytes can hold (stored or
// deflated entries only); size receives the declared size.
bool openCurrentZipEntry(unzFile zip, uint64_t maxBytes, uint64_t& size);
// Reads the current entry of an open archive into out, refusing more than
// maxBytes; false when the entry cannot be read whole, its data ends before
// its declared size or its checksum differs.
bool readCurrentZipEntry(unzFile zip, std::vector<unsigned char>& out, size_t maxBytes);

} // namespace cc
