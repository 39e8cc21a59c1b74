// The Windows player shell (see SimulatorWin.h).
#include "SimulatorWin.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/headless/GLViewImpl.h"
#include "AppDelegate.h"
#include "AppEvent.h"
#include "DeviceInfo.h"
#include "Dorvane.h"
#include "GameModules.h"
#include "GameWindow.h"
#include "LangTable.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "ProjectConfig/ScreenSizePresets.h"
#include "ShellState.h"
#include "base/JsonText.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/PlayerMenuItem.h"
#include "platform/win32/PlayerWin.h"
#include "runtime/RuntimeEngine.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

namespace texts {
// The two event names join senders to handlers: dispatchMenuCommand and dispatchDrop send on them,
// and buildMenus subscribes onMenuEvent and onDropEvent to them.
constexpr const char* kMenuEvent = "APP.EVENT";
constexpr const char* kDropEvent = "APP.EVENT.DROP";
constexpr const char* kProjectFile = "config.json";
constexpr const char* kMenuClicked = "menuClicked";
} // namespace texts

// Menu ids of the player's menus.
namespace menus {
constexpr const char* kFile = "FILE_MENU";
constexpr const char* kExit = "EXIT_MENU";
constexpr const char* kClose = "CLOSE_MENU";
constexpr const char* kView = "VIEW_MENU";
constexpr const char* kViewSizePrefix = "VIEWSIZE_ITEM_MENU_";
constexpr const char* kDirectionSeparator = "DIRECTION_MENU_SEP";
constexpr const char* kPortrait = "DIRECTION_PORTRAIT_MENU";
constexpr const char* kLandscape = "DIRECTION_LANDSCAPE_MENU";
// This id also begins with kScalePrefix, so onMenuEvent sends it down the zoom branch, where its
// missing number stops it.
constexpr const char* kScaleSeparator = "VIEW_SCALE_MENU_SEP";
constexpr const char* kScalePrefix = "VIEW_SCALE_MENU_";
constexpr const char* kHelp = "HELP_MENU";
constexpr const char* kAbout = "ABOUT_MENUITEM";
constexpr const char* kRefreshSeparator = "REFRESH_MENU_SEP";
constexpr const char* kRefresh = "REFRESH_MENU";
constexpr const char* kSeparatorTitle = "-";
constexpr int kChildOrder = 9999;
// The zoom items, in menu order; the first is checked for any other scale.
constexpr int kScalePercents[] = {100, 75, 50, 25};
} // namespace menus

constexpr int kAboutDialogId = 203;
constexpr WORD kAboutCommandId = 32778;
constexpr float kAnimationInterval = 1.0f / 60.0f;
// Counts the terminating zero, so openPlayerProcess accepts at most 1023 units of text.
constexpr size_t kCommandLineUnits = 1024;
constexpr DWORD kModulePathUnits = 260;

// Set by getInstance and cleared by the destructor; windowProc is static and reaches the shell
// through this pointer.
SimulatorWin* s_shell = nullptr;
// Filled by hookWindowProc. There is one slot, so one window can be hooked at a time.
WNDPROC s_previousWindowProc = nullptr;

// The process's arguments, program path first: /proc/self/cmdline, the
// counterpart of the wide argument vector of the Windows runtime.
std::vector<std::string> processArguments()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    // A zero byte ends each argument, so "dorvane\0game\0" gives two entries: after the second,
    // start equals the size and no empty third one is added. An empty argument between others is
    // kept. An unreadable file gives an empty list.
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}

// A lone argument that is no option names the project folder.
bool isLoneFolder(const std::vector<std::string>& arguments)
{
    // The size counts the program path: "dorvane game" qualifies, while "dorvane" alone or
    // "dorvane -x" does not.
    return arguments.size() == 2 && !arguments[1].empty() && arguments[1][0] != '-';
}

// A relative project folder is taken from the current directory once, at
// start-up, so that "-workdir game", "dorvane game" and "dorvane ." name the
// same folder as the absolute form.
std::string absoluteFolder(const std::string& folder)
{
    // An empty folder stays empty, because runShell still has to tell "no project" from the
    // current directory.
    if (folder.empty() || ProjectConfig::isAbsolutePath(folder))
        return folder;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(folder, error);
    // With /home/u as the current directory, "game" becomes "/home/u/game". When the system
    // reports an error, the folder is returned as it was given.
    return error ? folder : path.lexically_normal().string();
}

// A named project folder that is not there is said once, before anything is
// looked for in it.
void sayMissingProjectFolder(std::string folder)
{
    // The size test keeps a lone "/" from being trimmed to nothing, which would read as no folder
    // named.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return;
    // The overloads that take an error code report failure through it instead of throwing, so an
    // unreadable path only leads to the message.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return;
    const bool exists = std::filesystem::exists(folder, error);
    cc::log("The project folder %s %s: config.json and src/sdkMain.lua are looked for elsewhere", folder.c_str(),
            exists ? "is not a folder" : "does not exist");
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Ends the modal loop that showAboutDialog waits in. Escape and the close box arrive
            // here as IDCANCEL.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

void dispatchDrop(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0)
        return;
    // Only the first dropped entry is used. The length leaves out the terminator, so the buffer
    // gets one unit more, and the resize to the copied count then drops that unit from the text.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
    DragFinish(drop);
    // The event lives on this stack frame, so a listener must not keep a pointer to it after the
    // dispatch.
    AppEvent event(texts::kDropEvent, APP_EVENT_DROP);
    event.setDataString(win32::toUtf8(path));
    cc::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// Null both without a player and without a menu service; callers test for it before they touch an
// item.
player::PlayerMenuServiceProtocol* playerMenuService()
{
    player::PlayerProtocol* player = player::PlayerProtocol::getInstance();
    return player ? player->getMenuService() : nullptr;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // compare takes no more than the text holds, so a text shorter than the prefix simply differs
    // and needs no length check.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// {"data":"<menu id>","name":"menuClicked"}, the id escaped as a JSON string.
std::string menuClickedData(const std::string& menuId)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("data");
    writer.String(menuId.c_str(), static_cast<rapidjson::SizeType>(menuId.size()));
    writer.Key("name");
    writer.String(texts::kMenuClicked);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Turns a window command into a menu event. A command id that belongs to no item is dropped here,
// which lets windowProc pass in system commands too. The event carries the item as well as its id,
// since onMenuEvent needs the check mark of the one and the text of the other.
void dispatchMenuCommand(WORD commandId)
{
    player::PlayerMenuServiceProtocol* service = playerMenuService();
    player::PlayerMenuItem* item = service ? service->getItemByCommandId(commandId) : nullptr;
    if (!item)
        return;
    AppEvent event(texts::kMenuEvent, APP_EVENT_MENU);
    event.setUserData(item);
    event.setDataString(menuClickedData(item->getMenuId()));
    cc::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// The "data" member of a menu event's text; false unless the text is a JSON
// object whose "name" is "menuClicked".
bool readMenuClick(const std::string& text, std::string* menuId)
{
    rapidjson::Document json;
    // The object test has to come before FindMember, which may be called on objects only.
    if (cc::parseJsonText(json, text).IsError() || !json.IsObject())
        return false;
    const auto name = json.FindMember("name");
    const auto data = json.FindMember("data");
    // Each end test stands before the access to the same member, so a missing member is not
    // dereferenced.
    if (name == json.MemberEnd() || !name->value.IsString() || data == json.MemberEnd() || !data->value.IsString() ||
        std::strcmp(name->value.GetString(), texts::kMenuClicked) != 0)
        return false;
    menuId->assign(data->value.GetString(), data->value.GetStringLength());
    return true;
}

} // namespace

// Creates the shell on demand. After the shell is deleted the pointer is null again, and a later
// call makes a new one.
SimulatorWin* SimulatorWin::getInstance()
{
    if (!s_shell)
        s_shell = new SimulatorWin();
    return s_shell;
}

// The listeners go first because their callbacks hold this pointer; left registered, they would
// call into a deleted shell. The director is not asked for when buildMenus added none.
SimulatorWin::~SimulatorWin()
{
    if (!_menuListeners.empty()) {
        cc::EventDispatcher* dispatcher = cc::Director::getInstance()->getEventDispatcher();
        for (cc::EventListenerCustom* listener : _menuListeners)
            dispatcher->removeEventListener(listener);
    }
    delete _app;
    if (s_shell == this)
        s_shell = nullptr;
}

// Runs the start-up in a fixed order: settings, delegate, file roots, view, window, player, window
// hook, then the loop, which holds the call until the application ends. Later steps use what
// earlier ones leave in _project, the config reader and _hwnd.
int SimulatorWin::runShell()
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    // The values from the config file go in first and the command line is parsed over them.
    loadProjectSettings(_project);
    const std::vector<std::string> arguments = processArguments();
    _project.parseCommandLine(arguments);
    // When parsing found no project folder, the one argument after the program path is taken as
    // the folder, and the debugger type is set along with it.
    if (_project.getProjectDir().empty() && arguments.size() == 2) {
        _project.setProjectDir(arguments[1]);
        _project.setDebuggerType(kProjectConfigDebuggerCodeIDE);
    }
    // Must happen before SetCurrentDirectoryA below, or a relative folder would be resolved
    // against a different directory.
    _project.setProjectDir(absoluteFolder(_project.getProjectDir()));
    sayMissingProjectFolder(_project.getProjectDir());

    _app = new AppDelegate(programRegistrations());
    RuntimeEngine::getInstance()->setProjectConfig(_project);

    if (_project.isWriteDebugLog())
        openDebugLog(_project.getDebugLogFilePath());

    SetCurrentDirectoryA(_project.getProjectDir().c_str());

    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string root = getExeDirectory() + "/";
    // Replaces the resource root that loadProjectSettings had set to the project's folder.
    files->setDefaultResourceRootPath(root);
    files->setWritablePath(root);
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    // This second read goes into the same reader, so the title used below can come from the config
    // beside the executable, while the frame size already copied to _project stays.
    if (files->isDirectoryExist(root) && files->isFileExist(root + texts::kProjectFile))
        reader->readConfig(root + texts::kProjectFile);

    cc::Size frame;
    const float zoom = frameForScreen(_project.getFrameSize(), _project.isRetinaDisplay(), screenDpiScale(), &frame);
    // The reader gets the size fitted to the screen, which from here on is the initial view size
    // other code reads.
    reader->setInitViewSize(frame);

    setDefaultGLContextAttrs();
    const std::string title = reader->getInitViewName();
    cc::GLViewImpl* view =
        cc::GLViewImpl::createWithRect(title, cc::Rect(0, 0, frame.width, frame.height), zoom, false);

    // The view takes the unzoomed frame and the window the zoomed one: 960x640 at zoom 1.5 asks
    // for a window of 1440x960.
    _hwnd = createGameWindow(title, static_cast<int>(frame.width * zoom), static_cast<int>(frame.height * zoom));
    player::PlayerWin::createWithHwnd(_hwnd);
    DragAcceptFiles(_hwnd, TRUE);
    setMainWindow(_hwnd);

    cc::Director* director = cc::Director::getInstance();
    director->setOpenGLView(view);
    director->setAnimationInterval(kAnimationInterval);

    // With a project open, its own frame scale takes the place of the zoom derived from the
    // screen.
    if (!_project.getProjectDir().empty())
        setFrameZoom(_project.getFrameScale());

    const cc::Vec2 offset = _project.getWindowOffset();
    if (offset.x != 0 && offset.y != 0) {
        RECT rect{};
        // MoveWindow sets position and size together, so the current size is read first and handed
        // back unchanged.
        GetWindowRect(_hwnd, &rect);
        MoveWindow(_hwnd, static_cast<int>(offset.x), static_cast<int>(offset.y), rect.right - rect.left,
                   rect.bottom - rect.top, FALSE);
    }

    files->addSearchPath(getExeDirectory());
    files->setPopupNotify(false);
    _project.dump();

    // Hooked only now that the window exists; the previous procedure keeps receiving what
    // windowProc passes on.
    hookWindowProc(_hwnd);
    // Posted messages reach the windows once per frame, as a message loop would.
    director->getScheduler()->schedulePerFrame([](float) { pumpWindowMessages(); }, this, 0, false);
    return cc::Application::getInstance()->run();
}

void SimulatorWin::quit()
{
    cc::Director::getInstance()->end();
}

// The position is stored before the new process starts, since openPlayerProcess builds the options
// from this configuration.
void SimulatorWin::relaunch()
{
    _project.setWindowOffset(cc::Vec2(static_cast<float>(getWindowX()), static_cast<float>(getWindowY())));
    openPlayerProcess(_project);
    quit();
}

void SimulatorWin::openNewPlayer()
{
    openPlayerProcess(_project);
}

bool SimulatorWin::openPlayerProcess(const ProjectConfig& config)
{
    // The quotes keep a program path with blanks in one argument.
    const std::string commandLine = "\"" + getExePath() + "\" " + config.makeCommandLine(kProjectConfigAll);
    const std::wstring wide = win32::toWide(commandLine);
    // The added 1 is the terminator: 1023 units of text still fit, 1024 are refused before any
    // process is started.
    if (wide.size() + 1 > kCommandLineUnits)
        return false;
    // CreateProcessW may write to its command line, so it gets a local array and not the string's
    // own data. The zero fill supplies the terminator that copy leaves out.
    WCHAR buffer[kCommandLineUnits] = {};
    wide.copy(buffer, wide.size());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Closing the handles only gives up this program's hold on them; the new process goes on
    // running.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

void SimulatorWin::openProject(const ProjectConfig& config)
{
    openPlayerProcess(config);
    quit();
}

int SimulatorWin::getWindowX()
{
    // Zeroed, so that a failed query gives 0 instead of an undefined coordinate.
    RECT rect{};
    GetWindowRect(_hwnd, &rect);
    return rect.left;
}

int SimulatorWin::getWindowY()
{
    RECT rect{};
    GetWindowRect(_hwnd, &rect);
    return rect.top;
}

void SimulatorWin::showShellWindow(bool visible)
{
    ShowWindow(_hwnd, visible ? SW_SHOW : SW_HIDE);
}

// Uses a temporary configuration only to find the project folder, then reads that folder's config
// file. The caller's configuration receives the ports, the frame size and orientation, and the
// entry script, but not the folder itself, which runShell works out.
void SimulatorWin::loadProjectSettings(ProjectConfig& config)
{
    ProjectConfig temporary;
    const std::vector<std::string> arguments = processArguments();
    if (arguments.size() >= 2) {
        // Set before the parse, so options are read on top of it. A path starting with "/" counts
        // even when options follow; a relative one counts only when it stands alone.
        if ((!arguments[1].empty() && arguments[1][0] == '/') || isLoneFolder(arguments))
            temporary.setProjectDir(arguments[1]);
        temporary.parseCommandLine(arguments);
    }
    temporary.setProjectDir(absoluteFolder(temporary.getProjectDir()));
    cc::FileUtils::getInstance()->setDefaultResourceRootPath(temporary.getProjectDir());

    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    reader->readConfig(temporary.getProjectDir() + texts::kProjectFile);
    config.setConsolePort(reader->getConsolePort());
    config.setUploadPort(reader->getUploadPort());
    // The size comes before the orientation, because the calls below act on the frame already
    // stored.
    config.setFrameSize(reader->getInitViewSize());
    if (reader->isLandscape())
        config.makeFrameLandscape();
    else
        config.makeFramePortrait();
    config.setScriptFile(reader->getEntryFile());
}

// On failure the length is 0 and the path is empty, which getExeDirectory passes on as an empty
// folder.
std::string SimulatorWin::getExePath() const
{
    WCHAR path[kModulePathUnits] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, kModulePathUnits);
    return win32::toUtf8(std::wstring(path, length));
}

std::string SimulatorWin::getExeDirectory() const
{
    std::string path = getExePath();
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // "C:\game\player.exe" has become "C:/game/player.exe" by now and is cut to "C:/game".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void SimulatorWin::setDefaultGLContextAttrs()
{
    cc::GLContextAttrs attrs{8, 8, 8, 8, 24, 8, 0};
    cc::GLView::setGLContextAttrs(attrs);
}

void SimulatorWin::setFrameZoom(float frameZoom)
{
    // Stored even when there is no view yet, so a player started later from this configuration
    // gets the same scale.
    _project.setFrameScale(frameZoom);
    if (cc::GLView* view = cc::Director::getInstance()->getOpenGLView())
        view->setFrameZoomFactor(frameZoom);
}

void SimulatorWin::openDebugLog(const std::string& path)
{
    auto log = std::make_unique<std::ofstream>(path, std::ios::trunc);
    // A file that did not open leaves the pointer null, the state in which writeDebugLine drops
    // its text. Opening a second log closes the first.
    _writeDebugLogFile = log->is_open() ? std::move(log) : nullptr;
}

void SimulatorWin::writeDebugLine(const std::string& text)
{
    if (!_writeDebugLogFile)
        return;
    *_writeDebugLogFile << text << '\n';
    // Flushed after each line, so that the text already written is not lost in the stream's buffer
    // if the program ends abruptly.
    _writeDebugLogFile->flush();
}

void SimulatorWin::showAboutDialog()
{
    // Modal: the call returns once aboutDialogProc ends the dialog.
    DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kAboutDialogId), _hwnd, aboutDialogProc, 0);
}

void SimulatorWin::requestWindowClose()
{
    // SendMessageW waits for the window procedure, so the scripts' answer to the close request has
    // been taken by the time this returns.
    SendMessageW(_hwnd, WM_CLOSE, 0, 0);
}

// Wide paths are narrowed as the ANSI code page does: wcstombs under the C
// locale cannot narrow text outside ASCII.
std::string SimulatorWin::getDocumentsDirectory() const
{
    WCHAR path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, FALSE))
        return {};
    std::string directory = win32::fromWide(path, CP_ACP);
    for (char& c : directory)
        if (c == '\\')
            c = '/';
    return directory + "/";
}

std::string SimulatorWin::getExeFullDirectory() const
{
    WCHAR path[kModulePathUnits] = {};
    if (GetModuleFileNameW(nullptr, path, kModulePathUnits) == 0)
        return {};
    // Narrowed through the ANSI code page, while getExePath gives UTF-8; the two results can
    // differ for the same folder.
    std::string directory = win32::fromWide(path, CP_ACP);
    const size_t cut = directory.find_last_of("\\/");
    directory.erase(cut == std::string::npos ? 0 : cut);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    return error ? directory : absolute.string();
}

// Fills the menus when the player offers a menu service, but subscribes to the events either way,
// since drops do not depend on menus. The ids given here are the ones onMenuEvent compares and
// takes numbers from, so both have to change together.
void SimulatorWin::buildMenus()
{
    if (player::PlayerMenuServiceProtocol* service = playerMenuService()) {
        const std::string language = DeviceInfo::getInstance()->getCurrentUILanguage();
        const LangTable* lang = LangTable::getInstance();
        const auto tr = [&](const char* label) { return lang->tr(language, label); };
        const auto addChild = [service](const std::string& menuId, const std::string& title, const char* parentId,
                                        bool checked) {
            // The service may return no item, so the check mark is set only on a real one.
            player::PlayerMenuItem* item = service->addItem(menuId, title, parentId, menus::kChildOrder);
            if (item && checked)
                item->setChecked(true);
        };

        service->addItem(menus::kFile, tr("File"));
        addChild(menus::kExit, tr("Exit"), menus::kFile, false);

        service->addItem(menus::kView, tr("View"));
        ScreenSizePresets* presets = ScreenSizePresets::getInstance();
        const int current = presets->checkScreenSize(_project.getFrameSize());
        // The preset's index becomes part of the id: index 2 gives "VIEWSIZE_ITEM_MENU_2", from
        // which onMenuEvent reads the 2 back.
        for (int index = 0; index < presets->getCount(); ++index)
            addChild(menus::kViewSizePrefix + std::to_string(index), presets->getInfo(index).title, menus::kView,
                     index == current);

        addChild(menus::kDirectionSeparator, menus::kSeparatorTitle, menus::kView, false);
        addChild(menus::kPortrait, tr("Portrait"), menus::kView, _project.isPortraitFrame());
        addChild(menus::kLandscape, tr("Landscape"), menus::kView, _project.isLandscapeFrame());

        addChild(menus::kScaleSeparator, menus::kSeparatorTitle, menus::kView, false);
        // A scale of 0.5 gives 50 and checks that item. A scale of 1.25 gives 125, which is not in
        // the list, so the 100 item is checked instead.
        const int scale = static_cast<int>(_project.getFrameScale() * 100);
        bool scaleListed = false;
        for (int percent : menus::kScalePercents)
            scaleListed = scaleListed || percent == scale;
        for (int percent : menus::kScalePercents) {
            const bool checked = scaleListed ? percent == scale : percent == menus::kScalePercents[0];
            addChild(menus::kScalePrefix + std::to_string(percent),
                     tr("Zoom Out") + " (" + std::to_string(percent) + "%)", menus::kView, checked);
        }

        service->addItem(menus::kHelp, tr("Help"));
        addChild(menus::kAbout, tr("About"), menus::kHelp, false);

        addChild(menus::kRefreshSeparator, menus::kSeparatorTitle, menus::kView, false);
        addChild(menus::kRefresh, tr("Refresh"), menus::kView, false);
    }

    cc::EventDispatcher* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    const std::pair<const char*, void (SimulatorWin::*)(cc::EventCustom*)> listeners[] = {
        {texts::kMenuEvent, &SimulatorWin::onMenuEvent}, {texts::kDropEvent, &SimulatorWin::onDropEvent}};
    for (const auto& [eventName, handler] : listeners) {
        // The handler is copied into the callback by its own capture, because the loop's binding
        // is gone by the time an event arrives.
        cc::EventListenerCustom* listener = cc::EventListenerCustom::create(
            eventName, [this, handler = handler](cc::EventCustom* event) { (this->*handler)(event); });
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        // Kept so that the destructor can remove exactly these listeners.
        _menuListeners.pushBack(listener);
    }
}

// Acts on the id carried by the event. Zoom changes this window in place; orientation and screen
// size change the configuration, start a new player with it and quit this one.
void SimulatorWin::onMenuEvent(cc::EventCustom* event)
{
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    if (!appEvent)
        return;
    auto* item = static_cast<player::PlayerMenuItem*>(appEvent->getUserData());
    std::string menuId;
    // A checked item is the current choice, so clicking it again does nothing. The text is read
    // last because that step fills menuId.
    if (!item || item->isChecked() || !readMenuClick(appEvent->getDataString(), &menuId))
        return;

    if (menuId == menus::kClose || menuId == menus::kExit) {
        quit();
    } else if (menuId == menus::kRefresh) {
        relaunch();
    } else if (startsWith(menuId, menus::kScalePrefix)) {
        // The separator and any other id without a positive number are no zoom.
        const float scale = std::atoi(menuId.c_str() + std::strlen(menus::kScalePrefix)) / 100.0f;
        // "VIEW_SCALE_MENU_50" gives 0.5 and goes on; "VIEW_SCALE_MENU_SEP" gives 0 and stops
        // here.
        if (scale <= 0)
            return;
        setFrameZoom(scale);
        if (player::PlayerMenuServiceProtocol* service = playerMenuService()) {
            // The zoom items behave as one group: all are cleared first, then the clicked one is
            // checked.
            for (int percent : menus::kScalePercents)
                if (player::PlayerMenuItem* scaleItem = service->getItem(menus::kScalePrefix + std::to_string(percent)))
                    scaleItem->setChecked(false);
        }
        item->setChecked(true);
        // The menu bar takes its height from the zoomed window.
        RECT rect{};
        if (GetWindowRect(_hwnd, &rect)) {
            MoveWindow(_hwnd, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top + GetSystemMetrics(SM_CYMENU), FALSE);
            SendMessageW(_hwnd, WM_MOVE, 0, 0);
        }
    } else if (!startsWith(menuId, menus::kViewSizePrefix)) {
        if (menuId == menus::kPortrait) {
            _project.makeFramePortrait();
            openProject(_project);
        } else if (menuId == menus::kLandscape) {
            _project.makeFrameLandscape();
            openProject(_project);
        } else if (menuId == menus::kAbout) {
            showAboutDialog();
        }
    } else {
        const int index = std::atoi(menuId.c_str() + std::strlen(menus::kViewSizePrefix));
        ScreenSizePresets* presets = ScreenSizePresets::getInstance();
        // The number comes out of event text, so it is held to the preset list before it is used
        // as an index.
        if (index < 0 || index >= presets->getCount())
            return;
        const SimulatorScreenSize preset = presets->getInfo(index);
        cc::Size frame(static_cast<float>(preset.width), static_cast<float>(preset.height));
        // Keeps the present orientation: under a landscape frame, a preset of 640x960 is opened as
        // 960x640.
        if (_project.isLandscapeFrame())
            std::swap(frame.width, frame.height);
        _project.setFrameSize(frame);
        // Lets the new window take this one's place on the screen.
        _project.setWindowOffset(cc::Vec2(static_cast<float>(getWindowX()), static_cast<float>(getWindowY())));
        openProject(_project);
    }
}

// Switches the project inside the running player; unlike the menu choices it starts no new
// process.
void SimulatorWin::onDropEvent(cc::EventCustom* event)
{
    auto* appEvent = dynamic_cast<AppEvent*>(event);
    if (!appEvent)
        return;
    const std::string directory = appEvent->getDataString() + "/";
    const std::string projectFile = directory + texts::kProjectFile;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    // A dropped plain file fails the directory test, and a folder without the config file fails
    // the second; both leave the project untouched.
    if (!files->isDirectoryExist(directory) || !files->isFileExist(projectFile))
        return;
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    // Has to come before getEntryFile below, which would otherwise name the previous project's
    // script.
    reader->readConfig(projectFile);
    _project.setProjectDir(directory);
    _project.setScriptFile(reader->getEntryFile());
    _project.setWritablePath(directory);
    RuntimeEngine::getInstance()->setProjectConfig(_project);
}

// Sees each message of the hooked window first and passes it on to the previous procedure, apart
// from a refused close and messages that arrive while no shell exists.
LRESULT CALLBACK SimulatorWin::windowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!s_shell)
        return 0;
    switch (uMsg) {
    case WM_CLOSE:
        // Returning here keeps WM_CLOSE from the previous procedure, so a refusal leaves the
        // window open.
        if (!Dorvane::askCloseWindow())
            return 0;
        break;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The text ends at its first zero byte or at the stated size.
        if (data && data->dwData == Dorvane::kCopyDataKind && data->lpData) {
            const auto* bytes = static_cast<const char*>(data->lpData);
            // The sender need not end the text with a zero byte; strnlen stops at the stated size,
            // so nothing past the block is read.
            s_shell->writeDebugLine(std::string(bytes, strnlen(bytes, data->cbData)));
        }
        break;
    }
    case WM_DESTROY:
        DragAcceptFiles(hWnd, FALSE);
        break;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        // Accelerators (high word 1) are not menu commands.
        if (HIWORD(wParam) == 0) {
            dispatchMenuCommand(LOWORD(wParam));
            // Matched by command id, apart from the menu event, so the dialog opens even when no
            // menu item has this id.
            if (LOWORD(wParam) == kAboutCommandId)
                s_shell->showAboutDialog();
        }
        break;
    case WM_DROPFILES:
        dispatchDrop(reinterpret_cast<HDROP>(wParam));
        break;
    default:
        break;
    }
    // Goes through CallWindowProcW because the saved value may be a system handle and not a
    // directly callable address.
    return CallWindowProcW(s_previousWindowProc, hWnd, uMsg, wParam, lParam);
}

void SimulatorWin::hookWindowProc(HWND hWnd)
{
    // The call returns the procedure it replaces. Hook a window once only: a second call would
    // save windowProc as its own predecessor, and messages would circle without end.
    s_previousWindowProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc)));
}

float SimulatorWin::dpiScale(int dpi)
{
    // Tested from the highest step down, so the first match is the largest that applies: 168 gives
    // 1.5 and 96 falls through to 1.
    if (dpi >= 192)
        return 2.0f;
    if (dpi >= 144)
        return 1.5f;
    if (dpi >= 120)
        return 1.25f;
    return 1.0f;
}

float SimulatorWin::screenDpiScale()
{
    // A null window asks for the context of the whole screen, which must be given back with
    // ReleaseDC.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpiScale(dpi);
}

float SimulatorWin::frameForScreen(const cc::Size& frame, bool retina, float scale, cc::Size* windowSize)
{
    // At scale 1.5, a 960x640 retina frame becomes 1440x960 with zoom 1; otherwise it stays
    // 960x640 with zoom 1.5. Size times zoom is the same in both cases, so runShell asks for an
    // equally large window.
    if (retina) {
        *windowSize = cc::Size(frame.width * scale, frame.height * scale);
        return 1.0f;
    }
    *windowSize = frame;
    return scale;
}
