// How both updaters install an update whole or not at all. The new files are
// staged completely in a folder of the storage folder; the switch to them is
// one atomic step, the rename of a small plan file (".switch") naming what to
// move. Before that rename nothing of the installed version has changed;
// after it the plan is carried out (renames only), and a program cut off on
// the way carries it out at its next start, before anything reads the
// folder. Files are moved between folders opened one component at a time,
// never following a symbolic link.
#pragma once

#include <atomic>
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

// What a switch does, in order: the staged folder merged over the storage
// folder (a staged file replaces the file at its place, folders merge), the
// renames of staged files (a version, a manifest), the removals, and the
// leftovers (folders or files) removed whole. Names are relative to the
// storage folder.
struct SwitchPlan {
    std::string stagedFolder;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> removals;
    std::vector<std::string> leftovers;
};

// The name of the plan file in the storage folder; names an update may not use.
extern const char* const kSwitchPlanName;
bool isSwitchName(const std::string& firstComponent);

// Whether `stagedFolder` (relative to storage) can be merged over storage:
// no symbolic link on either side, no staged file where a folder is and no
// staged folder where a file is. conflict names the first path that cannot.
bool canMergeStaged(const std::string& storage, const std::string& stagedFolder, std::string& conflict);

// Flushes what was staged, writes the plan (a temporary file, synced, then
// renamed: the switch) and carries it out. False, with the installed version
// untouched, when the plan could not be written (why says so).
bool switchStorage(const std::string& storage, const SwitchPlan& plan, std::string& why);

// At a start: carries out a plan left by a cut-off switch, then removes the
// leftovers given (what a cut-off update staged). Skipped while another
// manager holds the folder's lock.
void recoverStorage(const std::string& storage, const std::vector<std::string>& leftovers);

} // namespace cc::extension
