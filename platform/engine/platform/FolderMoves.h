// Files an update is moving into a folder. A start that finds an update's
// plan cut off carries it out on a worker while the game already reads its
// files; until a file has moved, FileUtils reads it from where the plan
// takes it from, so a game reads the planned version whole, never a mix of
// the two. A file moves by one rename: one read finds it at one place or
// the other.
//
// A folder is one folder however its path is spelled: doubled or trailing
// slashes, ".", ".." and a link to it are compared as the same folder.
//
// Cost: nothing while no folder is shown this way (one atomic load per
// lookup); otherwise a lock, a path normalised and a few string compares per
// lookup, one realpath per folder read from (kept until the next begin or
// end), and one more stat for a file of the folder.
#pragma once

#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cc {

// One spelling of a folder, the one search paths use: "res", "./res",
// "res//", "res/." and "a/../res" are "res/" (no link is followed).
std::string normalFolder(const std::string& path);

struct FolderMoves {
    std::string folder;       // absolute, in any spelling
    std::string stagedFolder; // relative to folder, ends in '/'; empty: none
    std::unordered_map<std::string, std::string> renames; // destination -> source, relative to folder
    std::unordered_set<std::string> removals;             // relative to folder
};

// Reads of moves.folder follow the plan until as many ends as begins of it;
// a later begin replaces what an earlier one gave.
void beginFolderMoves(FolderMoves moves);
void endFolderMoves(const std::string& folder);

// Where to open an absolute path now: the file the plan moves there while it
// has not moved, else the path itself; -1 (errno ENOENT) for a file the plan
// removes. An open(2) of O_RDONLY | O_CLOEXEC.
int openPlannedFile(const std::string& path);

// The path to read an absolute path at now, for a reader that opens it by
// its name itself: the file the plan moves there while it has not moved,
// else the path (also for a file the plan removes: the reader finds what is
// on the disk).
std::string plannedReadPath(const std::string& path);

// What tells a file from another that was at its path before (a switch
// renamed a new version over it).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    FileIdentity() = default;
    explicit FileIdentity(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim)
    {
    }
    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// The identity of the file an absolute path reads now (as openPlannedFile
// opens it); false when there is none.
bool plannedFileIdentity(const std::string& path, FileIdentity& identity);

enum class PlannedPlace {
    Here,      // read the path itself
    Elsewhere, // read `from` while it is there, else the path
    Removed,   // the plan removes it
};

// Where to read an absolute path now.
PlannedPlace plannedPlace(const std::string& path, std::string& from);

} // namespace cc
