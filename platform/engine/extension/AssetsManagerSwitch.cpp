#include "extension/AssetsManagerSwitch.h"

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/Ref.h"
#include "base/SafePath.h"
#include "base/WorkerThreads.h"
#include "platform/FolderMoves.h"

namespace cc::extension {

const char* const kSwitchPlanName = ".switch";
const char* const kSwitchPlanTemporary = ".switch.tmp";
// A copy of the plan, written and synced before its carry-out moves the
// first file and removed after the plan: its presence says files may have
// moved, its bytes are the plan should the plan read back damaged.
const char* const kSwitchPlanBegun = ".switch.begun";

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

// Why a plan carried out at the program's end stopped between two steps.
const char* const kEnding = "the program is ending";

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
            // At the program's end what is left goes at the next start.
            for (const std::string& child : namesIn(inner))
                if (!programEnding())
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
        if (programEnding()) {
            result.why = kEnding;
            return false;
        }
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

// The copy of the plan, unless one is there from an earlier run of it: the
// file and its folder synced before the caller moves anything.
bool writeBegun(int storage, const SwitchPlan& plan, std::string& why)
{
    struct stat info;
    if (statAt(storage, kSwitchPlanBegun, info))
        return true;
    const int fd = ::openat(storage, kSwitchPlanBegun, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0 && writeAll(fd, switchPlanText(plan)) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::fsync(storage) != 0) {
        written = false;
        error = errno;
    }
    if (written)
        return true;
    why = "writing the copy of the plan " + std::string(kSwitchPlanBegun) + ": " + errorText(error);
    ::unlinkat(storage, kSwitchPlanBegun, 0);
    return false;
}

// Carries out a plan already switched to, then removes it: Finished, or
// Pending at the first step that fails. Every step may have been done before
// (a plan carried out again after a cut-off or a failure), and the version
// is recorded only once every file is in place.
SwitchResult carryOut(int storage, const std::string& storagePath, const SwitchPlan& plan)
{
    SwitchResult result;
    result.outcome = SwitchOutcome::Pending;
    if (!writeBegun(storage, plan, result.why))
        return result;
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
        if (programEnding()) {
            result.why = kEnding;
            return result;
        }
        // A folder there now is not the old version's file.
        const int error = SafePath::removeConfined(storagePath, removal);
        if (error == 0)
            ++result.removed;
        else if (error != ENOENT && error != EISDIR) {
            result.why = "removing " + removal + ": " + errorText(error);
            return result;
        }
    }
    if (programEnding()) {
        result.why = kEnding;
        return result;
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
    // Left behind, a start without a plan removes it.
    ::unlinkat(storage, kSwitchPlanBegun, 0);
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

// A plan file as read: not there, whole, not readable now (an open or read
// error: kept for a later try), or damaged (cut short, changed, not a plan
// of this release: never carried out).
enum class PlanFile { Absent, Whole, Unreadable, Damaged };

PlanFile readPlan(int storage, const char* name, SwitchPlan& plan, std::string& why, timespec* written = nullptr)
{
    const int fd = ::openat(storage, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return PlanFile::Absent;
        // A link in its place is not the plan a manager wrote.
        why = error == ELOOP ? "it is a symbolic link" : errorText(error);
        return error == ELOOP ? PlanFile::Damaged : PlanFile::Unreadable;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        why = errorText(errno);
        ::close(fd);
        return PlanFile::Unreadable;
    }
    if (written)
        *written = info.st_mtim;
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxPlanBytes) {
        why = "it is no plain file of at most " + std::to_string(kMaxPlanBytes) + " bytes";
        ::close(fd);
        return PlanFile::Damaged;
    }
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, &text[done], text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = errorText(errno);
            ::close(fd);
            return PlanFile::Unreadable;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return parsePlan(text, plan, why) ? PlanFile::Whole : PlanFile::Damaged;
}

// Whether a folder below `name` (itself included) was changed after `since`:
// a file moved out of a staged folder changes that folder's time. Staged
// files are all written before their plan.
bool changedAfter(int folder, const std::string& name, const timespec& since)
{
    struct stat info;
    if (!statAt(folder, name, info) || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_mtim.tv_sec > since.tv_sec ||
        (info.st_mtim.tv_sec == since.tv_sec && info.st_mtim.tv_nsec > since.tv_nsec))
        return true;
    const int inner = openFolderAt(folder, name);
    if (inner < 0)
        return false;
    bool changed = false;
    for (const std::string& child : namesIn(inner))
        if ((changed = changedAfter(inner, child, since)))
            break;
    ::close(inner);
    return changed;
}

int openStorage(const std::string& storage)
{
    return ::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Recoveries of one folder in this process run one at a time, so that a
// second manager made on a folder waits for the first's recovery instead of
// finding its lock taken. The guard and the map are never destroyed (leaked
// on purpose): recovery threads may use them while the exit handlers run.
std::shared_ptr<std::mutex> folderMutex(int storage)
{
    static std::mutex* const guard = new std::mutex();
    static auto* const folders = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::mutex>>();
    struct stat info;
    if (::fstat(storage, &info) != 0)
        return std::make_shared<std::mutex>();
    std::lock_guard<std::mutex> lock(*guard);
    for (auto it = folders->begin(); it != folders->end();)
        it = it->second.expired() ? folders->erase(it) : std::next(it);
    auto& slot = (*folders)[{info.st_dev, info.st_ino}];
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

// What a start found of a plan.
enum class PlanState {
    None,       // no plan
    Whole,      // carried out
    Unreadable, // kept for a later start
    Undone,     // damaged before any of its files moved
    FromCopy,   // damaged once its files began to move: its copy carried out
    Kept,       // damaged once its files began to move, and no whole copy
};

// Whether a staged or work folder of the updater changed after its plan was
// written: for a damaged plan without a copy (an earlier release wrote none).
bool stagedChangedAfter(int root, const StorageLeftovers& leftovers, const timespec& planWritten)
{
    for (const auto* names : {&leftovers.staged, &leftovers.work})
        for (const std::string& name : *names)
            if (changedAfter(root, name, planWritten))
                return true;
    return false;
}

void logRecovery(const char* who, const std::string& storage, const SwitchResult& result, PlanState state,
                 const std::string& planWhy, const std::string& known)
{
    const char* folder = storage.c_str();
    switch (result.outcome) {
    case SwitchOutcome::Finished:
        if (state == PlanState::FromCopy)
            log("%s: the update cut off in %s was finished from the copy of its plan written before its files began "
                "to move (the plan does not read back whole: %s): %zu files put in place, %zu removed",
                who, folder, planWhy.c_str(), result.placed, result.removed);
        else
            log("%s: the update cut off in %s was finished: %zu files put in place, %zu removed", who, folder,
                result.placed, result.removed);
        break;
    case SwitchOutcome::Pending:
        if (state == PlanState::Unreadable)
            log("%s: the update cut off in %s is kept as it is: its plan cannot be read now (%s); nothing was removed, "
                "the recorded version is unchanged, and the next start tries again",
                who, folder, planWhy.c_str());
        else if (state == PlanState::Kept)
            log("%s: the update cut off in %s is kept as it is: its plan does not read back whole (%s) and its files "
                "had begun to move, but %s; the folder holds files of both versions: the plan, the staged files and "
                "the recorded version are kept, and the next start tries again",
                who, folder, planWhy.c_str(), known.c_str());
        else
            log("%s: the update cut off in %s could not be finished: %s; its plan is kept and the next start tries "
                "again (%zu files put in place by this start)",
                who, folder, result.why.c_str(), result.placed);
        break;
    case SwitchOutcome::Undone:
        if (state == PlanState::Undone)
            log("%s: the update cut off in %s was undone: its plan does not read back whole (%s) and none of its "
                "files had moved; %zu staged files removed, the installed version kept",
                who, folder, planWhy.c_str(), result.removed);
        else
            log("%s: the update cut off in %s before its switch was undone: %zu staged files removed, the installed "
                "version kept",
                who, folder, result.removed);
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
    return firstComponent == kSwitchPlanName || firstComponent == kSwitchPlanTemporary ||
           firstComponent == kSwitchPlanBegun;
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

namespace {

std::shared_ptr<void> showPlan(const std::string& storage, const SwitchPlan& plan);

// `begin` run by the main thread between frames, through `post`; by the
// calling worker itself once `stop` is set or the program ends first.
std::shared_ptr<void> beginBetweenFrames(const std::function<std::shared_ptr<void>()>& begin,
                                         const MainThreadPost& post, const std::atomic<bool>* stop)
{
    struct Handoff {
        Handoff() { ::sem_init(&done, 0, 0); }
        ~Handoff() { ::sem_destroy(&done); }
        std::mutex mutex;
        bool given = false;     // begun by the main thread
        bool abandoned = false; // the worker went on without it
        std::shared_ptr<void> shown;
        sem_t done;
    };
    auto handoff = std::make_shared<Handoff>();
    post([handoff, begin] {
        std::lock_guard<std::mutex> lock(handoff->mutex);
        if (handoff->abandoned)
            return;
        handoff->shown = begin();
        handoff->given = true;
        ::sem_post(&handoff->done);
    });
    for (;;) {
        timespec until{};
        ::clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 20 * 1000 * 1000;
        if (until.tv_nsec >= 1000 * 1000 * 1000) {
            until.tv_nsec -= 1000 * 1000 * 1000;
            ++until.tv_sec;
        }
        if (::sem_timedwait(&handoff->done, &until) == 0)
            break;
        if (programEnding() || (stop && stop->load()))
            break;
    }
    std::lock_guard<std::mutex> lock(handoff->mutex);
    if (handoff->given)
        return std::move(handoff->shown);
    handoff->abandoned = true;
    return begin();
}

} // namespace

SwitchResult switchStorage(const std::string& storage, const SwitchPlan& plan, std::atomic<bool>* switched,
                           const MainThreadPost& post, const std::atomic<bool>* stop)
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
    // A copy left by an earlier switch never stands for this one.
    if (::unlinkat(root, kSwitchPlanBegun, 0) != 0 && errno != ENOENT) {
        result.why = "the switch cannot be written: " + std::string(kSwitchPlanBegun) + ": " + errorText(errno);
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
    // The game reads the new version from now on, whole.
    const auto begin = [&storage, &plan, switched]() {
        std::shared_ptr<void> view = showPlan(storage, plan);
        if (switched)
            switched->store(true, std::memory_order_release);
        return view;
    };
    std::shared_ptr<void> shown = post ? beginBetweenFrames(begin, post, stop) : begin();
    ::fsync(root);
    result = carryOut(root, storage, plan);
    result.shown = std::move(shown);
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
    std::string planWhy;
    std::string known;
    timespec planWritten{};
    PlanState state = PlanState::None;
    switch (readPlan(root, kSwitchPlanName, plan, planWhy, &planWritten)) {
    case PlanFile::Absent:
        // A copy left after its plan went.
        ::unlinkat(root, kSwitchPlanBegun, 0);
        break;
    case PlanFile::Whole:
        state = PlanState::Whole;
        result = carryOut(root, storage, plan);
        break;
    case PlanFile::Unreadable:
        // Not a damaged plan: nothing is undone or removed until it reads.
        state = PlanState::Unreadable;
        result.outcome = SwitchOutcome::Pending;
        result.why = "its plan cannot be read now: " + planWhy;
        break;
    case PlanFile::Damaged: {
        // Never carried out in part: undone only when none of its files moved
        // (no copy: its carry-out never began), else carried out from its copy.
        SwitchPlan copy;
        std::string copyWhy;
        const PlanFile begun = readPlan(root, kSwitchPlanBegun, copy, copyWhy);
        if (begun == PlanFile::Whole) {
            state = PlanState::FromCopy;
            plan = copy;
            result = carryOut(root, storage, plan);
        } else if (begun == PlanFile::Absent && !stagedChangedAfter(root, leftovers, planWritten)) {
            state = PlanState::Undone;
            ::unlinkat(root, kSwitchPlanName, 0);
            result.outcome = SwitchOutcome::Undone;
        } else {
            state = PlanState::Kept;
            result.outcome = SwitchOutcome::Pending;
            known = begun == PlanFile::Absent ? "it has no copy (a plan of an earlier release)"
                    : begun == PlanFile::Unreadable ? "its copy cannot be read now (" + copyWhy + ")"
                                                    : "its copy does not read back whole either (" + copyWhy + ")";
            result.why = "its plan does not read back whole (" + planWhy + ") and its files had begun to move, but " +
                         known;
        }
        break;
    }
    }
    const bool pending = result.outcome == SwitchOutcome::Pending;
    // A plan not known keeps everything it may need.
    const bool keepAll = state == PlanState::Unreadable || state == PlanState::Kept;
    bool undone = false;
    if (::unlinkat(root, kSwitchPlanTemporary, 0) == 0)
        undone = true;
    for (const std::string& leftover : leftovers.staged) {
        struct stat info;
        if ((pending && (keepAll || planNeeds(plan, leftover))) || !statAt(root, leftover, info))
            continue;
        const size_t removed = removeTreeAt(root, leftover);
        if (result.outcome != SwitchOutcome::Finished && !pending) {
            result.removed += removed;
            undone = true;
        }
    }
    for (const std::string& leftover : leftovers.work)
        if (!(pending && (keepAll || planNeeds(plan, leftover))))
            removeTreeAt(root, leftover);
    if (result.outcome == SwitchOutcome::Nothing && undone)
        result.outcome = SwitchOutcome::Undone;
    ::close(root);
    logRecovery(who, storage, result, state, planWhy, known);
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

namespace {

// The plan a recovery under way will carry out, for an answer at once: the
// plan when it reads whole, or its copy when the plan reads damaged. None
// larger than maxBytes is read.
bool readPlannedOutcome(const std::string& storage, size_t maxBytes, SwitchPlan& plan)
{
    const int root = openStorage(storage);
    if (root < 0)
        return false;
    struct stat info;
    std::string why;
    auto read = [&](const char* name) {
        if (!statAt(root, name, info) || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > maxBytes)
            return PlanFile::Unreadable;
        plan = SwitchPlan();
        return readPlan(root, name, plan, why);
    };
    const PlanFile found = read(kSwitchPlanName);
    const bool whole =
        found == PlanFile::Whole || (found == PlanFile::Damaged && read(kSwitchPlanBegun) == PlanFile::Whole);
    ::close(root);
    return whole;
}

} // namespace

std::string plannedSource(const std::string& storage, const std::string& recorded, size_t maxBytes)
{
    SwitchPlan plan;
    if (!readPlannedOutcome(storage, maxBytes, plan))
        return std::string();
    for (const auto& rename : plan.renames)
        if (rename.second == recorded)
            return rename.first;
    return std::string();
}

std::shared_ptr<void> showPlannedFiles(const std::string& storage, size_t maxBytes)
{
    SwitchPlan plan;
    if (!readPlannedOutcome(storage, maxBytes, plan))
        return nullptr;
    return showPlan(storage, plan);
}

namespace {

std::shared_ptr<void> showPlan(const std::string& storage, const SwitchPlan& plan)
{
    FolderMoves moves;
    moves.folder = storage;
    if (!plan.stagedFolder.empty())
        moves.stagedFolder = plan.stagedFolder + "/";
    for (const auto& rename : plan.renames)
        moves.renames.emplace(rename.second, rename.first);
    moves.removals.insert(plan.removals.begin(), plan.removals.end());
    // Shown until the last holder lets go.
    struct Shown {
        explicit Shown(std::string shown) : folder(std::move(shown)) {}
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;
        ~Shown() { endFolderMoves(folder); }
        const std::string folder;
    };
    beginFolderMoves(std::move(moves));
    return std::make_shared<Shown>(storage);
}

} // namespace

std::shared_ptr<UpdateWork> startUpdateWork(std::function<void(const std::atomic<bool>& stop)> work)
{
    auto share = std::make_shared<UpdateWork>();
    startLastingWorker(std::move(work), std::shared_ptr<std::atomic<bool>>(share, &share->stop));
    return share;
}

void letUpdateWorkGo(const std::shared_ptr<UpdateWork>& work, StorageLock& lock)
{
    if (!work)
        return;
    work->lock = std::move(lock);
    work->stop = true;
}

void recoverInBackground(std::string storage, StorageLeftovers leftovers, const char* who, RecoveryLock lock,
                         std::function<void(const SwitchResult&)> ended)
{
    startLastingWorker([storage = std::move(storage), leftovers = std::move(leftovers), who, lock,
                        ended = std::move(ended)](const std::atomic<bool>&) mutable {
        const SwitchResult result = recoverStorage(storage, leftovers, who, lock);
        if (ended)
            ended(result);
        ended = nullptr;
    });
}

} // namespace cc::extension
