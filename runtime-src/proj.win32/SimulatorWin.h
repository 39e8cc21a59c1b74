// The Windows player shell: gathers the project settings, creates the
// application delegate, the GL view with its window and the player, puts its
// window procedure in front of the game window's, and runs the engine's
// application loop. Its window procedure holds the scripts' close veto,
// writes debug text that other programs send into the debug log, turns menu
// commands and dropped files into AppEvents and opens the About dialog. The
// development menus it can build act on those events.
#pragma once

#include "ProjectConfig/ProjectConfig.h"
#include "base/EventListenerCustom.h"
#include "base/Vector.h"
#include "math/Math.h"
#include "windows_stub.h"

#include <fstream>
#include <memory>
#include <string>

class AppDelegate;

namespace cc {
class EventCustom;
}

class SimulatorWin {
public:
    // The one shell, created with a default configuration on first call.
    static SimulatorWin* getInstance();
    virtual ~SimulatorWin();

    // The start-up; the application loop's result.
    int runShell();

    virtual void quit();
    // Starts another player at this window's place with this configuration, then quits.
    virtual void relaunch();
    virtual void openNewPlayer();
    // Starts the program again with the configuration's options; false when
    // no process was started.
    virtual bool openPlayerProcess(const ProjectConfig& config);
    virtual void openProject(const ProjectConfig& config);
    virtual int getWindowX();
    virtual int getWindowY();
    virtual void showShellWindow(bool visible);

    // Fills a configuration from the process arguments and "config.json".
    void loadProjectSettings(ProjectConfig& config);
    std::string getExePath() const;
    // getExePath with "/" separators, cut before the last "/".
    std::string getExeDirectory() const;
    void setDefaultGLContextAttrs();
    void setFrameZoom(float frameZoom);
    // Opens the debug log for writing (emptied); it stays closed on failure.
    void openDebugLog(const std::string& path);
    // Writes the text and a newline to the debug log when it is open.
    void writeDebugLine(const std::string& text);
    void showAboutDialog();
    // Sends WM_CLOSE to the game window.
    void requestWindowClose();
    // The user's documents folder with "/" separators and a trailing "/";
    // empty when the system names none.
    std::string getDocumentsDirectory() const;
    // The executable's folder made absolute, without a trailing separator;
    // empty when the module path cannot be read.
    std::string getExeFullDirectory() const;

    // Puts the File, View and Help items on the player's menu service (when
    // the player has one) and listens to "APP.EVENT" and "APP.EVENT.DROP".
    void buildMenus();
    // A click on an unchecked menu item: quit, relaunch, zoom, orientation,
    // screen size or the About dialog.
    void onMenuEvent(cc::EventCustom* event);
    // A dropped folder that holds "config.json" becomes the project, also
    // for the runtime.
    void onDropEvent(cc::EventCustom* event);

    const ProjectConfig& getProjectConfig() const { return _project; }
    HWND getMainWindow() const { return _hwnd; }

    // The hooked window procedure; 0 while the shell does not exist.
    static LRESULT CALLBACK windowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Puts windowProc in front of the window's procedure.
    static void hookWindowProc(HWND hWnd);
    // The scale of the screen's DPI: 1.25 from 120, 1.5 from 144, 2 from 192, else 1.
    static float dpiScale(int dpi);
    static float screenDpiScale();

    // The window size and the zoom of a frame on a screen of the given scale:
    // a retina frame is scaled up and keeps zoom 1, any other keeps its size
    // and is zoomed by the scale.
    static float frameForScreen(const cc::Size& frame, bool retina, float scale, cc::Size* windowSize);

protected:
    SimulatorWin() = default;

    ProjectConfig _project;
    HWND _hwnd = nullptr;
    AppDelegate* _app = nullptr;
    std::unique_ptr<std::ofstream> _writeDebugLogFile;
    // The listeners buildMenus added, removed with the shell.
    cc::Vector<cc::EventListenerCustom*> _menuListeners;
};
