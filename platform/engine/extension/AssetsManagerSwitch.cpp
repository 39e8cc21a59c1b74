#include "extension/AssetsManagerSwitch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/Ref.h"
#include "base/SafePath.h"

namespace cc::extension {

const char* const kSwitchPlanName = ".switch";
const char* const kSwitchPlanTemporary = ".switch.tmp";

namespace {

// The first line of a plan file, and the start of its last: "end", the
// bytes before that line and their checksum (FNV-1a, 64 bits, 16 hex
// digits).
const char* const kPlanHeader = "update switch 2";
const char* const kPlanEnd = "end ";
// A plan names at most every asset of a manifest: far below this.
constexpr off_t kMaxPlanBytes = off_t(256) << 20;

uint64_t checksum(const char* bytes, size_t length)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string errorText(int error) { return std::strerror(error); }

bool statAt(int folder, const std::string& name, struct stat& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int openFolderAt(int folder, const std::string& name)
{
    return ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in a folder; false (errno set) when it cannot be listed.
bool namesIn(int folder, std::vector<std::string>& names)
{
    names.clear();
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!list) {
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        errno = error;
        return false;
    }
    while (const dirent* entry = ::readdir(list))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(list);
    return true;
}

std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    namesIn(folder, names);
    return names;
}

// Removes name below folder, a whole folder included, never following a
// link; the files removed.
size_t removeTreeAt(int folder, const std::string& name)
{
    struct stat info;
    if (!statAt(folder, name, info))
        return 0;
    if (S_ISDIR(info.st_mode)) {
        size_t removed = 0;
        const int inner = openFolderAt(folder, name);
        if (inner >= 0) {
            for (const std::string& child : namesIn(inner))
                removed += removeTreeAt(inner, child);
            ::close(inner);
        }
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        return removed;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 1 : 0;
}

// The files below a folder.
size_t filesBelow(int folder)
{
    size_t count = 0;
    for (const std::string& name : namesIn(folder)) {
        struct stat info;
        if (!statAt(folder, name, info))
            continue;
        if (!S_ISDIR(info.st_mode)) {
            ++count;
            continue;
        }
        const int inner = openFolderAt(folder, name);
        if (inner >= 0) {
            count += filesBelow(inner);
            ::close(inner);
        }
    }
    return count;
}

// Closes the folders it holds.
struct FolderPair {
    int from = -1;
    int to = -1;
    FolderPair(int outerFrom, int outerTo, const std::string& name)
        : from(openFolderAt(outerFrom, name)), to(openFolderAt(outerTo, name))
    {
    }
    ~FolderPair()
    {
        if (from >= 0)
            ::close(from);
        if (to >= 0)
            ::close(to);
    }
    bool open() const { return from >= 0 && to >= 0; }
};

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
            conflict = path + ": " + errorText(errno);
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
        FolderPair inner(from, to, name);
        if (!inner.open()) {
            conflict = path + ": cannot be opened";
            return false;
        }
        if (!checkMerge(inner.from, inner.to, path + "/", conflict))
            return false;
    }
    return true;
}

// Whether the folder can be written by this process (permission bits, an
// immutable folder, a read-only file system); why names it.
bool writable(int folder, const std::string& name, std::string& why)
{
    if (::faccessat(folder, ".", W_OK, AT_EACCESS) == 0)
        return true;
    why = "the storage folder cannot be written: " + (name.empty() ? std::string("its top folder") : name) + ": " +
          errorText(errno);
    return false;
}

// Every folder of the storage that a staged entry lands in can be written.
bool checkMergeWritable(int from, int to, const std::string& prefix, std::string& why)
{
    std::vector<std::string> names;
    if (!namesIn(from, names)) {
        why = "the staged files cannot be read: " + errorText(errno);
        return false;
    }
    if (!names.empty() && !writable(to, prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1), why))
        return false;
    for (const std::string& name : names) {
        struct stat staged;
        struct stat placed;
        if (!statAt(from, name, staged) || !S_ISDIR(staged.st_mode) || !statAt(to, name, placed) ||
            !S_ISDIR(placed.st_mode))
            continue;
        FolderPair inner(from, to, name);
        if (inner.open() && !checkMergeWritable(inner.from, inner.to, prefix + name + "/", why))
            return false;
    }
    return true;
}

// The folder holding `relative` below root can be written (when it exists).
bool parentWritable(const std::string& storage, const std::string& relative, std::string& why)
{
    std::string leaf;
    const int folder = SafePath::openConfinedParent(storage, relative, false, leaf);
    if (folder < 0)
        return true;
    const size_t slash = relative.rfind('/');
    const bool ok = writable(folder, slash == std::string::npos ? "" : relative.substr(0, slash), why);
    ::close(folder);
    return ok;
}

bool planWritable(int root, const std::string& storage, const SwitchPlan& plan, std::string& why)
{
    if (!writable(root, "", why))
        return false;
    if (!plan.stagedFolder.empty()) {
        const int staged = SafePath::openConfinedFolder(storage, plan.stagedFolder, false);
        if (staged < 0) {
            why = "the staged files cannot be opened: " + errorText(errno);
            return false;
        }
        const bool ok = checkMergeWritable(staged, root, "", why);
        ::close(staged);
        if (!ok)
            return false;
    }
    for (const std::string& removal : plan.removals)
        if (!parentWritable(storage, removal, why))
            return false;
    for (const auto& rename : plan.renames)
        if (!parentWritable(storage, rename.first, why) || !parentWritable(storage, rename.second, why))
            return false;
    return true;
}

// Moves everything below from over to, counting the files put in place;
// stops at the first move that fails (why names it). Once switched the new
// version wins: whatever stands in the way of a staged file or folder goes.
// A part done before (a plan carried out again) is no longer staged.
bool mergeInto(int from, int to, const std::string& prefix, SwitchResult& result)
{
    std::vector<std::string> names;
    if (!namesIn(from, names)) {
        result.why = "the staged files" + (prefix.empty() ? std::string() : " in " + prefix) +
                     " cannot be read: " + errorText(errno);
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = prefix + name;
        struct stat staged;
        struct stat placed;
        if (!statAt(from, name, staged))
            continue;
        const bool present = statAt(to, name, placed);
        if (S_ISDIR(staged.st_mode) && present && S_ISDIR(placed.st_mode)) {
            FolderPair inner(from, to, name);
            if (!inner.open()) {
                result.why = "moving " + path + ": " + errorText(errno);
                return false;
            }
            if (!mergeInto(inner.from, inner.to, path + "/", result))
                return false;
            // Emptied; what cannot go now goes with the leftovers.
            ::unlinkat(from, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        if (present && (S_ISDIR(placed.st_mode) || S_ISDIR(staged.st_mode)))
            removeTreeAt(to, name);
        size_t files = 1;
        if (S_ISDIR(staged.st_mode)) {
            const int inner = openFolderAt(from, name);
            files = inner >= 0 ? filesBelow(inner) : 0;
            if (inner >= 0)
                ::close(inner);
        }
        if (::renameat(from, name.c_str(), to, name.c_str()) != 0) {
            result.why = "moving " + path + " into place: " + errorText(errno);
            return false;
        }
        result.placed += files;
    }
    return true;
}

// Carries out a plan already switched to, then removes it: Finished, or
// Pending at the first step that fails. Every step may have been done before
// (a plan carried out again after a cut-off or a failure), and the version
// is recorded only once every file is in place.
SwitchResult carryOut(int storage, const std::string& storagePath, const SwitchPlan& plan)
{
    SwitchResult result;
    result.outcome = SwitchOutcome::Pending;
    if (!plan.stagedFolder.empty()) {
        // A staged folder that is gone was merged whole before.
        const int staged = SafePath::openConfinedFolder(storagePath, plan.stagedFolder, false);
        if (staged < 0 && errno != ENOENT) {
            result.why = "the staged folder " + plan.stagedFolder + " cannot be opened: " + errorText(errno);
            return result;
        }
        if (staged >= 0) {
            const bool merged = mergeInto(staged, storage, "", result);
            ::close(staged);
            if (!merged)
                return result;
        }
    }
    for (const std::string& removal : plan.removals) {
        // A folder there now is not the old version's file.
        const int error = SafePath::removeConfined(storagePath, removal);
        if (error == 0)
            ++result.removed;
        else if (error != ENOENT && error != EISDIR) {
            result.why = "removing " + removal + ": " + errorText(error);
            return result;
        }
    }
    for (const auto& rename : plan.renames) {
        if (::renameat(storage, rename.first.c_str(), storage, rename.second.c_str()) == 0)
            continue;
        const int error = errno;
        struct stat info;
        // Nothing a pending plan names is removed: a staged file that is gone was renamed before.
        if (error == ENOENT && !statAt(storage, rename.first, info) && errno == ENOENT)
            continue;
        result.why = "recording " + rename.second + ": " + errorText(error);
        return result;
    }
    // Every move reaches the disk before the plan goes.
    ::syncfs(storage);
    if (::unlinkat(storage, kSwitchPlanName, 0) != 0 && errno != ENOENT) {
        result.why = "removing the plan " + std::string(kSwitchPlanName) + ": " + errorText(errno);
        return result;
    }
    ::fsync(storage);
    for (const std::string& leftover : plan.leftovers)
        removeTreeAt(storage, leftover);
    result.outcome = SwitchOutcome::Finished;
    return result;
}

// Reads a whole plan: false with why when it is cut short, changed or not a plan.
bool parsePlan(const std::string& text, SwitchPlan& plan, std::string& why)
{
    if (text.empty() || text.back() != '\n') {
        why = text.empty() ? "the file is empty" : "it is cut short: its last line has no end";
        return false;
    }
    const size_t lastLine = text.rfind('\n', text.size() - 2);
    const size_t bodyBytes = lastLine == std::string::npos ? 0 : lastLine + 1;
    const std::string last = text.substr(bodyBytes, text.size() - bodyBytes - 1);
    unsigned long long named = 0;
    char digits[17] = {};
    int used = 0;
    if (last.compare(0, std::strlen(kPlanEnd), kPlanEnd) != 0 ||
        std::sscanf(last.c_str(), "end %llu %16[0-9a-f]%n", &named, digits, &used) != 2 ||
        static_cast<size_t>(used) != last.size() || std::strlen(digits) != 16) {
        why = "it is cut short: no end line";
        return false;
    }
    if (named != bodyBytes) {
        why = "it is cut short or changed: its end line names " + std::to_string(named) + " bytes, " +
              std::to_string(bodyBytes) + " found";
        return false;
    }
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016" PRIx64, checksum(text.data(), bodyBytes));
    if (std::strcmp(expected, digits) != 0) {
        why = "it is changed: its checksum differs";
        return false;
    }
    std::istringstream in(text.substr(0, bodyBytes));
    std::string line;
    if (!std::getline(in, line) || line != kPlanHeader) {
        why = "it is no plan of this program";
        return false;
    }
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        const size_t tab = rest.find('\t');
        if (kind == "merge")
            plan.stagedFolder = rest;
        else if (kind == "rename" && tab != std::string::npos)
            plan.renames.emplace_back(rest.substr(0, tab), rest.substr(tab + 1));
        else if (kind == "remove")
            plan.removals.push_back(rest);
        else if (kind == "leftover")
            plan.leftovers.push_back(rest);
        else {
            why = "it holds an unknown step";
            return false;
        }
    }
    // Every name is one the managers wrote: safe relative paths.
    bool safe = plan.stagedFolder.empty() || SafePath::isSafe(plan.stagedFolder);
    for (const auto& rename : plan.renames)
        safe = safe && SafePath::isSafe(rename.first) && SafePath::isSafe(rename.second);
    for (const std::string& name : plan.removals)
        safe = safe && SafePath::isSafe(name);
    for (const std::string& name : plan.leftovers)
        safe = safe && SafePath::isSafe(name) && name.find('/') == std::string::npos;
    if (!safe)
        why = "it names an unsafe path";
    return safe;
}

enum class PlanFile { Absent, Whole, Refused };

PlanFile readPlan(int storage, SwitchPlan& plan, std::string& why)
{
    const int fd = ::openat(storage, kSwitchPlanName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return PlanFile::Absent;
        why = "it cannot be read: " + errorText(errno);
        return PlanFile::Refused;
    }
    struct stat info;
    std::string text;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxPlanBytes;
    if (!ok)
        why = "it is no plain file of at most " + std::to_string(kMaxPlanBytes) + " bytes";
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
        if (!ok)
            why = "it cannot be read whole";
    }
    ::close(fd);
    return ok && parsePlan(text, plan, why) ? PlanFile::Whole : PlanFile::Refused;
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

// Recoveries of one folder in this process run one at a time, so that a
// second manager made on a folder waits for the first's recovery instead of
// finding its lock taken.
std::shared_ptr<std::mutex> folderMutex(int storage)
{
    static std::mutex guard;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::mutex>> folders;
    struct stat info;
    if (::fstat(storage, &info) != 0)
        return std::make_shared<std::mutex>();
    std::lock_guard<std::mutex> lock(guard);
    for (auto it = folders.begin(); it != folders.end();)
        it = it->second.expired() ? folders.erase(it) : std::next(it);
    auto& slot = folders[{info.st_dev, info.st_ino}];
    std::shared_ptr<std::mutex> mutex = slot.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        slot = mutex;
    }
    return mutex;
}

// The first component of every path a plan names.
bool planNeeds(const SwitchPlan& plan, const std::string& leftover)
{
    auto first = [](const std::string& path) { return path.substr(0, path.find('/')); };
    if (!plan.stagedFolder.empty() && first(plan.stagedFolder) == leftover)
        return true;
    for (const auto& rename : plan.renames)
        if (first(rename.first) == leftover)
            return true;
    return false;
}

void logRecovery(const char* who, const std::string& storage, const SwitchResult& result, bool planFound)
{
    switch (result.outcome) {
    case SwitchOutcome::Finished:
        log("%s: the update cut off in %s was finished: %zu files put in place, %zu removed", who, storage.c_str(),
            result.placed, result.removed);
        break;
    case SwitchOutcome::Pending:
        log("%s: the update cut off in %s could not be finished: %s; its plan is kept and the next start tries "
            "again (%zu files put in place by this start)",
            who, storage.c_str(), result.why.c_str(), result.placed);
        break;
    case SwitchOutcome::Undone:
        if (planFound)
            log("%s: the update cut off in %s was undone: its plan does not read back whole (%s); %zu staged files "
                "removed, the installed version kept",
                who, storage.c_str(), result.why.c_str(), result.removed);
        else
            log("%s: the update cut off in %s before its switch was undone: %zu staged files removed, the installed "
                "version kept",
                who, storage.c_str(), result.removed);
        break;
    default: break;
    }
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
    return firstComponent == kSwitchPlanName || firstComponent == kSwitchPlanTemporary;
}

std::string switchPlanText(const SwitchPlan& plan)
{
    std::string text = std::string(kPlanHeader) + "\n";
    if (!plan.stagedFolder.empty())
        text += "merge " + plan.stagedFolder + "\n";
    for (const std::string& removal : plan.removals)
        text += "remove " + removal + "\n";
    for (const auto& rename : plan.renames)
        text += "rename " + rename.first + "\t" + rename.second + "\n";
    for (const std::string& leftover : plan.leftovers)
        text += "leftover " + leftover + "\n";
    char end[64];
    std::snprintf(end, sizeof end, "%s%zu %016" PRIx64 "\n", kPlanEnd, text.size(),
                  checksum(text.data(), text.size()));
    return text + end;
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

SwitchResult switchStorage(const std::string& storage, const SwitchPlan& plan)
{
    SwitchResult result;
    result.outcome = SwitchOutcome::NotSwitched;
    const int root = openStorage(storage);
    if (root < 0) {
        result.why = "the storage folder cannot be opened: " + errorText(errno);
        return result;
    }
    // A folder that refuses a step refuses the update before anything moves.
    if (!planWritable(root, storage, plan, result.why)) {
        ::close(root);
        return result;
    }
    // What was staged reaches the disk before the plan that names it.
    ::syncfs(root);
    const int fd =
        ::openat(root, kSwitchPlanTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0 && writeAll(fd, switchPlanText(plan)) && ::fsync(fd) == 0;
    if (!written)
        result.why = "the switch cannot be written: " + errorText(errno);
    if (fd >= 0 && ::close(fd) != 0 && written) {
        result.why = "the switch cannot be written: " + errorText(errno);
        written = false;
    }
    // The switch: one rename.
    if (written && ::renameat(root, kSwitchPlanTemporary, root, kSwitchPlanName) != 0) {
        result.why = "the switch cannot be written: " + errorText(errno);
        written = false;
    }
    if (!written) {
        ::unlinkat(root, kSwitchPlanTemporary, 0);
        ::close(root);
        return result;
    }
    ::fsync(root);
    result = carryOut(root, storage, plan);
    ::close(root);
    return result;
}

bool switchUnderWay(const std::string& storage, const StorageLeftovers& leftovers)
{
    struct stat info;
    auto present = [&](const std::string& name) { return ::lstat((storage + name).c_str(), &info) == 0; };
    if (present(kSwitchPlanName) || present(kSwitchPlanTemporary))
        return true;
    for (const std::string& name : leftovers.staged)
        if (present(name))
            return true;
    return false;
}

SwitchResult recoverStorage(const std::string& storage, const StorageLeftovers& leftovers, const char* who,
                            RecoveryLock how)
{
    SwitchResult result;
    const int root = openStorage(storage);
    if (root < 0)
        return result;
    const std::shared_ptr<std::mutex> folder = folderMutex(root);
    std::unique_lock<std::mutex> oneAtATime(*folder, std::defer_lock);
    if (how != RecoveryLock::TakeIfFree)
        oneAtATime.lock();
    else if (!oneAtATime.try_lock()) {
        ::close(root);
        result.outcome = SwitchOutcome::Busy;
        result.why = "the storage folder is being recovered by another manager";
        return result;
    }
    StorageLock lock;
    if (how != RecoveryLock::Held) {
        lock = StorageLock(storage);
        if (!lock.held()) {
            ::close(root);
            result.outcome = SwitchOutcome::Busy;
            result.why = "the storage folder is being updated by another manager";
            return result;
        }
    }
    SwitchPlan plan;
    std::string why;
    const PlanFile found = readPlan(root, plan, why);
    if (found == PlanFile::Whole) {
        result = carryOut(root, storage, plan);
    } else if (found == PlanFile::Refused) {
        // Never carried out in part: the update is undone below.
        ::unlinkat(root, kSwitchPlanName, 0);
        result.outcome = SwitchOutcome::Undone;
        result.why = why;
    }
    const bool pending = result.outcome == SwitchOutcome::Pending;
    bool undone = false;
    if (::unlinkat(root, kSwitchPlanTemporary, 0) == 0)
        undone = true;
    for (const std::string& leftover : leftovers.staged) {
        struct stat info;
        if ((pending && planNeeds(plan, leftover)) || !statAt(root, leftover, info))
            continue;
        const size_t removed = removeTreeAt(root, leftover);
        if (result.outcome != SwitchOutcome::Finished && !pending) {
            result.removed += removed;
            undone = true;
        }
    }
    for (const std::string& leftover : leftovers.work)
        if (!(pending && planNeeds(plan, leftover)))
            removeTreeAt(root, leftover);
    if (result.outcome == SwitchOutcome::Nothing && undone)
        result.outcome = SwitchOutcome::Undone;
    ::close(root);
    logRecovery(who, storage, result, found == PlanFile::Refused);
    return result;
}

bool finishPendingSwitch(const std::string& storage, const char* who, std::string& why)
{
    struct stat info;
    if (::lstat((storage + kSwitchPlanName).c_str(), &info) != 0)
        return true;
    const SwitchResult earlier = recoverStorage(storage, StorageLeftovers(), who, RecoveryLock::Held);
    if (earlier.outcome != SwitchOutcome::Pending)
        return true;
    why = "an update cut off earlier could not be finished: " + earlier.why;
    return false;
}

StorageRecovery::StorageRecovery(std::string storage, StorageLeftovers leftovers, const char* who, RecoveryLock lock,
                                 std::function<void()> ended)
{
    _thread = std::thread([this, storage = std::move(storage), leftovers = std::move(leftovers), who, lock,
                           ended = std::move(ended)] {
        _result = recoverStorage(storage, leftovers, who, lock);
        if (ended)
            ended();
    });
}

StorageRecovery::~StorageRecovery()
{
    if (_thread.joinable())
        _thread.join();
}

const SwitchResult& StorageRecovery::wait()
{
    if (_thread.joinable())
        _thread.join();
    return _result;
}

} // namespace cc::extension
