/*
 * Keeps a process-wide list of folders whose planned moves are under way and tells, for a path,
 * where its file is to be read now. beginFolderMoves and endFolderMoves change the list under one
 * mutex; plannedPlace searches it, first by the path as spelled, then with the links of its parent
 * folder resolved, and the functions that open, name or identify a file act on its answer. Plans
 * are shared and constant, so a lookup can go on using one after releasing the lock, even when it
 * is replaced or ended meanwhile.
 */
#include "platform/FolderMoves.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cc {

namespace {

namespace fs = std::filesystem;

struct Shown {
    std::shared_ptr<const FolderMoves> moves; // its folder in normalFolder's spelling
    std::string real;                         // the same folder with its links resolved
    // Begins not yet matched by an end; the entry is erased when this reaches 0.
    int begun = 0;
};

// Never destroyed: a worker may end its moves after the exit handlers ran.
struct Registry {
    // Guards folders and realFolders.
    std::mutex mutex;
    std::vector<Shown> folders;
    std::unordered_map<std::string, std::string> realFolders; // a folder read from -> its links resolved
    // The size of folders, stored under the mutex but read without it, so that lookups can skip
    // the lock when there is nothing to find.
    std::atomic<int> count{0};
};

Registry& registry()
{
    static Registry* shown = new Registry();
    return *shown;
}

// Folder prefixes end in '/', so "res/" does not match "resources/a.png".
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The folder with its links resolved, as far as it exists.
std::string realFolder(const std::string& folder)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(folder, error);
    return error ? folder : normalFolder(real.string());
}

// The shown folder holding `path` (normalised), and its part of the path.
std::shared_ptr<const FolderMoves> holder(Registry& r, const std::string& path, std::string& relative)
{
    for (const Shown& shown : r.folders)
        for (const std::string* folder : {&shown.moves->folder, &shown.real})
            if (startsWith(path, *folder)) {
                // For folder "/data/res/" and path "/data/res/img/a.png" this is "img/a.png", the
                // form the plan's keys have.
                relative = path.substr(folder->size());
                return shown.moves;
            }
    return nullptr;
}

} // namespace

std::string normalFolder(const std::string& path)
{
    std::string folder = fs::path(path).lexically_normal().string();
    // The closing slash makes prefix comparisons stop at a whole folder name. An empty path stays
    // empty instead of turning into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void beginFolderMoves(FolderMoves moves)
{
    moves.folder = normalFolder(moves.folder);
    // Resolved before the lock is taken, so that lookups do not wait for the disk.
    std::string real = realFolder(moves.folder);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.realFolders.clear();
    auto next = std::make_shared<const FolderMoves>(std::move(moves));
    for (Shown& shown : r.folders)
        if (shown.moves->folder == next->folder) {
            // A repeated begin swaps the plan in place and counts up, so the folder keeps one
            // entry.
            shown.moves = std::move(next);
            shown.real = std::move(real);
            ++shown.begun;
            return;
        }
    r.folders.push_back({std::move(next), std::move(real), 1});
    r.count.store(static_cast<int>(r.folders.size()), std::memory_order_release);
}

void endFolderMoves(const std::string& folder)
{
    // Compared with the folder's normal spelling, not with its resolved links, so an end has to
    // name the folder by the path its begin used.
    const std::string normal = normalFolder(folder);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.realFolders.clear();
    for (auto it = r.folders.begin(); it != r.folders.end(); ++it)
        if (it->moves->folder == normal) {
            // After two begins, one end leaves the count at 1 and the plan in force; the second
            // erases it.
            if (--it->begun == 0)
                r.folders.erase(it);
            break;
        }
    r.count.store(static_cast<int>(r.folders.size()), std::memory_order_release);
}

PlannedPlace plannedPlace(const std::string& path, std::string& from)
{
    Registry& r = registry();
    if (r.count.load(std::memory_order_acquire) == 0)
        return PlannedPlace::Here;
    const fs::path spelled = fs::path(path).lexically_normal();
    std::string relative;
    std::shared_ptr<const FolderMoves> moves;
    std::string parent = normalFolder(spelled.parent_path().string());
    bool known = false;
    {
        // Under the lock only strings are compared: the path as spelled, then the cached
        // resolution of its parent. The disk is asked further down, unlocked, when neither gives
        // an answer.
        std::lock_guard<std::mutex> lock(r.mutex);
        moves = holder(r, spelled.string(), relative);
        if (!moves) {
            const auto real = r.realFolders.find(parent);
            known = real != r.realFolders.end();
            if (known)
                moves = holder(r, real->second + spelled.filename().string(), relative);
        }
    }
    if (!moves && !known) {
        // Spelled through a link: its folder, links resolved, is compared.
        std::string real = realFolder(parent);
        std::lock_guard<std::mutex> lock(r.mutex);
        moves = holder(r, real + spelled.filename().string(), relative);
        // Cached even when no plan holds the path, so the next file from this folder needs no disk
        // access. If another thread stored the same parent meanwhile, its entry stays.
        r.realFolders.emplace(std::move(parent), std::move(real));
    }
    if (!moves)
        return PlannedPlace::Here;
    // The staged files themselves are read where they are.
    if (relative.empty() || (!moves->stagedFolder.empty() && startsWith(relative + '/', moves->stagedFolder)))
        return PlannedPlace::Here;
    // Renames are looked up before removals, so a path listed in both is read from its source.
    const auto renamed = moves->renames.find(relative);
    if (renamed != moves->renames.end()) {
        from = moves->folder + renamed->second;
        return PlannedPlace::Elsewhere;
    }
    if (moves->removals.count(relative))
        return PlannedPlace::Removed;
    if (moves->stagedFolder.empty())
        return PlannedPlace::Here;
    // A file the plan does not name is assumed to be staged under the same relative path:
    // "img/a.png" with staged folder "new/" gives "new/img/a.png" inside the folder. It may not be
    // there, which is why callers fall back to the path itself.
    from = moves->folder + moves->stagedFolder + relative;
    return PlannedPlace::Elsewhere;
}

int openPlannedFile(const std::string& path)
{
    std::string from;
    const PlannedPlace place = plannedPlace(path, from);
    if (place == PlannedPlace::Removed) {
        // Reported like a missing file, although it may still be on the disk.
        errno = ENOENT;
        return -1;
    }
    if (place == PlannedPlace::Elsewhere) {
        const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        // Moved meanwhile: it is at its place now.
        if (fd >= 0)
            return fd;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::string plannedReadPath(const std::string& path)
{
    std::string from;
    struct stat st;
    if (plannedPlace(path, from) == PlannedPlace::Elsewhere && ::stat(from.c_str(), &st) == 0)
        return from;
    return path;
}

bool plannedFileIdentity(const std::string& path, FileIdentity& identity)
{
    std::string from;
    const PlannedPlace place = plannedPlace(path, from);
    if (place == PlannedPlace::Removed)
        return false;
    struct stat st;
    // Tries the source before the path, in the order openPlannedFile does; `st` holds the result
    // of whichever stat succeeded.
    if ((place == PlannedPlace::Elsewhere && ::stat(from.c_str(), &st) == 0) || ::stat(path.c_str(), &st) == 0) {
        identity = FileIdentity(st);
        return true;
    }
    return false;
}

} // namespace cc
