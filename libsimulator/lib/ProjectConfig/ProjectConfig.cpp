// Project configuration: defaults, accessors and the path rules.
#include "ProjectConfig/ProjectConfig.h"

#include "platform/FileUtils.h"

#include <sstream>
#include <utility>

// Settings are held as plain values, while paths are rewritten into one stored form that does not
// depend on where the project lies. The setters for the project folder, script and writable path,
// and addPath, store their raw input and then run normalizePaths over all the paths together. The
// getters for full paths go the other way through resolvePath, which puts the current project
// folder in place of the macro. Because stored paths carry the macro, changing the project folder
// moves them along with it.
const char* const ProjectConfig::kProjectDirMacro = "$(PROJDIR)";

namespace {

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare clips the range to the text's length, so a text shorter than the prefix simply
    // differs, and an empty prefix matches everything.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

ProjectConfig::ProjectConfig()
    : _frameSize(960, 640)
    , _frameScale(1.0f)
    , _showConsole(true)
    , _reservedFlag(false)
    , _writeDebugLog(false)
    , _windowOffset(0, 0)
    , _debuggerType(kProjectConfigDebuggerNone)
    , _appMenu(true)
    , _resizeWindow(false)
    , _retinaDisplay(false)
    , _debugLogFile("debug.log")
    , _consolePort(6010)
    , _uploadPort(6020)
{
    // With no project folder yet, the script file and writable path both become "$(PROJDIR)\", so
    // they are not empty even on a fresh object.
    normalizePaths();
}

bool ProjectConfig::isDrivePath(const std::string& path)
{
    // At least one character must follow the colon: "D:\" and "D:x" count, "D:" alone does not.
    // The first character is not examined.
    return path.size() > 2 && path[1] == ':';
}

bool ProjectConfig::isAbsolutePath(const std::string& path)
{
    return isDrivePath(path) || (!path.empty() && path[0] == '/');
}

// Windows form ("\") unless the project folder is a POSIX path.
char ProjectConfig::projectSeparator() const
{
    // An empty folder gives "\", as do "D:/game" and "a\b"; "/home/game" and "a/b" give "/".
    if (_projectDir.empty() || isDrivePath(_projectDir) || _projectDir.find('\\') != std::string::npos)
        return '\\';
    return '/';
}

char ProjectConfig::separatorFor(const std::string& path) const
{
    // The path's own form wins over the project's: an absolute path keeps its native separator
    // even when the project folder uses the other one. Only relative paths, including those with
    // the macro, follow the project.
    if (isDrivePath(path))
        return '\\';
    if (!path.empty() && path[0] == '/')
        return '/';
    return projectSeparator();
}

std::string ProjectConfig::withSeparators(const std::string& path) const
{
    char separator = separatorFor(path);
    std::string out = path;
    for (auto& c : out)
        if (isSeparator(c))
            c = separator;
    return out;
}

// With project folder "D:\game\", "D:\game\src\a.js" becomes "$(PROJDIR)\src\a.js" and "src\a.js"
// gives the same result. The comparison is by exact characters, so the path must have been through
// withSeparators first. The folder's trailing separator keeps "D:\game2\a.js" from matching; that
// path stays absolute.
std::string ProjectConfig::toProjectRelative(const std::string& path) const
{
    std::string macro = std::string(kProjectDirMacro) + projectSeparator();
    if (isAbsolutePath(path)) {
        if (!_projectDir.empty() && startsWith(path, _projectDir))
            return macro + path.substr(_projectDir.size());
        return path;
    }
    // A path that already starts with the macro is returned unchanged. normalizePaths runs after
    // many setters and relies on this, or each run would put another macro in front.
    if (!startsWith(path, kProjectDirMacro))
        return macro + path;
    return path;
}

std::string ProjectConfig::resolvePath(const std::string& path) const
{
    if (isAbsolutePath(path))
        return path;
    if (path.empty())
        return _projectDir;
    if (startsWith(path, kProjectDirMacro)) {
        std::string rest = path.substr(std::string(kProjectDirMacro).size());
        // _projectDir already ends with a separator when it is set, so the one after the macro is
        // dropped: "$(PROJDIR)\src" becomes "D:\game\src", not "D:\game\\src".
        if (!rest.empty() && isSeparator(rest[0]))
            rest.erase(0, 1);
        return _projectDir + rest;
    }
    return path;
}

void ProjectConfig::normalizePaths()
{
    // The project folder first: it decides the separator of relative paths.
    _projectDir = withSeparators(_projectDir);
    if (!_projectDir.empty()) {
        // toProjectRelative, resolvePath and getDebugLogFilePath all depend on this trailing
        // separator.
        if (!isSeparator(_projectDir.back()))
            _projectDir += separatorFor(_projectDir);
        if (_writablePath.empty())
            _writablePath = _projectDir;
    }
    _writablePath = withSeparators(_writablePath);
    // The separator is added before the path is made relative. Otherwise a writable path of
    // "D:\game" would be shorter than the project folder "D:\game\", fail the prefix test and stay
    // absolute.
    if (!_writablePath.empty() && !isSeparator(_writablePath.back()))
        _writablePath += separatorFor(_writablePath);
    _writablePath = toProjectRelative(_writablePath);
    _scriptFile = toProjectRelative(withSeparators(_scriptFile));

    // Built in a separate string from the split items, so empty items disappear: "a;;b" becomes
    // two entries joined by one ";".
    std::string pathList;
    for (const auto& item : getPathListItems()) {
        if (!pathList.empty())
            pathList += ';';
        pathList += toProjectRelative(withSeparators(item));
    }
    _pathList = pathList;
}

std::string ProjectConfig::getProjectDir() const
{
    return _projectDir;
}

void ProjectConfig::setProjectDir(const std::string& projectDir)
{
    _projectDir = projectDir;
    normalizePaths();
}

std::string ProjectConfig::getScriptFile() const
{
    return _scriptFile;
}

std::string ProjectConfig::getScriptFileFullPath() const
{
    return resolvePath(_scriptFile);
}

void ProjectConfig::setScriptFile(const std::string& scriptFile)
{
    _scriptFile = scriptFile;
    normalizePaths();
}

std::string ProjectConfig::getWritablePath() const
{
    return _writablePath;
}

std::string ProjectConfig::getWritableFullPath() const
{
    return resolvePath(_writablePath);
}

void ProjectConfig::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
    normalizePaths();
}

std::string ProjectConfig::getPathList() const
{
    return _pathList;
}

std::string ProjectConfig::getResolvedPathList() const
{
    std::string list = _pathList;
    const std::string macro = kProjectDirMacro;
    // The search resumes after the inserted folder, so a macro inside the folder's own name is not
    // expanded again and the loop ends.
    for (size_t pos = list.find(macro); pos != std::string::npos; pos = list.find(macro, pos + _projectDir.size()))
        list.replace(pos, macro.size(), _projectDir);
    // A non-empty list ends in ";;" and an empty one yields ";". All separators are then turned
    // into "/", whatever the project's own form.
    if (!list.empty() && list.back() != ';')
        list += ';';
    list += ';';
    for (auto& c : list)
        if (isSeparator(c))
            c = '/';
    return list;
}

std::vector<std::string> ProjectConfig::getPathListItems() const
{
    std::vector<std::string> items;
    std::istringstream in(_pathList);
    for (std::string item; std::getline(in, item, ';');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

void ProjectConfig::setPathList(const std::string& pathList)
{
    _pathList = pathList;
}

void ProjectConfig::addPath(const std::string& path)
{
    if (path.empty())
        return;
    if (!_pathList.empty())
        _pathList += ';';
    // The new path is appended raw; normalizePaths then splits the list again, so a path
    // containing ";" counts as several entries.
    _pathList += path;
    normalizePaths();
}

cc::Size ProjectConfig::getFrameSize() const
{
    return _frameSize;
}

void ProjectConfig::setFrameSize(const cc::Size& frameSize)
{
    // Both sides must be positive, or the whole size is ignored and the old one kept.
    if (frameSize.width > 0 && frameSize.height > 0)
        _frameSize = frameSize;
}

bool ProjectConfig::isLandscapeFrame() const
{
    return _frameSize.width > _frameSize.height;
}

bool ProjectConfig::isPortraitFrame() const
{
    return _frameSize.height > _frameSize.width;
}

void ProjectConfig::makeFrameLandscape()
{
    // A square frame is neither landscape nor portrait. It is flipped here, which leaves it the
    // same.
    if (!isLandscapeFrame())
        flipFrame();
}

void ProjectConfig::makeFramePortrait()
{
    if (isLandscapeFrame())
        flipFrame();
}

void ProjectConfig::flipFrame()
{
    std::swap(_frameSize.width, _frameSize.height);
}

float ProjectConfig::getFrameScale() const
{
    return _frameScale;
}

void ProjectConfig::setFrameScale(float frameScale)
{
    // Zero, negative numbers and NaN fail this test and leave the scale unchanged.
    if (frameScale > 0)
        _frameScale = frameScale;
}

bool ProjectConfig::isShowConsole() const
{
    return _showConsole;
}

void ProjectConfig::setShowConsole(bool showConsole)
{
    _showConsole = showConsole;
}

bool ProjectConfig::isReservedFlag() const
{
    return _reservedFlag;
}

void ProjectConfig::setReservedFlag(bool flag)
{
    _reservedFlag = flag;
}

bool ProjectConfig::isWriteDebugLog() const
{
    return _writeDebugLog;
}

void ProjectConfig::setWriteDebugLog(bool writeDebugLog)
{
    _writeDebugLog = writeDebugLog;
}

void ProjectConfig::setDebugLogFilePath(const std::string& logFile)
{
    _debugLogFile = logFile;
}

std::string ProjectConfig::getDebugLogFilePath() const
{
    // The log file is stored as given, without the macro, and joined only when asked for, so a
    // relative name follows the current project folder: "debug.log" gives "D:\game\debug.log".
    // Without a folder the bare name is returned.
    return isAbsolutePath(_debugLogFile) ? _debugLogFile : _projectDir + _debugLogFile;
}

cc::Vec2 ProjectConfig::getWindowOffset() const
{
    return _windowOffset;
}

void ProjectConfig::setWindowOffset(const cc::Vec2& windowOffset)
{
    _windowOffset = windowOffset;
}

int ProjectConfig::getDebuggerType() const
{
    return _debuggerType;
}

void ProjectConfig::setDebuggerType(int debuggerType)
{
    _debuggerType = debuggerType;
}

bool ProjectConfig::isAppMenu() const
{
    return _appMenu;
}

void ProjectConfig::setAppMenu(bool appMenu)
{
    _appMenu = appMenu;
}

bool ProjectConfig::isResizeWindow() const
{
    return _resizeWindow;
}

void ProjectConfig::setResizeWindow(bool resizeWindow)
{
    _resizeWindow = resizeWindow;
}

bool ProjectConfig::isRetinaDisplay() const
{
    return _retinaDisplay;
}

void ProjectConfig::setRetinaDisplay(bool retinaDisplay)
{
    _retinaDisplay = retinaDisplay;
}

int ProjectConfig::getConsolePort() const
{
    return _consolePort;
}

void ProjectConfig::setConsolePort(int port)
{
    _consolePort = port;
}

int ProjectConfig::getUploadPort() const
{
    return _uploadPort;
}

void ProjectConfig::setUploadPort(int port)
{
    _uploadPort = port;
}

const std::string& ProjectConfig::getListenAddress() const
{
    return _listenAddress;
}

void ProjectConfig::setListenAddress(const std::string& address)
{
    _listenAddress = address;
}

// Returns a reference to the member, which setSearchPaths overwrites; copy the list if it must
// survive a change.
const std::vector<std::string>& ProjectConfig::getSearchPaths() const
{
    return _searchPaths;
}

void ProjectConfig::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    _searchPaths = searchPaths;
}

const std::vector<std::string>& ProjectConfig::getFirstSearchPaths() const
{
    return _firstSearchPaths;
}

void ProjectConfig::setFirstSearchPaths(const std::vector<std::string>& searchPaths)
{
    _firstSearchPaths = searchPaths;
}

bool ProjectConfig::checkPaths() const
{
    auto* files = cc::FileUtils::getInstance();
    // The writable path and script are checked in resolved form because the stored text begins
    // with the macro, which is no real folder. Checking stops at the first one that fails.
    return files->isDirectoryExist(_projectDir) && files->isDirectoryExist(getWritableFullPath()) &&
           files->isFileExist(getScriptFileFullPath());
}
