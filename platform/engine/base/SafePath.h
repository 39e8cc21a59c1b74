// Relative paths from outside the program (archive entries, manifest
// assets, uploaded files) and the files they name below a root folder.
// One rule decides which paths are safe; files are then opened one
// component at a time below the root without following symbolic links, so
// nothing swapped in between a check and its use can lead outside.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace cc {

class SafePath {
public:
    // A path longer than this is refused.
    static constexpr size_t kMaxBytes = 1024;
    enum Flags : unsigned {
        kSlashOnly = 0,
        // Archive entry names: "\" separates components like "/".
        kBackslashSeparates = 1,
    };

    // A safe path is not empty, at most kMaxBytes long, holds no control
    // byte, ":" or (without kBackslashSeparates) "\", and is made of
    // components separated by single separators: none empty (no leading or
    // trailing separator, no doubled one), none "." or "..".
    static bool isSafe(const std::string& path, unsigned flags = kSlashOnly);
    // The components of a safe path.
    static std::vector<std::string> components(const std::string& path, unsigned flags = kSlashOnly);

    // The calls below take a safe relative path (they refuse others with
    // EACCES) and return -1 with errno set on failure. A symbolic link on
    // the way fails with EACCES.

    // Opens relative below root with the open(2) flags; with O_CREAT the
    // missing folders on the way are made. The result is a regular file.
    static int openConfined(const std::string& root, const std::string& relative, int flags, mode_t mode = 0644);
    // Opens the folder relative below root, making missing folders when
    // create is set.
    static int openConfinedFolder(const std::string& root, const std::string& relative, bool create);
    // Opens the folder holding relative's last component; leaf receives
    // that component.
    static int openConfinedParent(const std::string& root, const std::string& relative, bool create,
                                  std::string& leaf);
    // Removes the file (never a folder) relative below root: 0 when removed,
    // otherwise the error (ENOENT when nothing is there).
    static int removeConfined(const std::string& root, const std::string& relative);
};

} // namespace cc
