// The application delegate and the start-up's preload table.
#include "AppDelegate.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/GLView.h"
#include "LuaEngine.h"
#include "ScriptSettings.h"
#include "lua_cmodules.h"
#include "platform/FileUtils.h"

#include <lua.hpp>

#include <algorithm>

namespace {

namespace texts {
// The engine is handed this name; the compiled name below serves only the check that decides
// whether the missing-script line is logged.
constexpr const char* kFirstScript = "src/sdkMain.lua";
constexpr const char* kFirstScriptCompiled = "src/sdkMain.luac";
constexpr const char* kGameScript = "main.lua";
constexpr const char* kMainScriptLine = "mainLua:%s";
// Not reported by the script engine, which runs nothing for a missing file.
constexpr const char* kMainScriptMissing = "mainLua: file not found: %s (looked in %s)";
constexpr const char* kRestartLine = "restart: the running scene ended, the caches are emptied and the Lua state is made anew";
constexpr const char* kRunGameLine = "runGame>>>>>>>>>>>>>>>>>";
constexpr const char* kBackgroundEvent = "APP_ENTER_BACKGROUND_EVENT";
constexpr const char* kForegroundEvent = "APP_ENTER_FOREGROUND_EVENT";
constexpr const char* kSourcePath = "src/";
constexpr const char* kResourcePath = "res/";
} // namespace texts

constexpr float kAnimationInterval = 1.0f / 60.0f;

// Modules the start-up files itself, ended by a row with a null function.
const luaL_Reg kPreloadTable[] = {
    {"pack", luaopen_pack},
    {nullptr, nullptr},
};

// The search paths, as the author can look them up.
std::string searchedFolders(cc::FileUtils* files)
{
    // Joined with ", " between folders and nothing in front: "a/" and "b/" read "a/, b/", and no
    // search path gives an empty text.
    std::string text;
    for (const std::string& path : files->getSearchPaths())
        text += (text.empty() ? "" : ", ") + path;
    return text;
}

} // namespace

void preloadLuaLibraries(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");                // package, preload
    for (const luaL_Reg* row = kPreloadTable; row->func; ++row) {
        // The pushed function sits on top, so the preload table is at -2; lua_setfield pops the
        // function again and each round starts from the same stack.
        lua_pushcfunction(L, row->func);
        lua_setfield(L, -2, row->name);
    }
    lua_pop(L, 2);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    cc::Director* director = cc::Director::getInstance();
    director->setAnimationInterval(kAnimationInterval);
    // The handler holds a bare this, so the delegate has to outlive any restart the director can
    // still ask for.
    director->setRestartHandler([this] { restartGame(); });

    // This call passes the stack registrations; the later ones in this class take no argument and
    // rely on it having come first.
    LuaEngine* engine = LuaEngine::getInstance(_registrations.stack);
    cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);

    cc::FileUtils* files = cc::FileUtils::getInstance();
    files->addSearchPath(texts::kSourcePath, false);
    files->addSearchPath(texts::kResourcePath, false);
    // Both lists are taken after the two paths are added and before any script runs, so they hold
    // no path a script added. restoreStartSearchPaths needs both: the folders to recognise an
    // entry, the paths as given to put it back.
    _startSearchPaths = files->getOriginalSearchPaths();
    _startFolders = files->getSearchPaths();
    return startScripts();
}

bool AppDelegate::startScripts()
{
    // The stack and its state are fetched anew on each call, because restartGame comes here after
    // the engine has replaced them. Everything set up below belongs to that state and so is
    // repeated for each start.
    LuaEngine* engine = LuaEngine::getInstance();
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    register_script_modules(L, _registrations.modules);

    const ScriptSettings& settings = ScriptSettings::current();
    // Set before runScriptFile below, so that the first script is already read with the key and
    // sign in place.
    stack->setScriptCipherKey(settings.startKey.data(), static_cast<int>(settings.startKey.size()),
                              settings.startSign.data(), static_cast<int>(settings.startSign.size()));

    preloadLuaLibraries(L);
    run_registrations(_registrations.game, L);

    cc::FileUtils* files = cc::FileUtils::getInstance();
    cc::log(texts::kMainScriptLine, texts::kFirstScript);
    // This only adds a log line. The run is still tried, and its result alone decides what the
    // caller gets.
    if (!files->isFileExist(texts::kFirstScriptCompiled) && !files->isFileExist(texts::kFirstScript))
        cc::log(texts::kMainScriptMissing, texts::kFirstScript, searchedFolders(files).c_str());
    return engine->runScriptFile(texts::kFirstScript) == 0;
}

void AppDelegate::restartGame()
{
    cc::log("%s", texts::kRestartLine);
    // The state is replaced first, since startScripts at the end registers into whatever state the
    // engine then holds. The search paths must also be back before it looks for the first script.
    LuaEngine::getInstance()->restartStack();
    cc::Director::getInstance()->purgeCachedData();
    restoreStartSearchPaths();
    startScripts();
}

void AppDelegate::restoreStartSearchPaths()
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const auto isStartFolder = [this](const std::string& folder) {
        return std::find(_startFolders.begin(), _startFolders.end(), folder) != _startFolders.end();
    };
    // The folders and the paths as given run in step.
    const std::vector<std::string>& folders = files->getSearchPaths();
    const std::vector<std::string>& given = files->getOriginalSearchPaths();
    std::vector<std::string> front, paths;
    // The walk stops at the first start folder, so only what stands in front is kept. With start
    // folders S, R and a present list U, U, S, R, X, it keeps U once, and the result is U, S, R; X
    // is dropped.
    for (size_t i = 0; i < folders.size() && !isStartFolder(folders[i]); ++i)
        if (std::find(front.begin(), front.end(), folders[i]) == front.end()) {
            front.push_back(folders[i]);
            // Duplicates are judged by folder but the path as given is stored, because
            // setSearchPaths below takes paths in that form, like those in _startSearchPaths.
            paths.push_back(given[i]);
        }
    paths.insert(paths.end(), _startSearchPaths.begin(), _startSearchPaths.end());
    files->setSearchPaths(paths);
}

void AppDelegate::applicationDidEnterBackground()
{
    cc::Director* director = cc::Director::getInstance();
    // The animation is stopped before the event goes out, so listeners run with it already halted;
    // on the way back it is started before they are told.
    director->stopAnimation();
    director->getEventDispatcher()->dispatchCustomEvent(texts::kBackgroundEvent);
}

void AppDelegate::applicationWillEnterForeground()
{
    cc::Director* director = cc::Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher()->dispatchCustomEvent(texts::kForegroundEvent);
}

void AppDelegate::initGLContextAttrs()
{
    cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    cc::GLView::setGLContextAttrs(attrs);
}

int AppDelegate::runGame()
{
    cc::log("%s", texts::kRunGameLine);
    return LuaEngine::getInstance()->runScriptFile(texts::kGameScript);
}
