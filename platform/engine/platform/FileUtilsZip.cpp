// FileUtils::decompressZip on minizip. Every entry is checked before anything
// is written: a name that is empty, absolute (a leading "/" or "\", a drive
// letter), or holds a ".." component, and an entry stored as a symbolic link,
// refuse the whole archive. Extraction then runs on the task pool's IO
// thread: folders are made below the archive's own folder, each parent is
// checked (after following existing links) to lie inside it, and files are
// opened without following a link at their own name.
#include "platform/FileUtils.h"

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

#include "base/AsyncTaskPool.h"
#include "base/ZipFile.h"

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

bool extractAll(const std::string& archive, const std::string& root)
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

} // namespace

bool FileUtils::decompressZip(const std::string& zipFile, std::function<void(bool)> callback)
{
    const std::string archive = fullPathForFilename(zipFile);
    bool safe = false;
    std::string root;
    if (!archive.empty()) {
        char real[PATH_MAX];
        const std::string folder = fs::path(archive).parent_path().string();
        if (::realpath(folder.empty() ? "." : folder.c_str(), real))
            root = std::string(real) + "/";
        ZipPtr zip(unzOpen64(archive.c_str()));
        std::vector<Entry> entries;
        safe = zip && !root.empty() && listSafeEntries(zip.get(), entries);
    }
    if (!safe) {
        runAsync<bool>([] { return false; }, std::move(callback));
        return false;
    }
    runAsync<bool>([archive, root] { return extractAll(archive, root); }, std::move(callback));
    return true;
}

} // namespace cc
