#include "extension/AssetsManagerSwitch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "base/SafePath.h"

namespace cc::extension {

const char* const kSwitchPlanName = ".switch";

namespace {

const char* const kPlanTemporary = ".switch.tmp";
const char* const kPlanHeader = "update switch 1";
// A plan names at most every asset of a manifest: far below this.
constexpr off_t kMaxPlanBytes = off_t(256) << 20;

bool statAt(int folder, const std::string& name, struct stat& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int openFolderAt(int folder, const std::string& name)
{
    return ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!list) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(list))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(list);
    return names;
}

// Removes name below folder, a whole folder included, never following a link.
void removeTreeAt(int folder, const std::string& name)
{
    struct stat info;
    if (!statAt(folder, name, info))
        return;
    if (S_ISDIR(info.st_mode)) {
        const int inner = openFolderAt(folder, name);
        if (inner >= 0) {
            for (const std::string& child : namesIn(inner))
                removeTreeAt(inner, child);
            ::close(inner);
        }
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        return;
    }
    ::unlinkat(folder, name.c_str(), 0);
}

bool checkMerge(int from, int to, const std::string& prefix, std::string& conflict)
{
    for (const std::string& name : namesIn(from)) {
        const std::string path = prefix + name;
        struct stat staged;
        struct stat placed;
        if (!statAt(from, name, staged) || !(S_ISREG(staged.st_mode) || S_ISDIR(staged.st_mode))) {
            conflict = path + " is not a plain file or folder in the update";
            return false;
        }
        if (!statAt(to, name, placed)) {
            if (errno == ENOENT)
                continue;
            conflict = path + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISREG(staged.st_mode) && S_ISREG(placed.st_mode))
            continue;
        if (!(S_ISDIR(staged.st_mode) && S_ISDIR(placed.st_mode))) {
            conflict = path + (S_ISLNK(placed.st_mode)  ? " is a symbolic link in the storage folder"
                               : S_ISDIR(placed.st_mode) ? " is a folder in the storage folder and a file in the update"
                               : S_ISREG(placed.st_mode) ? " is a file in the storage folder and a folder in the update"
                                                         : " is no plain file or folder in the storage folder");
            return false;
        }
        const int inner = openFolderAt(from, name);
        const int outer = openFolderAt(to, name);
        const bool ok = inner >= 0 && outer >= 0 && checkMerge(inner, outer, path + "/", conflict);
        if (inner < 0 || outer < 0)
            conflict = path + ": cannot be opened";
        if (inner >= 0)
            ::close(inner);
        if (outer >= 0)
            ::close(outer);
        if (!ok)
            return false;
    }
    return true;
}

// Moves everything below from over to. Once switched the new version wins:
// whatever stands in the way of a staged file or folder goes.
bool mergeInto(int from, int to)
{
    bool ok = true;
    for (const std::string& name : namesIn(from)) {
        struct stat staged;
        struct stat placed;
        if (!statAt(from, name, staged))
            continue;
        const bool present = statAt(to, name, placed);
        if (S_ISDIR(staged.st_mode) && present && S_ISDIR(placed.st_mode)) {
            const int inner = openFolderAt(from, name);
            const int outer = openFolderAt(to, name);
            ok = inner >= 0 && outer >= 0 && mergeInto(inner, outer) && ok;
            if (inner >= 0)
                ::close(inner);
            if (outer >= 0)
                ::close(outer);
            ::unlinkat(from, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        if (present && (S_ISDIR(placed.st_mode) || S_ISDIR(staged.st_mode)))
            removeTreeAt(to, name);
        ok = ::renameat(from, name.c_str(), to, name.c_str()) == 0 && ok;
    }
    return ok;
}

std::string planText(const SwitchPlan& plan)
{
    std::string text = std::string(kPlanHeader) + "\n";
    if (!plan.stagedFolder.empty())
        text += "merge " + plan.stagedFolder + "\n";
    for (const auto& rename : plan.renames)
        text += "rename " + rename.first + "\t" + rename.second + "\n";
    for (const std::string& removal : plan.removals)
        text += "remove " + removal + "\n";
    for (const std::string& leftover : plan.leftovers)
        text += "leftover " + leftover + "\n";
    return text;
}

bool parsePlan(const std::string& text, SwitchPlan& plan)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kPlanHeader)
        return false;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            return false;
        const std::string kind = line.substr(0, space);
        const std::string rest = line.substr(space + 1);
        if (kind == "merge") {
            plan.stagedFolder = rest;
        } else if (kind == "rename") {
            const size_t tab = rest.find('\t');
            if (tab == std::string::npos)
                return false;
            plan.renames.emplace_back(rest.substr(0, tab), rest.substr(tab + 1));
        } else if (kind == "remove") {
            plan.removals.push_back(rest);
        } else if (kind == "leftover") {
            plan.leftovers.push_back(rest);
        } else {
            return false;
        }
    }
    // Every name is one the managers wrote: safe relative paths.
    if (!plan.stagedFolder.empty() && !SafePath::isSafe(plan.stagedFolder))
        return false;
    for (const auto& rename : plan.renames)
        if (!SafePath::isSafe(rename.first) || !SafePath::isSafe(rename.second))
            return false;
    for (const std::string& name : plan.removals)
        if (!SafePath::isSafe(name))
            return false;
    for (const std::string& name : plan.leftovers)
        if (!SafePath::isSafe(name) || name.find('/') != std::string::npos)
            return false;
    return true;
}

bool readPlan(int storage, SwitchPlan& plan)
{
    const int fd = ::openat(storage, kSwitchPlanName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    std::string text;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPlanBytes;
    if (ok) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, &text[done], text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ok = done == text.size();
    }
    ::close(fd);
    return ok && parsePlan(text, plan);
}

// Carries out a plan already switched to, then removes it. Every step may
// have been done before (a plan carried out again after a cut-off).
void carryOut(int storage, const std::string& storagePath, const SwitchPlan& plan)
{
    if (!plan.stagedFolder.empty()) {
        const int staged = SafePath::openConfinedFolder(storagePath, plan.stagedFolder, false);
        if (staged >= 0) {
            mergeInto(staged, storage);
            ::close(staged);
        }
    }
    for (const auto& rename : plan.renames)
        ::renameat(storage, rename.first.c_str(), storage, rename.second.c_str());
    for (const std::string& removal : plan.removals)
        SafePath::removeConfined(storagePath, removal);
    for (const std::string& leftover : plan.leftovers)
        removeTreeAt(storage, leftover);
    ::unlinkat(storage, kSwitchPlanName, 0);
    ::fsync(storage);
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int openStorage(const std::string& storage)
{
    return ::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

StorageLock::StorageLock(const std::string& storage) : _fd(openStorage(storage))
{
    if (_fd >= 0 && ::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(_fd);
        _fd = -1;
    }
}

StorageLock::~StorageLock()
{
    if (_fd >= 0)
        ::close(_fd);
}

StorageLock::StorageLock(StorageLock&& other) noexcept : _fd(other._fd) { other._fd = -1; }

StorageLock& StorageLock::operator=(StorageLock&& other) noexcept
{
    if (this != &other) {
        if (_fd >= 0)
            ::close(_fd);
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

bool isSwitchName(const std::string& firstComponent)
{
    return firstComponent == kSwitchPlanName || firstComponent == kPlanTemporary;
}

bool canMergeStaged(const std::string& storage, const std::string& stagedFolder, std::string& conflict)
{
    const int root = openStorage(storage);
    const int staged = root < 0 ? -1 : SafePath::openConfinedFolder(storage, stagedFolder, false);
    const bool ok = staged >= 0 && checkMerge(staged, root, "", conflict);
    if (staged < 0)
        conflict = "the staged files cannot be opened";
    if (staged >= 0)
        ::close(staged);
    if (root >= 0)
        ::close(root);
    return ok;
}

bool switchStorage(const std::string& storage, const SwitchPlan& plan, std::string& why)
{
    const int root = openStorage(storage);
    if (root < 0) {
        why = std::string("the storage folder cannot be opened: ") + std::strerror(errno);
        return false;
    }
    // What was staged reaches the disk before the plan that names it.
    ::syncfs(root);
    const int fd = ::openat(root, kPlanTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0 && writeAll(fd, planText(plan)) && ::fsync(fd) == 0;
    if (!written)
        why = std::string("the switch cannot be written: ") + std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && written) {
        why = std::string("the switch cannot be written: ") + std::strerror(errno);
        written = false;
    }
    // The switch: one rename.
    if (written && ::renameat(root, kPlanTemporary, root, kSwitchPlanName) != 0) {
        why = std::string("the switch cannot be written: ") + std::strerror(errno);
        written = false;
    }
    if (!written) {
        ::unlinkat(root, kPlanTemporary, 0);
        ::close(root);
        return false;
    }
    ::fsync(root);
    carryOut(root, storage, plan);
    ::close(root);
    return true;
}

void recoverStorage(const std::string& storage, const std::vector<std::string>& leftovers)
{
    StorageLock lock(storage);
    if (!lock.held())
        return;
    const int root = openStorage(storage);
    if (root < 0)
        return;
    SwitchPlan plan;
    if (readPlan(root, plan))
        carryOut(root, storage, plan);
    else
        ::unlinkat(root, kSwitchPlanName, 0);
    ::unlinkat(root, kPlanTemporary, 0);
    for (const std::string& leftover : leftovers)
        removeTreeAt(root, leftover);
    ::close(root);
}

} // namespace cc::extension
