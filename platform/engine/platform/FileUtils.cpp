// FileUtils on the POSIX file system.
#include "platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "base/AsyncTaskPool.h"
#include "base/Scheduler.h"
#include "base/Wake.h"
#include "platform/FolderMoves.h"

namespace cc {

namespace fs = std::filesystem;

namespace {

// Read and written without a lock, so the first getInstance and destroyInstance must not run at
// the same time as other calls to them.
FileUtils* s_instance = nullptr;

// Asynchronous work that still holds the instance: destroyInstance waits for
// it. A token is released when its task has run or was dropped; its release
// wakes that wait without waiting for it.
std::mutex s_pendingMutex;
Wake s_pendingDone;
// Number of tokens not yet released; guarded by s_pendingMutex.
int s_pending = 0;

std::shared_ptr<void> pendingToken()
{
    {
        std::lock_guard<std::mutex> lock(s_pendingMutex);
        ++s_pending;
    }
    // A shared_ptr made with a deleter runs it even for a null pointer. Copies of a task share the
    // one token, so the count falls once, when the last copy goes.
    return std::shared_ptr<void>(nullptr, [](void*) {
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(s_pendingMutex);
            last = --s_pending == 0;
        }
        // Decided under the lock but done after it, so the woken thread does not run straight into
        // a held mutex.
        if (last)
            s_pendingDone.wakeAll();
    });
}

// `at(place)` for a path as an update's moves under way will leave it
// (platform/FolderMoves.h): at the file the plan moves there while it has
// not moved, else at the path itself; false for a file the plan removes.
template <class At>
bool atPlannedPlace(const std::string& path, At&& at)
{
    std::string from;
    const PlannedPlace place = plannedPlace(path, from);
    if (place == PlannedPlace::Removed)
        return false;
    // Moved meanwhile: it is at its place now.
    if (place == PlannedPlace::Elsewhere && at(from))
        return true;
    // Also reached after a failed try at the planned source, so `at` may run twice and has to
    // leave its output untouched when it returns false.
    return at(path);
}

bool plannedStat(const std::string& path, struct stat& st)
{
    // stat follows links: a link to a file counts as that file, and a link to nothing counts as
    // missing.
    return atPlannedPlace(path, [&st](const std::string& place) { return ::stat(place.c_str(), &st) == 0; });
}

bool pathExists(const std::string& path)
{
    struct stat st;
    return plannedStat(path, st);
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    // The order matters, as st is filled only when the first test succeeds.
    return plannedStat(path, st) && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return plannedStat(path, st) && S_ISDIR(st.st_mode);
}

std::string withTrailingSlash(std::string path)
{
    // An empty path stays empty, because adding a slash would turn "no folder" into the root.
    // "src" becomes "src/", and "src/" stays as it is.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Folder of the running program, with a trailing "/".
std::string programFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable: for /opt/app/run the result is "/opt/app/".
    // When it cannot be read the result is empty, and relative resource paths then count from the
    // current directory.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    return withTrailingSlash(exe.parent_path().string());
}

std::string defaultWritablePath()
{
    // Only an absolute XDG_CONFIG_HOME counts. Without one, a HOME of /home/me gives
    // "/home/me/.config/dorvane/", and with neither the folder lies below /tmp.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/dorvane/";
}

// unique_ptr does not call its deleter for null, so fclose is not handed a null file.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Appends the whole content of the regular file at path to out; false, out
// as it was, when it cannot be read.
template <class Buffer>
bool readFileAt(const std::string& path, Buffer& out)
{
    struct stat at;
    // Tested before opening, because fopen would wait on a pipe with no writer, and a folder may
    // open for reading and fail only at the first read.
    if (path.empty() || ::stat(path.c_str(), &at) != 0 || !S_ISREG(at.st_mode))
        return false;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    // The buffer may hold earlier content; this is where a failed read cuts it back to.
    const size_t start = out.size();
    // Room for the whole file at once: no copies as it grows.
    struct stat st;
    // The size is only a hint for the reserve. The loop reads to the end of the file, so one that
    // has grown or reports size 0 is still read whole.
    if (::fstat(fileno(file.get()), &st) == 0 && st.st_size > 0)
        out.reserve(out.size() + static_cast<size_t>(st.st_size));
    char chunk[64 * 1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (!std::ferror(file.get()))
        return true;
    out.resize(start);
    return false;
}

// Appends the whole content of a regular file to out, read where an
// update's moves under way leave it: from the staged file until it moved.
template <class Buffer>
bool readWholeFile(const std::string& path, Buffer& out)
{
    return atPlannedPlace(path, [&out](const std::string& place) { return readFileAt(place, out); });
}

bool writeWholeFile(const std::string& path, const void* bytes, size_t size)
{
    if (path.empty())
        return false;
    FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw)
        return false;
    FilePtr file(raw);
    // With size 0 the pointer may be null, so fwrite is left out; the file is still created,
    // empty, and that counts as success.
    bool written = size == 0 || std::fwrite(bytes, 1, size, raw) == size;
    // Buffered bytes may reach the disk only now, so a full disk can show up first in fclose. It
    // stands before the && so that the file is closed after a failed write too, and release()
    // keeps FilePtr from closing it again.
    return std::fclose(file.release()) == 0 && written;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    if (!s_instance)
        s_instance = new FileUtils();
    return s_instance;
}

void FileUtils::destroyInstance()
{
    {
        std::unique_lock<std::mutex> lock(s_pendingMutex);
        // Queued tasks may hold `this`, so the instance must outlast them. A task must not call
        // destroyInstance itself: it would wait for its own token.
        s_pendingDone.sleepUntil(lock, [] { return s_pending == 0; });
    }
    delete s_instance;
    // A later getInstance builds a new instance, without the search paths, dictionary and links
    // set on this one.
    s_instance = nullptr;
}

FileUtils::FileUtils() : _defaultResRootPath(programFolder()) {}

std::string FileUtils::resolveSearchPath(const std::string& path) const
{
    // The root ends in "/" or is empty, so plain joining is enough: "src" below "/opt/app/" is
    // "/opt/app/src" before normalFolder.
    return normalFolder(isAbsolutePath(path) ? path : _defaultResRootPath + path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    // The paths are kept as given, so that relative ones can be resolved again when the root
    // changes and can be tried below the current directory. Duplicates are dropped only from
    // _searchPaths, so the two lists need not match index by index.
    _originalSearchPaths = searchPaths;
    _searchPaths.clear();
    for (const std::string& path : searchPaths) {
        std::string folder = resolveSearchPath(path);
        if (std::find(_searchPaths.begin(), _searchPaths.end(), folder) == _searchPaths.end())
            _searchPaths.push_back(std::move(folder));
    }
    purgeCachedEntries();
}

// A folder already listed keeps its place when added at the back, but moves to the head when added
// at the front.
void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::string folder = resolveSearchPath(path);
    const auto listed = std::find(_searchPaths.begin(), _searchPaths.end(), folder);
    if (listed != _searchPaths.end()) {
        if (!front)
            return; // searched already
        _searchPaths.erase(listed);
        // Compared by the folder they resolve to, since the same folder may have been given once
        // as a relative and once as an absolute path.
        _originalSearchPaths.erase(std::remove_if(_originalSearchPaths.begin(), _originalSearchPaths.end(),
                                                  [&](const std::string& given) {
                                                      return resolveSearchPath(given) == folder;
                                                  }),
                                   _originalSearchPaths.end());
    }
    if (front) {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), path);
        _searchPaths.insert(_searchPaths.begin(), std::move(folder));
    } else {
        _originalSearchPaths.push_back(path);
        _searchPaths.push_back(std::move(folder));
    }
    purgeCachedEntries();
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    // The slash is needed because resolveSearchPath simply joins the two strings.
    _defaultResRootPath = withTrailingSlash(path);
    // Re-base the relative search paths.
    std::vector<std::string> original = _originalSearchPaths;
    // Goes through setSearchPaths so that the folders are resolved anew, duplicates dropped and
    // the cache emptied; the copy keeps its argument apart from the member it assigns.
    setSearchPaths(original);
}

std::string FileUtils::getWritablePath() const
{
    // A path that was set is returned as it stands, and its folder is not created here.
    if (!_writablePath.empty())
        return _writablePath;
    std::string path = defaultWritablePath();
    std::error_code ec;
    // Errors are ignored: the path comes back even when the folder could not be made, and a later
    // write into it then returns false.
    fs::create_directories(path, ec);
    return path;
}

void FileUtils::purgeCachedEntries()
{
    // The mutex guards the cache alone. Search paths, dictionary and links have no lock, so their
    // setters must not run while another thread looks up a name.
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _fullPathCache.clear();
}

// Lists folders in the order fullPathForFilename tries them: the search paths, the current
// directory, then the relative search paths below it. Resolution subfolders are not listed.
std::vector<std::string> FileUtils::getSearchedFolders() const
{
    std::vector<std::string> folders;
    const auto add = [&folders](std::string folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    };
    for (const std::string& folder : _searchPaths)
        add(folder);
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // The current directory may have been deleted or be out of reach; the search paths alone are
    // the answer then.
    if (ec)
        return folders;
    const std::string here = normalFolder(cwd.string());
    add(here);
    for (const std::string& searchPath : _originalSearchPaths) {
        if (!isAbsolutePath(searchPath))
            add(normalFolder(here + searchPath));
    }
    return folders;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    if (name.empty())
        return std::string();
    // The name is translated first, by the dictionary and then by the links, each applied once. A
    // dictionary entry from "a" to "b" therefore makes the link of "b" count, not that of "a".
    std::string filename = getNewFilename(name);
    if (_fileLinkEnabled) {
        auto link = _fileLinks.find(filename);
        if (link != _fileLinks.end())
            filename = link->second;
    }
    // An absolute name is used where it points or not at all; it is neither searched for nor
    // cached.
    if (isAbsolutePath(filename))
        return pathExists(filename) ? filename : std::string();

    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        auto cached = _fullPathCache.find(filename);
        if (cached != _fullPathCache.end()) {
            // A cached file may have gone since, and then it is searched for again. A file that
            // appears later in an earlier search path is noticed only after purgeCachedEntries.
            if (pathExists(cached->second))
                return cached->second;
            _fullPathCache.erase(cached);
        }
    }

    for (const std::string& searchPath : _searchPaths) {
        for (const std::string& resolution : _searchResolutionsOrder) {
            // Plain joining works as each part ends in "/" or is empty: "/opt/app/res/", "hd/" and
            // "a.png" give "/opt/app/res/hd/a.png". All resolutions of one folder are tried before
            // the next folder.
            std::string candidate = searchPath + resolution + filename;
            if (pathExists(candidate)) {
                // The search ran without the lock, so the file system is not probed under it; two
                // threads that find the same name just store it one after the other.
                std::lock_guard<std::mutex> lock(_cacheMutex);
                _fullPathCache[filename] = candidate;
                return candidate;
            }
        }
    }

    // Not cached: the current directory may change between calls.
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec) {
        for (const std::string& resolution : _searchResolutionsOrder) {
            std::string candidate = withTrailingSlash(cwd.string()) + resolution + filename;
            if (pathExists(candidate))
                return candidate;
        }
        // A relative search path ("src/") of a project that lives elsewhere
        // than the program is found below the current directory too.
        for (const std::string& searchPath : _originalSearchPaths) {
            // An absolute path does not depend on the current directory and was tried in the first
            // loop.
            if (isAbsolutePath(searchPath))
                continue;
            for (const std::string& resolution : _searchResolutionsOrder) {
                std::string candidate =
                    withTrailingSlash(cwd.string()) + withTrailingSlash(searchPath) + resolution + filename;
                if (pathExists(candidate))
                    return candidate;
            }
        }
    }
    // An empty string means not found; the readers and listFolder take it as a missing file or
    // folder.
    return std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const
{
    size_t slash = relativeFile.rfind('/');
    // Keeps the slash: "b.png" relative to "ui/a.plist" gives "ui/b.png", and without a slash the
    // name stands alone. Whether the file exists is not checked.
    std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    _filenameLookupDict = filenameLookupDict;
    purgeCachedEntries();
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    auto it = _filenameLookupDict.find(filename);
    // An entry that is not a string counts as no entry, so the name is kept.
    if (it == _filenameLookupDict.end() || it->second.getType() != Value::Type::STRING)
        return filename;
    return it->second.asString();
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    _searchResolutionsOrder.clear();
    for (const std::string& order : searchResolutionsOrder)
        _searchResolutionsOrder.push_back(withTrailingSlash(order));
    // The plain folder, an empty entry, must be in the list or files outside the resolution
    // subfolders would not be found. {"hd"} becomes {"hd/", ""}.
    if (std::find(_searchResolutionsOrder.begin(), _searchResolutionsOrder.end(), std::string())
        == _searchResolutionsOrder.end())
        _searchResolutionsOrder.emplace_back();
    purgeCachedEntries();
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string resolution = withTrailingSlash(order);
    if (front)
        _searchResolutionsOrder.insert(_searchResolutionsOrder.begin(), resolution);
    else if (!_searchResolutionsOrder.empty() && _searchResolutionsOrder.back().empty())
        _searchResolutionsOrder.insert(_searchResolutionsOrder.end() - 1, resolution);
    else
        _searchResolutionsOrder.push_back(resolution);
    purgeCachedEntries();
}

namespace {

// The entries of a resolved folder as full paths, sorted; folders end in "/".
std::vector<std::string> listFolder(const std::string& full)
{
    std::vector<std::string> files;
    if (!isDirectory(full))
        return files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(withTrailingSlash(full), ec)) {
        std::string path = entry.path().string();
        std::error_code typeError;
        // Follows links, so a link to a folder gets the slash too. An entry whose type cannot be
        // read is listed as a file.
        files.push_back(entry.is_directory(typeError) ? path + "/" : path);
    }
    // The order in which a directory is read is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Linked folders are listed but not entered, so a link loop ends.
void listFolderRecursively(const std::string& full, std::vector<std::string>& files)
{
    for (const std::string& path : listFolder(full)) {
        files.push_back(path);
        std::error_code ec;
        // The slash is cut off first, because with it the system would look at the folder behind
        // the link and not at the link.
        if (path.back() == '/' && !fs::is_symlink(path.substr(0, path.size() - 1), ec))
            listFolderRecursively(path, files);
    }
}

} // namespace

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    return listFolder(fullPathForFilename(dirPath));
}

void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    // The entries are added to what the caller's vector already holds; a null vector is ignored.
    if (files)
        listFolderRecursively(fullPathForFilename(dirPath), *files);
}

bool FileUtils::isFileExist(const std::string& filename) const
{
    return isRegularFile(fullPathForFilename(filename));
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    return isDirectory(fullPathForFilename(dirPath));
}

Data FileUtils::getDataFromFile(const std::string& filename) const
{
    std::vector<unsigned char> bytes;
    Data data;
    if (readWholeFile(fullPathForFilename(filename), bytes))
        data.copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return data;
}

// A missing file and an empty one both give an empty string; isFileExist tells them apart.
std::string FileUtils::getStringFromFile(const std::string& filename) const
{
    std::string text;
    if (!readWholeFile(fullPathForFilename(filename), text))
        text.clear();
    return text;
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) const
{
    // The path is used as given, without search paths or dictionary, and folders missing on the
    // way are not created.
    return writeWholeFile(fullPath, dataStr.data(), dataStr.size());
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const
{
    // Null data has size 0 here, so it writes an empty file.
    return writeWholeFile(fullPath, data.getBytes(), data.isNull() ? 0 : static_cast<size_t>(data.getSize()));
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) const
{
    std::string folder = withTrailingSlash(path);
    return renameFile(folder + oldname, folder + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) const
{
    if (oldfullpath.empty() || newfullpath.empty())
        return false;
    // Within one file system an existing target is replaced in a single step; a move to another
    // file system fails.
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) const
{
    // This test follows links, so a link to a folder is refused here and left to removeDirectory.
    if (filepath.empty() || isDirectory(filepath))
        return false;
    // Removes a link itself, not the file it points to.
    return ::unlink(filepath.c_str()) == 0;
}

bool FileUtils::createDirectory(const std::string& dirPath) const
{
    if (dirPath.empty())
        return false;
    std::error_code ec;
    fs::create_directories(dirPath, ec);
    // create_directories reports false for a folder that was there already, so success is judged
    // by what exists afterwards.
    return isDirectory(dirPath);
}

bool FileUtils::removeDirectory(const std::string& dirPath) const
{
    if (dirPath.empty())
        return false;
    std::error_code ec;
    // The link is not followed, so for a link to a folder remove_all takes away the link and
    // leaves the folder's content. A missing path gives false.
    fs::file_status status = fs::symlink_status(dirPath, ec);
    if (ec || !(fs::is_directory(status) || fs::is_symlink(status)))
        return false;
    fs::remove_all(dirPath, ec);
    return !ec;
}

long FileUtils::getFileSize(const std::string& filepath) const
{
    std::string full = isAbsolutePath(filepath) ? filepath : fullPathForFilename(filepath);
    struct stat st;
    // Missing files and folders give -1, which keeps them apart from an empty file's 0.
    if (full.empty() || !plannedStat(full, st) || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long>(st.st_size);
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    size_t slash = filePath.find_last_of('/');
    size_t dot = filePath.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "dir.d/file" has no extension,
    // "dir.d/B.PNG" has ".png", and "a.tar.gz" has ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = filePath.substr(dot);
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return extension;
}

template <class Result>
void FileUtils::runAsync(std::function<Result()> work, std::function<void(Result)> callback) const
{
    // Shared by the two closures: the work fills it on the IO thread, and the callback reads it
    // afterwards.
    auto result = std::make_shared<Result>();
    AsyncTaskPool::TaskCallBack done;
    // The result is moved out, so done is good for one call. Without a callback done stays empty
    // and the work runs all the same.
    if (callback)
        done = [result, callback = std::move(callback)](void*) { callback(std::move(*result)); };
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO, std::move(done), nullptr,
        [result, work = std::move(work), token = pendingToken()] { *result = work(); });
}

// The template's body is only in this source file, so uses with bool from other files link to this
// instantiation.
template void FileUtils::runAsync<bool>(std::function<bool()>, std::function<void(bool)>) const;

// Names are resolved on the calling thread; the IO thread only works on the
// resolved paths, never on the search paths or dictionaries.
void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) const
{
    runAsync<bool>([full = fullPathForFilename(filename)] { return isRegularFile(full); }, std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) const
{
    runAsync<bool>([full = fullPathForFilename(dirPath)] { return isDirectory(full); }, std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback) const
{
    // The path is copied, as the caller's string may be gone by the time the task runs. `this`
    // stays valid because destroyInstance waits for the token.
    runAsync<bool>([this, dirPath] { return createDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) const
{
    runAsync<bool>([this, dirPath] { return removeDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback) const
{
    runAsync<bool>([this, filepath] { return removeFile(filepath); }, std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(long)> callback) const
{
    // Resolved here, so that getFileSize, which takes an absolute path as it is, has no need of
    // the search paths on the IO thread.
    const std::string full = isAbsolutePath(filepath) ? filepath : fullPathForFilename(filepath);
    runAsync<long>([this, full] { return full.empty() ? -1L : getFileSize(full); }, std::move(callback));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback) const
{
    runAsync<bool>([this, path, oldname, name] { return renameFile(path, oldname, name); }, std::move(callback));
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback) const
{
    runAsync<bool>([this, oldfullpath, newfullpath] { return renameFile(oldfullpath, newfullpath); },
                   std::move(callback));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback) const
{
    // The text is taken by value and moved into the task, so the caller may change its own string
    // while the write is pending.
    runAsync<bool>([this, dataStr = std::move(dataStr), fullPath] { return writeStringToFile(dataStr, fullPath); },
                   std::move(callback));
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                    std::function<void(bool)> callback) const
{
    runAsync<bool>([this, dict = std::move(dict), fullPath] { return writeValueMapToFile(dict, fullPath); },
                   std::move(callback));
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback) const
{
    runAsync<bool>(
        [this, vecData = std::move(vecData), fullPath] { return writeValueVectorToFile(vecData, fullPath); },
        std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath,
                               std::function<void(std::vector<std::string>)> callback) const
{
    runAsync<std::vector<std::string>>([full = fullPathForFilename(dirPath)] { return listFolder(full); },
                                       std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const
{
    // Unlike the direct call, which appends to the caller's vector, this gathers into a vector of
    // its own that is moved to the callback.
    runAsync<std::vector<std::string>>(
        [full = fullPathForFilename(dirPath)] {
            std::vector<std::string> files;
            listFolderRecursively(full, files);
            return files;
        },
        std::move(callback));
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    ValueMap dict = getValueMapFromFile(filename);
    auto metadata = dict.find("metadata");
    auto names = dict.find("filenames");
    // The file must hold a map "metadata" and a map "filenames", and the version below must be 1;
    // otherwise the dictionary in use stays as it is.
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP || names == dict.end()
        || names->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    // Replaces the whole dictionary, with no merging, and empties the cache.
    setFilenameLookupDictionary(names->second.asValueMap());
}

void FileUtils::setFileLinkEnable(bool enable)
{
    _fileLinkEnabled = enable;
    purgeCachedEntries();
}

// A link file holds lines "name=target"; blank lines and lines starting with
// "#" are skipped. Later lines win; the links of earlier files stay.
void FileUtils::loadFileLink(std::string linkFile)
{
    // A file that cannot be read gives an empty text, and no link is added.
    std::string text = getStringFromFile(linkFile);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline; start then ends up past the text and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lets files with CR LF line ends work, as the CR would otherwise become part of the
        // target.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t equals = line.find('=');
        // Both name and target must be non-empty, so "=x" and "x=" are skipped. The first "="
        // splits the line: "a=b=c" links "a" to "b=c". Spaces are kept.
        if (line.empty() || line[0] == '#' || equals == std::string::npos || equals == 0
            || equals + 1 == line.size())
            continue;
        // Links may be loaded before or after setFileLinkEnable; lookups use them only while it is
        // on.
        _fileLinks[line.substr(0, equals)] = line.substr(equals + 1);
    }
    purgeCachedEntries();
}

} // namespace cc
