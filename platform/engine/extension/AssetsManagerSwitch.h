// How both updaters install an update whole or not at all. The new files are
// staged completely in a folder of the storage folder; the switch to them is
// one atomic step, the rename of a small plan file (".switch") naming what to
// move. Before that rename nothing of the installed version has changed;
// after it the plan is the truth until it is carried out whole: every step is
// checked, in an order that may be cut and run again (the staged files
// merged, the old files removed, then the version recorded, then the plan
// removed), and a step that fails stops there, keeping the plan, what it
// names and the recorded version for the next start, which goes on forward.
// The plan file ends with its own length and checksum: one that does not
// read back whole is never carried out in part; the update is undone (staged
// files removed, the recorded version kept). Files are moved between folders
// opened one component at a time, never following a symbolic link.
//
// Cost: a switch or a recovery walks the staged folder once to check it and
// once to move it (one rename per staged entry that meets a folder of the
// storage, one per whole new folder), plus one syncfs before the plan is
// written and one before it is removed.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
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
    Pending,     // a step failed: the plan, what it still needs and the recorded version kept
    Undone,      // a cut-off update undone: its staged files removed, the recorded version kept
    Busy,        // another manager holds the storage folder
};

struct SwitchResult {
    SwitchOutcome outcome = SwitchOutcome::Nothing;
    size_t placed = 0;  // files put in place by this run
    size_t removed = 0; // files of the old version removed, or staged files removed when undone
    std::string why;    // the step that failed, or why a plan was refused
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
SwitchResult switchStorage(const std::string& storage, const SwitchPlan& plan);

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
// left by a cut-off switch, or undoes one that does not read back whole,
// then removes the leftovers the plan does not still need. Busy while
// another manager holds the folder's lock. What was finished or undone is
// logged in one line, `who` first.
SwitchResult recoverStorage(const std::string& storage, const StorageLeftovers& leftovers, const char* who,
                            RecoveryLock lock);

// Before an update stages anything, by the lock's holder: a plan an earlier
// update left pending is carried out first (nothing but its own leftovers
// removed); false, why set, while it still cannot be.
bool finishPendingSwitch(const std::string& storage, const char* who, std::string& why);

// recoverStorage on a thread of its own; `ended` is called on that thread
// when it is over. Destroying it waits for the end.
class StorageRecovery {
public:
    StorageRecovery(std::string storage, StorageLeftovers leftovers, const char* who, RecoveryLock lock,
                    std::function<void()> ended);
    ~StorageRecovery();
    StorageRecovery(const StorageRecovery&) = delete;
    StorageRecovery& operator=(const StorageRecovery&) = delete;

    // Waits for the end; the outcome.
    const SwitchResult& wait();

private:
    SwitchResult _result;
    std::thread _thread;
};

} // namespace cc::extension
