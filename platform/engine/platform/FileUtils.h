// The engine's file utilities: name resolution through search paths, file
// and directory operations on the local POSIX file system, the writable path,
// property lists (read with tinyxml2 in FileUtilsPlist.cpp, written by
// FileUtilsPlistWriter.cpp), ZIP extraction (FileUtilsZip.cpp) and file
// links. Real: every operation reaches the disk; the asynchronous forms run
// on the task pool's IO thread and call back on the main thread. Lookups and
// reads in a folder whose cut-off update a start is finishing see the
// version its plan puts in place (platform/FolderMoves.h). Simplified:
// paths are POSIX ("/"-separated).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Data.h"
#include "base/Field.h"
#include "base/Value.h"

namespace cc {

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    // Resolves name (after the lookup dictionary): empty gives empty; an
    // absolute path is itself when it exists; otherwise the first search path
    // holding it (each resolution order tried in turn), then the current
    // directory (as an absolute path); the empty text when nothing matches.
    std::string fullPathForFilename(const std::string& filename) const;
    // The folder of relativeFile (up to its last "/") joined with filename.
    std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;

    // Name aliases: a string entry under filename replaces it before resolution.
    void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    std::string getNewFilename(const std::string& filename) const;

    // Sub-folders tried below each search path, stored with a trailing "/";
    // the empty order (the search path itself) is appended when a list lacks
    // it, and orders added at the back go before it when it is last.
    void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    void addSearchResolutionsOrder(const std::string& order, bool front = false);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return _searchResolutionsOrder; }

    // Search paths are stored absolute (a relative one lies under the default
    // resource root), in one spelling ("//", "." and "dir/.." taken out of
    // the path's text) with a trailing "/": "res", "./res", "res//" and
    // "res/." are one folder, listed once, where it first came (the paths
    // as given are kept as they were set).
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    // A folder already listed, in any spelling, is not listed again: at the
    // back it stays where it is, at the front it moves there.
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    // Every folder a relative name is looked for in, each once, in the order
    // they are searched: the search paths, then the current directory and the
    // relative search paths below it (scripts see this as getSearchPaths).
    std::vector<std::string> getSearchedFolders() const;
    // The paths as they were given.
    const std::vector<std::string>& getOriginalSearchPaths() const { return _originalSearchPaths; }

    // Stored with a trailing "/"; relative search paths are re-based on it.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }

    // Stored as given; unset, it is "$HOME/.config/dorvane/" (created on demand).
    std::string getWritablePath() const;
    void setWritablePath(const std::string& writablePath) { _writablePath = writablePath; }

    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    // A regular file, resolved like fullPathForFilename.
    bool isFileExist(const std::string& filename) const;
    // A directory, absolute or under a search path.
    bool isDirectoryExist(const std::string& dirPath) const;

    // The whole file; null when it cannot be read.
    Data getDataFromFile(const std::string& filename) const;
    // The whole file, zero bytes included; empty when it cannot be read.
    std::string getStringFromFile(const std::string& filename) const;
    bool writeStringToFile(const std::string& dataStr, const std::string& fullPath) const;
    bool writeDataToFile(const Data& data, const std::string& fullPath) const;

    // Property lists (XML): the root dict or array of the file or text;
    // empty when it cannot be read, is not a property list, its root is of
    // the other kind, or it nests deeper than kPlistMaxDepth containers.
    static constexpr int kPlistMaxDepth = 64;
    ValueMap getValueMapFromFile(const std::string& filename) const;
    ValueMap getValueMapFromData(const char* filedata, int filesize) const;
    ValueVector getValueVectorFromFile(const std::string& filename) const;

    // Renames path/oldname to path/name.
    bool renameFile(const std::string& path, const std::string& oldname, const std::string& name) const;
    bool renameFile(const std::string& oldfullpath, const std::string& newfullpath) const;
    bool removeFile(const std::string& filepath) const;
    // Creates the directory and any missing parents.
    bool createDirectory(const std::string& dirPath) const;
    // Removes the directory and everything below it.
    bool removeDirectory(const std::string& dirPath) const;
    // Bytes, -1 when the file is missing.
    long getFileSize(const std::string& filepath) const;
    // Extension of the last path component with its dot, lower case; empty when none.
    std::string getFileExtension(const std::string& filePath) const;

    // Entries of a directory (resolved like a file name) as full paths, sorted;
    // directories end in "/". Empty when it is not a directory.
    std::vector<std::string> listFiles(const std::string& dirPath) const;
    // Appends every file and directory below dirPath, depth first, sorted per
    // level; linked directories are listed, not entered.
    void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;

    // Asynchronous forms: the work runs on the task pool's IO thread and the
    // callback, when not empty, on the main thread with the result.
    void isFileExist(const std::string& filename, std::function<void(bool)> callback) const;
    void isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) const;
    void createDirectory(const std::string& dirPath, std::function<void(bool)> callback) const;
    void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) const;
    void removeFile(const std::string& filepath, std::function<void(bool)> callback) const;
    void getFileSize(const std::string& filepath, std::function<void(long)> callback) const;
    void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                    std::function<void(bool)> callback) const;
    void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                    std::function<void(bool)> callback) const;
    // A literal null callback would also convert to a name: it selects the
    // two-path asynchronous form.
    void renameFile(const std::string& oldfullpath, const std::string& newfullpath, std::nullptr_t) const
    {
        renameFile(oldfullpath, newfullpath, std::function<void(bool)>());
    }
    void writeStringToFile(std::string dataStr, const std::string& fullPath, std::function<void(bool)> callback) const;
    void writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback) const;
    void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                std::function<void(bool)> callback) const;
    void listFilesAsync(const std::string& dirPath, std::function<void(std::vector<std::string>)> callback) const;
    void listFilesRecursivelyAsync(const std::string& dirPath,
                                   std::function<void(std::vector<std::string>)> callback) const;

    // The property-list writer: a plist of the map or vector, written whole or not at all.
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) const { return writeValueMapToFile(dict, fullPath); }
    bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) const;
    bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) const;
    // The plist text of a map or a vector.
    static std::string plistTextOfMap(const ValueMap& dict);
    static std::string plistTextOfVector(const ValueVector& vecData);

    // Reads a lookup dictionary from a plist: its "filenames" map replaces
    // the lookup dictionary when "metadata"/"version" is 1.
    void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    // The path as the C library opens it (unchanged on this platform).
    std::string getSuitableFOpen(const std::string& filenameUtf8) const { return filenameUtf8; }

    // File links (docs/file-utils.md): a link file maps names to targets;
    // while links are enabled, fullPathForFilename resolves a linked name
    // through its target.
    void setFileLinkEnable(bool enable);
    bool isFileLinkEnabled() const { return _fileLinkEnabled; }
    void loadFileLink(std::string linkFile);

    // Extracts the archive into its own folder on the task pool's IO thread;
    // the callback receives the result on the main thread. Returns whether
    // the archive was readable and safe (docs/file-utils.md).
    bool decompressZip(const std::string& zipFile, std::function<void(bool)> callback);

    // Forgets resolved names.
    void purgeCachedEntries();

    // Whether a missing file would be reported in a popup; stored only.
    CC_FLAG(_popupNotify, PopupNotify, true)

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

private:
    FileUtils();
    ~FileUtils() = default;

    std::string resolveSearchPath(const std::string& path) const;
    // Runs work on the IO thread and hands its result to callback on the main thread.
    template <class Result>
    void runAsync(std::function<Result()> work, std::function<void(Result)> callback) const;

    std::vector<std::string> _searchPaths;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultResRootPath;
    std::string _writablePath;
    std::vector<std::string> _searchResolutionsOrder{std::string()};
    ValueMap _filenameLookupDict;
    mutable std::mutex _cacheMutex;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::unordered_map<std::string, std::string> _fileLinks;
    bool _fileLinkEnabled = false;
};

} // namespace cc
