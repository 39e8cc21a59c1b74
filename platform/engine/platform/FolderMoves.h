// Files an update is moving into a folder. A start that finds an update's
// plan cut off carries it out on a worker while the game already reads its
// files; until a file has moved, FileUtils reads it from where the plan
// takes it from, so a game reads the planned version whole, never a mix of
// the two. A file moves by one rename: one read finds it at one place or
// the other.
//
// Cost: nothing while no folder is shown this way (one atomic load per
// lookup); otherwise a lock and a few string compares per lookup, and one
// more stat for a file of the folder.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cc {

struct FolderMoves {
    std::string folder;       // absolute, ends in '/'
    std::string stagedFolder; // relative to folder, ends in '/'; empty: none
    std::unordered_map<std::string, std::string> renames; // destination -> source, relative to folder
    std::unordered_set<std::string> removals;             // relative to folder
};

// Reads of moves.folder follow the plan until as many ends as begins of it;
// a later begin replaces what an earlier one gave.
void beginFolderMoves(FolderMoves moves);
void endFolderMoves(const std::string& folder);

enum class PlannedPlace {
    Here,      // read the path itself
    Elsewhere, // read `from` while it is there, else the path
    Removed,   // the plan removes it
};

// Where to read an absolute path now.
PlannedPlace plannedPlace(const std::string& path, std::string& from);

} // namespace cc
