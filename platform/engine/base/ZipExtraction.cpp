// Extraction of ZIP files on disk (minizip). Every entry is checked before
// anything is written: an unsafe name (SafePath), an entry stored as a
// symbolic link or an archive beyond its caps refuses the whole archive.
// Files and folders are then made below the destination one component at a
// time, never following a symbolic link, each file inflated through one
// buffer.
#include "base/ZipFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SafePath.h"

namespace cc {

namespace {

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipPtr = std::unique_ptr<void, ZipCloser>;

bool isLinkEntry(const unz_file_info64& info)
{
    const unsigned hostSystem = static_cast<unsigned>(info.version >> 8);
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return hostSystem == 3 /* unix */ && (mode & S_IFMT) == S_IFLNK;
}

// The current entry's name as listed, or false when it is unsafe.
bool readEntryName(unzFile zip, unz_file_info64& info, ZipListedEntry& entry)
{
    char name[4096];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name)
        return false;
    std::string text(name, info.size_filename);
    entry.folder = !text.empty() && (text.back() == '/' || text.back() == '\\');
    if (entry.folder)
        text.pop_back();
    if (!SafePath::isSafe(text, SafePath::kBackslashSeparates) || isLinkEntry(info))
        return false;
    entry.name.clear();
    for (const std::string& part : SafePath::components(text, SafePath::kBackslashSeparates))
        entry.name += (entry.name.empty() ? "" : "/") + part;
    return true;
}

bool listEntries(unzFile zip, const ZipCaps& caps, ZipListing& listing)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK || global.number_entry > caps.maxEntries)
        return false;
    uint64_t total = 0;
    int status = unzGoToFirstFile(zip);
    if (status != UNZ_OK)
        return false;
    for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        ZipListedEntry entry;
        if (!readEntryName(zip, info, entry) || info.uncompressed_size > caps.maxEntryBytes ||
            listing.size() >= caps.maxEntries)
            return false;
        total += info.uncompressed_size;
        if (total > caps.maxTotalBytes)
            return false;
        entry.bytes = info.uncompressed_size;
        listing.push_back(std::move(entry));
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Inflates the current entry into its file a piece at a time: memory is the
// one buffer, whatever the entry's size. The entry must give exactly its
// declared size and checksum.
bool writeEntry(unzFile zip, const std::string& root, const std::string& name, uint64_t maxBytes,
                std::vector<unsigned char>& buffer, const std::atomic<bool>* stop)
{
    uint64_t declared = 0;
    if (!openCurrentZipEntry(zip, maxBytes, declared))
        return false;
    const int fd = SafePath::openConfined(root, name, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    uint64_t written = 0;
    bool ok = true;
    int n;
    while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        written += static_cast<uint64_t>(n);
        if (written > declared || (stop && stop->load(std::memory_order_relaxed)) ||
            !writeAll(fd, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // unzCloseCurrentFile reports a CRC mismatch of an entry read to its end.
    const bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
    return ::close(fd) == 0 && ok && n == 0 && closed && written == declared;
}

// Writes the listed entries, each checked again against the archive.
bool extractListed(unzFile zip, const std::string& root, const ZipCaps& caps, const ZipListing& listing,
                   const std::atomic<bool>* stop = nullptr)
{
    std::vector<unsigned char> buffer(kZipWriteChunk);
    size_t index = 0;
    int status = unzGoToFirstFile(zip);
    for (; status == UNZ_OK; status = unzGoToNextFile(zip), ++index) {
        unz_file_info64 info;
        ZipListedEntry entry;
        if (index >= listing.size() || !readEntryName(zip, info, entry) || entry.name != listing[index].name ||
            entry.folder != listing[index].folder || (stop && stop->load(std::memory_order_relaxed)))
            return false;
        if (entry.folder) {
            const int fd = SafePath::openConfinedFolder(root, entry.name, true);
            if (fd < 0)
                return false;
            ::close(fd);
        } else if (!writeEntry(zip, root, entry.name, caps.maxEntryBytes, buffer, stop)) {
            return false;
        }
    }
    return status == UNZ_END_OF_LIST_OF_FILE && index == listing.size();
}

} // namespace

bool listZipArchive(const std::string& archivePath, const ZipCaps& caps, ZipListing& listing)
{
    listing.clear();
    ZipPtr zip(unzOpen64(archivePath.c_str()));
    if (zip && listEntries(zip.get(), caps, listing))
        return true;
    listing.clear();
    return false;
}

bool extractListedZipArchive(const std::string& archivePath, const std::string& destinationFolder,
                             const ZipCaps& caps, const ZipListing& listing, const std::atomic<bool>* stop)
{
    ZipPtr zip(unzOpen64(archivePath.c_str()));
    return zip && extractListed(zip.get(), destinationFolder.empty() ? "." : destinationFolder, caps, listing, stop);
}

bool extractZipArchive(const std::string& archivePath, const std::string& destinationFolder, const ZipCaps& caps,
                       ZipListing* listing, const std::atomic<bool>* stop)
{
    ZipListing own;
    ZipListing& entries = listing ? *listing : own;
    entries.clear();
    ZipPtr zip(unzOpen64(archivePath.c_str()));
    if (!zip || !listEntries(zip.get(), caps, entries)) {
        entries.clear();
        return false;
    }
    return extractListed(zip.get(), destinationFolder.empty() ? "." : destinationFolder, caps, entries, stop);
}

} // namespace cc
