/*
 * Checks relative paths and opens, creates or removes what they name below a root folder. Each
 * open and removal first passes its path through isSafe, then splits it into components and walks
 * down from the root one descriptor at a time, so every step is relative to a folder already held
 * open. Opening a file ends with a check of what was really opened. A descriptor that is returned
 * belongs to the caller, and errno holds the reason when an open fails.
 */
#include "base/SafePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace cc {

namespace {

bool isSeparator(char c, unsigned flags)
{
    return c == '/' || (c == '\\' && (flags & SafePath::kBackslashSeparates));
}

// The real path of an open descriptor; empty when it cannot be read.
std::string realPathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

// close can change errno, so the error seen before it is passed in and put back afterwards.
int closeKeepingErrno(int fd, int error)
{
    ::close(fd);
    errno = error == ELOOP ? EACCES : error;
    return -1;
}

// Opens the folder made of the first `count` parts below root.
int openFolderBelow(const std::string& root, const std::vector<std::string>& parts, size_t count, bool create)
{
    // O_NOFOLLOW is left out here: the root itself may be a link, the parts below it may not. With
    // a count of 0 this descriptor is the result.
    int folder = ::open(root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    for (size_t i = 0; i < count; ++i) {
        // EEXIST is no failure, as the folder may be there already; a file of that name is caught
        // by the open that follows.
        if (create && ::mkdirat(folder, parts[i].c_str(), 0755) != 0 && errno != EEXIST)
            return closeKeepingErrno(folder, errno);
        const int next = ::openat(folder, parts[i].c_str(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A link gives ENOTDIR under O_DIRECTORY; it is refused, not missing.
            const int error = errno;
            struct stat info;
            const bool link = error == ENOTDIR &&
                              ::fstatat(folder, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(info.st_mode);
            return closeKeepingErrno(folder, link ? EACCES : error);
        }
        ::close(folder);
        folder = next;
    }
    return folder;
}

} // namespace

bool SafePath::isSafe(const std::string& path, unsigned flags)
{
    if (path.empty() || path.size() > kMaxBytes)
        return false;
    // Read as unsigned, bytes from 0x80 up, as in UTF-8 names, pass; as negative chars they would
    // count as below 0x20.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f || c == ':' || (c == '\\' && !(flags & kBackslashSeparates)))
            return false;
    size_t start = 0;
    // Includes start == size so that a trailing separator is caught: for "a/" the second pass
    // starts at 2 and finds an empty component.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end], flags))
            ++end;
        const size_t length = end - start;
        if (length == 0 || (length <= 2 && path.compare(start, length, std::string(length, '.')) == 0))
            return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> SafePath::components(const std::string& path, unsigned flags)
{
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (isSeparator(c, flags))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

int SafePath::openConfinedFolder(const std::string& root, const std::string& relative, bool create)
{
    if (!isSafe(relative))
        return errno = EACCES, -1;
    const std::vector<std::string> parts = components(relative);
    return openFolderBelow(root, parts, parts.size(), create);
}

int SafePath::openConfinedParent(const std::string& root, const std::string& relative, bool create,
                                 std::string& leaf)
{
    if (!isSafe(relative))
        return errno = EACCES, -1;
    const std::vector<std::string> parts = components(relative);
    leaf = parts.back();
    // For "a/b/c" this opens a/b and leaf is "c"; for "c" alone it opens the root.
    return openFolderBelow(root, parts, parts.size() - 1, create);
}

int SafePath::openConfined(const std::string& root, const std::string& relative, int flags, mode_t mode)
{
    std::string leaf;
    const int folder = openConfinedParent(root, relative, (flags & O_CREAT) != 0, leaf);
    if (folder < 0)
        return -1;
    char rootReal[PATH_MAX];
    if (!::realpath(root.c_str(), rootReal))
        return closeKeepingErrno(folder, errno);
    // The closing slash keeps a sibling out: with root /data/x, /data/xy/f does not match. A root
    // of "/" already ends in one.
    const std::string inside = std::string(rootReal) + (rootReal[1] ? "/" : "");
    // Not blocking on a FIFO put in the file's place.
    const int fd = ::openat(folder, leaf.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return closeKeepingErrno(folder, errno);
    ::close(folder);
    struct stat info;
    const std::string real = realPathOf(fd);
    // A real path that could not be read is empty and fails the prefix comparison too.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || real.compare(0, inside.size(), inside) != 0)
        return closeKeepingErrno(fd, EACCES);
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int SafePath::removeConfined(const std::string& root, const std::string& relative)
{
    std::string leaf;
    const int folder = openConfinedParent(root, relative, false, leaf);
    if (folder < 0)
        return errno == ENOTDIR ? ENOENT : errno;
    struct stat info;
    int result = ENOENT;
    // Neither call follows a link, so a link in the last place is itself removed.
    if (::fstatat(folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        result = S_ISDIR(info.st_mode) ? EISDIR : ::unlinkat(folder, leaf.c_str(), 0) == 0 ? 0 : errno;
    ::close(folder);
    return result;
}

} // namespace cc
