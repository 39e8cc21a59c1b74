// Extraction of ZIP files on disk (minizip). Every entry is checked before
// anything is written: a name that is empty, absolute (a leading "/" or "\",
// a drive letter) or holds a ".." component, an entry stored as a symbolic
// link, or one larger than 2 GB refuses the whole archive. While writing,
// folders are made below the destination, each target's folder must lie
// inside it after following existing links, and files are opened without
// following a link at their own name.
#include "base/ZipFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cc {

namespace fs = std::filesystem;

namespace {

// An entry larger than this is refused (the archive's own sizes are checked
// again while reading).
constexpr size_t kMaxEntryBytes = size_t(1) << 31;

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipPtr = std::unique_ptr<void, ZipCloser>;

bool isSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool isLinkEntry(const unz_file_info64& info)
{
    const unsigned hostSystem = static_cast<unsigned>(info.version >> 8);
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return hostSystem == 3 /* unix */ && (mode & S_IFMT) == S_IFLNK;
}

struct Entry {
    std::string name;
    bool folder;
};

// The entries of the archive, or false when one is unreadable or unsafe.
bool listSafeEntries(unzFile zip, std::vector<Entry>& entries)
{
    int status = unzGoToFirstFile(zip);
    if (status != UNZ_OK)
        return false;
    for (; status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[4096];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        const std::string entry(name, info.size_filename < sizeof name ? info.size_filename : 0);
        if (!isSafeEntryName(entry) || isLinkEntry(info) || info.uncompressed_size > kMaxEntryBytes)
            return false;
        const bool folder = entry.back() == '/' || entry.back() == '\\';
        entries.push_back({entry, folder});
    }
    return status == UNZ_END_OF_LIST_OF_FILE;
}

// True when path (an existing folder) lies inside root (a real path).
bool isInside(const std::string& path, const std::string& root)
{
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real))
        return false;
    const std::string resolved = std::string(real) + "/";
    return resolved.compare(0, root.size(), root) == 0;
}

bool writeEntry(unzFile zip, const std::string& target)
{
    std::vector<unsigned char> bytes;
    if (!readCurrentZipEntry(zip, bytes, kMaxEntryBytes))
        return false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && written == bytes.size();
}

bool extractInto(const std::string& archive, const std::string& root)
{
    ZipPtr zip(unzOpen64(archive.c_str()));
    if (!zip)
        return false;
    std::vector<Entry> entries;
    if (!listSafeEntries(zip.get(), entries))
        return false;
    int index = 0;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK;
         status = unzGoToNextFile(zip.get()), ++index) {
        std::string name = entries[static_cast<size_t>(index)].name;
        for (char& ch : name)
            if (ch == '\\')
                ch = '/';
        const std::string target = root + name;
        const std::string folder = entries[static_cast<size_t>(index)].folder
                                       ? target
                                       : fs::path(target).parent_path().string();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!isInside(folder, root))
            return false;
        if (!entries[static_cast<size_t>(index)].folder && !writeEntry(zip.get(), target))
            return false;
    }
    return true;
}

// The real path of a folder with a trailing "/", or empty.
std::string realFolder(const std::string& folder)
{
    char real[PATH_MAX];
    if (!::realpath(folder.empty() ? "." : folder.c_str(), real))
        return std::string();
    std::string path = real;
    return path.back() == '/' ? path : path + "/";
}

} // namespace

bool isSafeZipArchive(const std::string& archivePath)
{
    ZipPtr zip(unzOpen64(archivePath.c_str()));
    std::vector<Entry> entries;
    return zip && listSafeEntries(zip.get(), entries);
}

bool extractZipArchive(const std::string& archivePath, const std::string& destinationFolder)
{
    const std::string root = realFolder(destinationFolder);
    return !root.empty() && extractInto(archivePath, root);
}

} // namespace cc
