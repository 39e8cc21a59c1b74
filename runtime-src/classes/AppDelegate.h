// The application delegate: the engine's application loop calls it to start
// the Lua game. Its start creates the script engine, opens the binding
// modules, switches script decryption on, fills the preload table, registers
// the game's own classes and runs "src/sdkMain.lua". The registrations come
// from its creator, which sits above the binding modules.
#pragma once

#include "2d/Application.h"
#include "LuaRegistrations.h"

#include <string>
#include <vector>

struct lua_State;

// The start-up's ordered registration lists, each ended by a null row.
struct StartRegistrations {
    const LuaRegistration* stack;   // LuaStack::init
    const LuaRegistration* modules; // the module openers (register_script_modules)
    const LuaRegistration* game;    // the game's own classes
};

class AppDelegate : public cc::Application {
public:
    explicit AppDelegate(const StartRegistrations& registrations) : _registrations(registrations) {}
    ~AppDelegate() override = default;

    // The start-up sequence; true when the first script ran and returned 0.
    bool applicationDidFinishLaunching() override;
    // Stops the animation, posts "APP_ENTER_BACKGROUND_EVENT".
    void applicationDidEnterBackground() override;
    // Starts the animation, posts "APP_ENTER_FOREGROUND_EVENT".
    void applicationWillEnterForeground() override;
    // 8 bits per colour channel and alpha, depth 24, stencil 8.
    void initGLContextAttrs() override;

    // Runs "main.lua" through the script engine; its result.
    virtual int runGame();

private:
    // Opens the modules and the game's classes in the engine's state and
    // runs "src/sdkMain.lua"; true when it returned 0.
    bool startScripts();
    // The director's restart: a new Lua state, the caches emptied, the
    // scripts started again with the start-up's search paths.
    void restartGame();
    // The search paths the first script started with, behind the folders
    // put in front of them since (where an update puts its storage folder
    // and its manifest's search paths), each once; what the old scripts
    // added behind them goes, as the new start adds it again.
    void restoreStartSearchPaths();

    StartRegistrations _registrations;
    // The search paths the first script started with, as given and as folders.
    std::vector<std::string> _startSearchPaths;
    std::vector<std::string> _startFolders;
};

// Files the start-up's preload table ("pack") in package.preload.
// Leaves the stack as it found it.
void preloadLuaLibraries(lua_State* L);
