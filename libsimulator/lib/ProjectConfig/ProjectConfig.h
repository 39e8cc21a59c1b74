// The player's project configuration: project folder, entry script, writable
// folder, frame size and scale, window position, console and debug log,
// development ports and extra search paths. A plain value type.
//
// Paths are held normalised: Windows-form paths ("D:\game") with "\", a project
// folder that starts with "/" with "/", and the script file, writable path and
// path list relative to the project as "$(PROJDIR)" followed by a separator.
// Readers ask for resolved paths, where the macro becomes the project folder.
#pragma once

#include "math/Math.h"

#include <string>
#include <vector>

#define kProjectConfigProjectDir 0x1
#define kProjectConfigScriptFile 0x2
#define kProjectConfigWritablePath 0x8
#define kProjectConfigFrameSize 0x10
#define kProjectConfigFrameScale 0x20
#define kProjectConfigShowConsole 0x40
#define kProjectConfigWriteDebugLog 0x100
#define kProjectConfigWindowOffset 0x200
#define kProjectConfigDebugger 0x400
#define kProjectConfigListen 0x800
#define kProjectConfigSearchPath 0x1000
#define kProjectConfigFirstSearchPath 0x2000
#define kProjectConfigAll 0x3fff

#define kProjectConfigDebuggerNone 0
#define kProjectConfigDebuggerLDT 1
#define kProjectConfigDebuggerCodeIDE 2
#define kProjectConfigDebuggerStudio 3

class ProjectConfig {
public:
    ProjectConfig();

    static const char* const kProjectDirMacro;

    std::string getProjectDir() const;
    void setProjectDir(const std::string& projectDir);

    std::string getScriptFile() const;
    std::string getScriptFileFullPath() const;
    void setScriptFile(const std::string& scriptFile);

    std::string getWritablePath() const;
    std::string getWritableFullPath() const;
    void setWritablePath(const std::string& writablePath);

    std::string getPathList() const;
    std::string getResolvedPathList() const;
    std::vector<std::string> getPathListItems() const;
    void setPathList(const std::string& pathList);
    void addPath(const std::string& path);

    cc::Size getFrameSize() const;
    void setFrameSize(const cc::Size& frameSize);
    bool isLandscapeFrame() const;
    bool isPortraitFrame() const;
    void makeFrameLandscape();
    void makeFramePortrait();
    void flipFrame();

    float getFrameScale() const;
    void setFrameScale(float frameScale);

    bool isShowConsole() const;
    void setShowConsole(bool showConsole);
    // A flag kept for callers; nothing here reads it.
    bool isReservedFlag() const;
    void setReservedFlag(bool flag);
    bool isWriteDebugLog() const;
    void setWriteDebugLog(bool writeDebugLog);
    void setDebugLogFilePath(const std::string& logFile);
    std::string getDebugLogFilePath() const;

    cc::Vec2 getWindowOffset() const;
    void setWindowOffset(const cc::Vec2& windowOffset);

    int getDebuggerType() const;
    void setDebuggerType(int debuggerType);

    bool isAppMenu() const;
    void setAppMenu(bool appMenu);
    bool isResizeWindow() const;
    void setResizeWindow(bool resizeWindow);
    bool isRetinaDisplay() const;
    void setRetinaDisplay(bool retinaDisplay);

    int getConsolePort() const;
    void setConsolePort(int port);
    int getUploadPort() const;
    void setUploadPort(int port);

    const std::string& getListenAddress() const;
    void setListenAddress(const std::string& address);

    const std::vector<std::string>& getSearchPaths() const;
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    const std::vector<std::string>& getFirstSearchPaths() const;
    void setFirstSearchPaths(const std::vector<std::string>& searchPaths);

    // Chooses the engine's JSON or binary localization manager by the
    // file's extension, loads the file and makes the manager current.
    void loadLanguageData(const std::string& languageDataPath);

    // Reads options from the process arguments (program path first).
    void parseCommandLine(const std::vector<std::string>& args);
    // The options that reproduce this configuration, for the bits of mask.
    std::vector<std::string> makeCommandLineArgs(unsigned int mask = kProjectConfigAll) const;
    // The same as one command line; values with blanks are quoted.
    std::string makeCommandLine(unsigned int mask = kProjectConfigAll) const;

    // The project folder and writable folder exist, and so does the script.
    bool checkPaths() const;
    // Writes the configuration to the engine log.
    void dump();

    // A path is absolute when it has a drive ("D:...") or starts with "/".
    static bool isDrivePath(const std::string& path);
    static bool isAbsolutePath(const std::string& path);

private:
    struct Entry {
        std::string text;
        bool commandLineForm; // already quoted for a command line
    };

    std::vector<Entry> makeCommandLineEntries(unsigned int mask) const;
    void normalizePaths();
    char projectSeparator() const;
    char separatorFor(const std::string& path) const;
    std::string withSeparators(const std::string& path) const;
    std::string toProjectRelative(const std::string& path) const;
    std::string resolvePath(const std::string& path) const;

    std::string _projectDir;
    std::string _scriptFile;
    std::string _pathList;
    std::string _writablePath;
    cc::Size _frameSize;
    float _frameScale;
    bool _showConsole;
    bool _reservedFlag;
    bool _writeDebugLog;
    cc::Vec2 _windowOffset;
    int _debuggerType;
    bool _appMenu;
    bool _resizeWindow;
    bool _retinaDisplay;
    std::string _debugLogFile;
    int _consolePort;
    int _uploadPort;
    std::string _listenAddress;
    std::vector<std::string> _searchPaths;
    std::vector<std::string> _firstSearchPaths;
};
