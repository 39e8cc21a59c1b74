// How both updaters install an update whole or not at all. The new files are
// staged completely in a folder of the storage folder; the switch to them is
// one atomic step, the rename of a small plan file (".switch") naming what to
// move. Before that rename nothing of the installed version has changed;
// after it the plan is the truth until it is carried out whole: every step is
// checked, in an order that may be cut and run again (the staged files
// merged, the old files removed, then the version recorded, then the plan
// removed), and a step that fails stops there, keeping the plan, what it
// names and the recorded version for the next start, which goes on forward.
// The plan file ends with its own length and checksum, and its carry-out
// first writes a copy of it (".switch.begun", synced), removed after it. A
// plan that cannot be read now (an open or read error) is kept with all it
// may need, for a later start. One that reads back damaged is never carried
// out in part: with no copy (none of its files moved) the update is undone,
// staged files removed and the recorded version kept; with a whole copy the
// copy is carried out; else everything is kept and the line says so. Files
// are moved between folders opened one component at a time, never following
// a symbolic link.
//
// Cost: a switch or a recovery walks the staged folder once to check it and
// once to move it (one rename per staged entry that meets a folder of the
// storage, one per whole new folder), plus one syncfs before the plan is
// written and one before it is removed, and the plan written twice (the
// copy: one more fsync of the file and of the folder). The switch of an
// update running now waits, on its worker, for the main thread's next frame
// to show its plan (never the other way round); the view is freed once the
// end is told.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cc::extension {

// The storage folder's lock (flock on the folder itself): one update at a
// time in a folder, across managers and processes; the kernel lets it go
// when the process dies.
class StorageLock {
public:
    StorageLock() = default;
    // Takes the lock when free; held() tells.
    explicit StorageLock(const std::string& storage);
    ~StorageLock();
    StorageLock(StorageLock&& other) noexcept;
    StorageLock& operator=(StorageLock&& other) noexcept;
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;

    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

// What an updater's worker shares with its manager: the work's stop flag,
// and the storage folder's lock, which a manager that goes while the work
// runs hands over, so that the folder stays locked until the work is over.
// Nothing waits for the work: it stops between pieces (a switch under way
// is finished) and the program's end stops it too.
struct UpdateWork {
    std::atomic<bool> stop{false};
    StorageLock lock;
};

// Starts `work` on a lasting worker (base/WorkerThreads.h), reading the
// returned share's stop flag; the worker holds the share until its end.
std::shared_ptr<UpdateWork> startUpdateWork(std::function<void(const std::atomic<bool>& stop)> work);

// A manager that goes: its work, when any, is told to stop and given the
// manager's lock.
void letUpdateWorkGo(const std::shared_ptr<UpdateWork>& work, StorageLock& lock);

// What a switch does, in order: the staged folder merged over the storage
// folder (a staged file replaces the file at its place, folders merge), the
// removals (files of the old version the new one does not install), the
// renames of staged files (the version, a manifest: recorded last), and,
// once the plan is gone, the leftovers (folders or files) removed whole.
// Names are relative to the storage folder.
struct SwitchPlan {
    std::string stagedFolder;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> removals;
    std::vector<std::string> leftovers;
};

// What a manager may leave in its storage folder. Staged: an update under
// way, whose presence at a start means it was cut off (its removal is an
// undoing, and is said). Work: files kept between checks, removed quietly.
struct StorageLeftovers {
    std::vector<std::string> staged;
    std::vector<std::string> work;
};

// The outcome of a switch, or of a start's look at a storage folder.
enum class SwitchOutcome {
    Nothing,     // no switch was under way (a cut-off update's staged files may have been removed: Undone)
    NotSwitched, // the plan was not written: the installed version untouched
    Finished,    // the plan carried out whole, the new version recorded
    Pending,     // a step failed, or the plan cannot be read or carried out: the plan, what it may
                 // need and the recorded version kept
    Undone,      // a cut-off update undone: its staged files removed, the recorded version kept
    Busy,        // another manager holds the storage folder
};

struct SwitchResult {
    SwitchOutcome outcome = SwitchOutcome::Nothing;
    size_t placed = 0;  // files put in place by this run
    size_t removed = 0; // files of the old version removed, or staged files removed when undone
    std::string why;    // the step that failed, or why a plan was refused
    // A switch of an update running now: FileUtils reads the folder as its
    // plan leaves it from the plan's rename on, until the last holder of
    // this (the one that tells the end) lets go. Null otherwise.
    std::shared_ptr<void> shown;
};

// The names of the plan file and of its temporary file; names an update may
// not use.
extern const char* const kSwitchPlanName;
extern const char* const kSwitchPlanTemporary;
bool isSwitchName(const std::string& firstComponent);

// The bytes of the plan file for `plan`, its length and checksum included.
std::string switchPlanText(const SwitchPlan& plan);

// Whether `stagedFolder` (relative to storage) can be merged over storage:
// no symbolic link on either side, no staged file where a folder is and no
// staged folder where a file is. conflict names the first path that cannot.
bool canMergeStaged(const std::string& storage, const std::string& stagedFolder, std::string& conflict);

// Checks that every folder the plan writes to can be written, flushes what
// was staged, writes the plan (a temporary file, synced, then renamed: the
// switch) and carries it out. NotSwitched (the installed version untouched)
// when a folder cannot be written or the plan cannot be; Pending when a step
// failed after the switch; Finished otherwise. why says which.
// From the plan's rename on, the folder's files are read as the plan leaves
// them (result.shown) and `switched`, when given, is set, both before any
// file moves. With `post` (a hand-off of a task to the main thread) that is
// done by the main thread between two frames, so that no frame reads the
// old version then the new one: the worker waits for it, or does it itself
// once `stop` is set or the program ends (a task that will not run).
using MainThreadPost = std::function<void(std::function<void()>)>;
SwitchResult switchStorage(const std::string& storage, const SwitchPlan& plan,
                           std::atomic<bool>* switched = nullptr, const MainThreadPost& post = nullptr,
                           const std::atomic<bool>* stop = nullptr);

// Whether a start finds anything to finish or undo: a plan, its temporary
// file or a staged leftover. A few lookups; takes no lock.
bool switchUnderWay(const std::string& storage, const StorageLeftovers& leftovers);

// How a recovery takes the storage folder's lock.
enum class RecoveryLock {
    Take,       // takes it, after any recovery of the folder running in this process
    TakeIfFree, // the same, but Busy at once while another recovery of it runs
    Held,       // the caller holds it
};

// At a start (or before an update, by the lock's holder): carries out a plan
// left by a cut-off switch, keeps one that cannot be read now, or undoes one
// that reads back damaged before any of its files moved, then removes the
// leftovers the plan does not still need. A damaged plan without a copy is
// judged moved when a staged or work folder changed after it was written. Busy while
// another manager holds the folder's lock. What was finished or undone is
// logged in one line, `who` first.
SwitchResult recoverStorage(const std::string& storage, const StorageLeftovers& leftovers, const char* who,
                            RecoveryLock lock);

// Before an update stages anything, by the lock's holder: a plan an earlier
// update left pending is carried out first (nothing but its own leftovers
// removed); false, why set, while it still cannot be.
bool finishPendingSwitch(const std::string& storage, const char* who, std::string& why);

// The staged file (relative to storage) that a whole plan in the folder
// records as `recorded` ("version", "cached.manifest"): what a recovery
// under way will leave there. Empty without a plan that reads back whole,
// one larger than maxBytes (not read), or one not naming it. Reads the plan
// once; takes no lock.
std::string plannedSource(const std::string& storage, const std::string& recorded, size_t maxBytes);

// A plan larger than this (a package's is a few lines, an update's lists its
// removals) is not read on the main thread: no answer comes from it.
constexpr size_t kMaxPlanReadInFrame = size_t(1) << 20;

// While a start's recovery of `storage` runs, FileUtils reads the folder's
// files as its plan will leave them (platform/FolderMoves.h), until the last
// holder of what this returns lets go. The plan is read on the calling
// thread, as plannedSource reads it; none is shown (null) without a plan
// that reads whole.
std::shared_ptr<void> showPlannedFiles(const std::string& storage, size_t maxBytes);

// recoverStorage on a worker that may outlive the manager that starts it
// and that ends with the program (base/WorkerThreads.h): a recovery at the
// program's end stops between steps, its plan kept for the next start.
// `ended` runs on that worker with the outcome and owns what it uses;
// nothing waits for it.
void recoverInBackground(std::string storage, StorageLeftovers leftovers, const char* who, RecoveryLock lock,
                         std::function<void(const SwitchResult&)> ended);

} // namespace cc::extension
