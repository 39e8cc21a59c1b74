// The application delegate's start: what the first script finds, how its
// result becomes the start's result, and the background and foreground events.
#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "AppDelegate.h"
#include "GameModules.h"
#include "LuaEngine.h"
#include "base/EventListenerCustom.h"
#include "platform/FileUtils.h"
#include "script_state.h"

#include "../startup/TestSupport.h"

#include <lua.hpp>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A project folder as the current directory and a script engine made fresh
// for each test (the delegate's start creates it).
class AppDelegateTest : public testing::Test {
protected:
    // _project is built before _cwd because members are made in declaration order, so the folder
    // already exists when its path is used here.
    AppDelegateTest() : _cwd(_project.path())
    {
        // The search path test later sees this root in front of "src/" and "res/", and of any
        // relative search path a test sets.
        cc::FileUtils::getInstance()->setDefaultResourceRootPath(_project.path());
    }
    ~AppDelegateTest() override
    {
        // The scene a start ran ends; the restart handler goes with the delegate.
        cc::Director* director = cc::Director::getInstance();
        // Cleared before the restart below, which is asked for only to end the running scene: no
        // handler is left to take it as a new start.
        director->setRestartHandler(nullptr);
        // The director is shared by all tests in the process, so a request left pending by a test
        // must be used up here as well as a scene left running.
        if (director->getRunningScene() || director->hasPendingEndOrRestart()) {
            director->restart();
            // restart() only files the request; it takes a frame to carry it out, and a step of 0
            // seconds is enough.
            director->mainLoop(0);
        }
        cc::ScriptEngineManager::getInstance()->removeScriptEngine();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        // Comes last, and drops the root and search paths this test set, so the next fixture
        // begins with a new instance.
        cc::FileUtils::destroyInstance();
    }

    // A later call replaces the script, which is how tests give a restart other code than the
    // first start ran.
    void writeFirstScript(const std::string& text) { _project.write("src/sdkMain.lua", text); }
    // Looked up at each call, not kept, because removing the script engine ends its state and the
    // next start makes another.
    lua_State* state() const { return LuaEngine::getInstance()->getLuaStack()->getLuaState(); }

    // The order of these members matters. _cwd needs the folder's path, and destruction runs in
    // reverse, so the folder outlasts both the delegate and the changed directory.
    TempFolder _project;
    ScopedCwd _cwd;
    AppDelegate _app{programRegistrations()};
};

// Leaves the stack as it found it: each turn pops the value, and the last lua_next pops the key
// and pushes nothing.
std::set<std::string> globalNames(lua_State* L)
{
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        // The type is checked before lua_tostring because that call turns a number key into a
        // string in place, which would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        // Pops the value only; the key stays on top for lua_next to go on from.
        lua_pop(L, 1);
    }
    return names;
}

TEST_F(AppDelegateTest, FirstScriptResultDecidesTheStart)
{
    // Only a result that counts as a nonzero number or as true stops the start. '7' converts to a
    // number and stops it, while 'text' does not convert and lets it go on, as do no result at all
    // and a raised error.
    const struct {
        const char* script;
        bool started;
    } cases[] = {
        {"return 1", false},
        {"return true", false},
        {"return '7'", false},
        {"", true},
        {"return 'text'", true},
        {"return 0", true},
        {"return false", true},
        {"error('raised')", true},
    };
    for (const auto& c : cases) {
        writeFirstScript(c.script);
        EXPECT_EQ(_app.applicationDidFinishLaunching(), c.started) << c.script;
        // Each case needs a new Lua state, so the engine goes before the next start creates its
        // own.
        cc::ScriptEngineManager::getInstance()->removeScriptEngine();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(AppDelegateTest, MissingFirstScriptStartsAndIsLogged)
{
    // Capturing begins before the start, since both lines looked for are written during it.
    CapturedOutput output;
    EXPECT_TRUE(_app.applicationDidFinishLaunching());
    const std::string log = output.take();
    const size_t named = log.find("mainLua:src/sdkMain.lua\n");
    const std::string root = _project.path() + "/";
    const size_t missing =
        log.find("mainLua: file not found: src/sdkMain.lua (looked in " + root + "src/, " + root + "res/)\n");
    ASSERT_NE(named, std::string::npos) << log;
    // npos is the largest size_t, so without this check a missing second line would still pass the
    // comparison below.
    ASSERT_NE(missing, std::string::npos) << log;
    EXPECT_LT(named, missing);
}

TEST_F(AppDelegateTest, SearchPathsEndWithSourcesAndResources)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    // Set before the start to show that existing paths are kept in front and made absolute:
    // "first/" comes back as the root followed by "first/".
    files->setSearchPaths({"first/"});
    writeFirstScript("");
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    const std::vector<std::string>& paths = files->getSearchPaths();
    ASSERT_EQ(paths.size(), 3u);
    const std::string root = _project.path() + "/";
    EXPECT_EQ(paths[0], root + "first/");
    EXPECT_EQ(paths[1], root + "src/");
    EXPECT_EQ(paths[2], root + "res/");
}

// Lines of the log that begin with `start`, in order.
std::vector<std::string> linesStarting(const std::string& log, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream text(log);
    // rfind from position 0 can match only at the line's beginning, so this is a prefix test.
    // getline drops the newline, so the returned lines carry none.
    for (std::string line; std::getline(text, line);)
        if (line.rfind(start, 0) == 0)
            lines.push_back(line);
    return lines;
}

// An "exit" handler that the restart's scene end runs asks for a restart:
// that is the restart under way, and the new start runs its frames, its
// first script once.
TEST_F(AppDelegateTest, ARestartAskedWhileTheSceneEndsIsTheRestartUnderWay)
{
    writeFirstScript(R"lua(
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
local node = cc.Node:create()
node:registerScriptHandler(function(event) if event == "exit" then director:restart() end end)
scene:addChild(node)
director:getScheduler():scheduleScriptFunc(function() director:restart() end, 0, false)
)lua");
    CapturedOutput output;
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    // The first start has already run the old text; the file is replaced before any frame, so the
    // restart loads this one.
    _project.write("src/sdkMain.lua", R"lua(
local frames = 0
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    release_print("the new start's frame " .. frames)
end, 0, false)
)lua");
    cc::Director* director = cc::Director::getInstance();
    // The new timer must be called exactly three times within these five frames. A second restart
    // would run the first script a third time and show in the counts below.
    for (int frame = 0; frame < 5; ++frame)
        director->mainLoop(1.0f / 60);
    const std::string log = output.take();
    EXPECT_EQ(linesStarting(log, "mainLua:src/sdkMain.lua").size(), 2u) << log;
    EXPECT_EQ(linesStarting(log, "restart: ").size(), 1u) << log;
    EXPECT_EQ(linesStarting(log, "[LUA-print] the new start's frame ").size(), 3u) << log;
}

// An update's storage folder and its manifest's search paths, put in front
// by the asset manager, stay in front across restarts; what the old scripts
// added behind the start's paths goes, and the game's own addSearchPath at
// each start lists its folder once: 100 restarts later every new start has
// seen the same list, each folder once.
TEST_F(AppDelegateTest, RestartsKeepAnUpdatesSearchPathsAndListEachFolderOnce)
{
    const std::string storage = _project.path() + "/storage/";
    // Written before the start, because the asset manager made by the first script reads it from
    // the storage folder. Its "src" entry is expected in the list as storage/src/.
    _project.write("storage/cached.manifest", R"({"version": "1.0", "searchPaths": ["src"], "assets": {}})");
    const std::string start = R"lua(
local files = cc.FileUtils:getInstance()
files:addSearchPath("res/extra/")
release_print("paths: " .. table.concat(files:getSearchPaths(), ";"))
)lua";
    // Only this first script creates the manager and adds res/first/. The restarts run `start`
    // alone, so storage paths found in later lists were kept, not added again.
    writeFirstScript("cc.AssetsManagerEx:create('', '" + storage + "')\n" +
                     "cc.FileUtils:getInstance():addSearchPath('res/first/')\n" + start);
    CapturedOutput output;
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    writeFirstScript(start);
    cc::Director* director = cc::Director::getInstance();
    for (int restart = 0; restart < 100; ++restart) {
        director->restart();
        director->mainLoop(1.0f / 60);
    }
    const std::vector<std::string> lists = linesStarting(output.take(), "[LUA-print] paths: ");
    // One list from the first start and one from each of the 100 restarts.
    ASSERT_EQ(lists.size(), 101u);
    // lists[0] still holds res/first/, so the first list after a restart, lists[1], is the one the
    // others must equal.
    for (size_t start = 2; start < lists.size(); ++start)
        ASSERT_EQ(lists[start], lists[1]) << "start " << start;

    const auto foldersOf = [](const std::string& line) {
        std::vector<std::string> folders;
        // The first ": " is the one after "paths", so "[LUA-print] paths: a/;b/" is cut to "a/;b/"
        // and then split at the semicolons.
        std::istringstream list(line.substr(line.find(": ") + 2));
        for (std::string folder; std::getline(list, folder, ';');)
            folders.push_back(folder);
        return folders;
    };
    const std::string root = _project.path() + "/";
    const std::vector<std::string> first = foldersOf(lists[0]), folders = foldersOf(lists[1]);
    EXPECT_EQ(std::count(first.begin(), first.end(), root + "res/first/"), 1) << lists[0];
    ASSERT_GE(folders.size(), 2u) << lists[1];
    EXPECT_EQ(folders[0], storage + "src/");
    EXPECT_EQ(folders[1], storage);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), root + "res/first/"), 0) << lists[1];
    EXPECT_EQ(std::count(folders.begin(), folders.end(), root + "res/extra/"), 1) << lists[1];
    for (const std::string& folder : folders)
        EXPECT_EQ(std::count(folders.begin(), folders.end(), folder), 1) << folder << " in " << lists[1];
}

TEST_F(AppDelegateTest, PackCanBeRequiredAndDecryptionIsOnAfterStart)
{
    writeFirstScript("");
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    EXPECT_TRUE(LuaEngine::getInstance()->getLuaStack()->isDecryptionEnabled());
    // The module adds its functions to the string table, so string.pack must be nil until require
    // runs it; being preloaded alone opens nothing.
    EXPECT_TRUE(lua_harness::runString(state(), R"lua(
        expect_eq(string.pack, nil, "string.pack before require")
        expect_eq(require("pack"), true, "require 'pack'")
        expect_eq(type(string.pack), "function", "string.pack")
        expect_eq(type(string.unpack), "function", "string.unpack")
        expect_eq(type(package.preload["cjson"]), "function", "cjson preloaded by the network opener")
        test_done()
    )lua"));
}

TEST_F(AppDelegateTest, GameClassesExistBeforeTheFirstScriptRuns)
{
    // The globals the game-module list adds to a state that has the cc classes.
    std::set<std::string> gameGlobals;
    {
        lua_harness::FreshStack fresh;
        // Taken before registerGameModules, so the difference holds only what that call adds and
        // not Lua's own globals or the cc classes.
        const std::set<std::string> before = globalNames(fresh.state());
        registerGameModules(fresh.state());
        for (const std::string& name : globalNames(fresh.state()))
            if (!before.count(name))
                gameGlobals.insert(name);
    }
    // With an empty set the loop below would check nothing and the test would pass.
    ASSERT_FALSE(gameGlobals.empty());

    // The script records the globals at the moment it runs, so a class registered later in the
    // start cannot hide being late.
    writeFirstScript("seen_globals = {} for name in pairs(_G) do seen_globals[name] = type(_G[name]) end");
    ASSERT_TRUE(_app.applicationDidFinishLaunching());
    lua_State* L = state();
    lua_getglobal(L, "seen_globals");
    ASSERT_TRUE(lua_istable(L, -1));
    for (const std::string& name : gameGlobals) {
        lua_getfield(L, -1, name.c_str());
        // Each recorded value is a type name, so a string means the global was there and nil means
        // it was not.
        EXPECT_TRUE(lua_isstring(L, -1)) << name << " missing when src/sdkMain.lua ran";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

TEST_F(AppDelegateTest, BackgroundAndForegroundPostOneEventEach)
{
    cc::EventDispatcher* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    int background = 0;
    int foreground = 0;
    auto* onBackground =
        cc::EventListenerCustom::create("APP_ENTER_BACKGROUND_EVENT", [&](cc::EventCustom*) { ++background; });
    auto* onForeground =
        cc::EventListenerCustom::create("APP_ENTER_FOREGROUND_EVENT", [&](cc::EventCustom*) { ++foreground; });
    // A fixed priority needs no scene node, and it must not be 0, which the dispatcher keeps for
    // scene graph listeners.
    dispatcher->addEventListenerWithFixedPriority(onBackground, 1);
    dispatcher->addEventListenerWithFixedPriority(onForeground, 1);

    _app.applicationDidEnterBackground();
    // Both counters are checked after each call, so an event posted twice or under the other name
    // is noticed.
    EXPECT_EQ(background, 1);
    EXPECT_EQ(foreground, 0);
    _app.applicationWillEnterForeground();
    EXPECT_EQ(background, 1);
    EXPECT_EQ(foreground, 1);

    // The listeners hold references to this test's local counters and the dispatcher outlives the
    // test, so they must be removed before it returns.
    dispatcher->removeEventListener(onBackground);
    dispatcher->removeEventListener(onForeground);
}

} // namespace
