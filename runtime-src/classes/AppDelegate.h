// The application delegate: the engine's application loop calls it to start
// the Lua game. Its start creates the script engine, opens the binding
// modules, switches script decryption on, fills the preload table, registers
// the game's own classes and runs "src/sdkMain.lua".
#pragma once

#include "platform/Application.h"

struct lua_State;

class AppDelegate : public cc::Application {
public:
    AppDelegate() = default;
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
};

// Files the start-up's preload table ("pack") in package.preload.
// Leaves the stack as it found it.
void preloadLuaLibraries(lua_State* L);
