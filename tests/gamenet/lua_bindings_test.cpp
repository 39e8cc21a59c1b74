// The game classes' Lua bindings, run by Lua scripts in the Lua engine's
// state, and a download reported to a Lua handler.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "gamenet/DownloadEvents.h"
#include "gamenet_support.h"
#include "lua_harness.h"
#include "studio/CSLoader.h"
#include "test_server.h"

using namespace gamenet_test;

TEST(GameLuaBindings, PacketClasses)
{
    EXPECT_TRUE(lua_harness::runFile(gameLuaState(), "qelnetdata.lua"));
}

TEST(GameLuaBindings, DownloadManagerClasses)
{
    EXPECT_TRUE(lua_harness::runFile(gameLuaState(), "managerdownload.lua"));
}

TEST(GameLuaBindings, CheckCSLoaderStateFollowsTheLoader)
{
    lua_State* L = gameLuaState();
    // The build object lives until the end of its round, so the script runs once with no build in
    // existence and once during one. The expected answer reaches it as a global.
    for (bool building : {false, true}) {
        SCOPED_TRACE(building);
        std::unique_ptr<cc::CSLoader::ProjectNodeBuild> build;
        if (building)
            build = std::make_unique<cc::CSLoader::ProjectNodeBuild>();
        lua_pushboolean(L, building);
        lua_setglobal(L, "expected_state");
        EXPECT_TRUE(lua_harness::runFile(L, "checkcsloaderstate.lua"));
    }
}

TEST(GameLuaBindings, DownloadEventsReachTheLuaHandler)
{
    // The scripts below expect this size as 70000, so the two must change together.
    const std::string content(70000, 'L');
    TestServer server;
    server.http.Get("/file", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(content, "application/octet-stream");
    });
    server.start();
    TempFolder folder;
    lua_State* L = gameLuaState();

    // The handler records each event and then fails: the failure stays
    // inside the protected call.
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        seen = {}
        local manager = ManagerDownload:getInstance()
        download_listener = manager:createListener(function(event)
          seen[#seen + 1] = { event:getEventCode(), event:getTotalBytesReceived(), event:getTotalBytesExpected(),
                              tolua.type(event) }
          error("handler failure")
        end)
        test_done()
    )lua"));
    // The script left the listener in a global, which keeps it reachable from Lua after the pop.
    // The untyped pointer is read as cc::Ref first and only then cast down to the listener class.
    lua_getglobal(L, "download_listener");
    auto* listener = static_cast<EventListenerDownloadTask*>(static_cast<cc::Ref*>(tolua_tousertype(L, -1, nullptr)));
    lua_pop(L, 1);
    ASSERT_NE(listener, nullptr);
    auto* dispatcher = cc::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    // The address and the path go in as globals, so they need no quoting inside the script text.
    lua_pushstring(L, server.url("/file").c_str());
    lua_setglobal(L, "download_url");
    lua_pushstring(L, folder.file("lua.bin").c_str());
    lua_setglobal(L, "download_path");
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(ManagerDownload:getInstance():addTask(download_url, download_path), 0, "addTask")
        test_done()
    )lua"));
    // Runs again and again while frames are pumped, so it must leave the Lua stack as it found it:
    // the list, its last entry and the entry's code are pushed, then two and one are popped.
    const bool ended = pumpUntil([&] {
        // Ended when the last entry of "seen" has code 2.
        lua_getglobal(L, "seen");
        const int count = int(lua_objlen(L, -1));
        bool done = false;
        // With no event yet there is no last entry to index, and the wait goes on.
        if (count > 0) {
            lua_rawgeti(L, -1, count);
            lua_rawgeti(L, -1, 1);
            done = lua_tointeger(L, -1) == 2;
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
        return done;
    });
    // Removed before the assertion, so a download that never ends does not leave the listener
    // registered for later tests.
    dispatcher->removeEventListener(listener);
    ASSERT_TRUE(ended);

    // The success event carries 0 received and -1 expected, so the full count of 70000 must be
    // looked for in the entry before it. Having at least two entries also shows that an error
    // raised by the handler on one event does not stop the next from arriving.
    EXPECT_TRUE(lua_harness::runString(L, R"lua(
        local last = seen[#seen]
        expect_eq(last[1], 2, "last code")
        expect_eq(last[2], 0, "received at success")
        expect_eq(last[3], -1, "expected at success")
        expect_true(#seen >= 2, "progress before success")
        for i = 1, #seen - 1 do
          expect_eq(seen[i][1], 1, "progress code")
          expect_eq(seen[i][3], 70000, "progress expected")
          expect_eq(seen[i][4], "EventManagerDownloadTask", "event type")
        end
        expect_eq(seen[#seen - 1][2], 70000, "last progress")
        local manager = ManagerDownload:getInstance()
        expect_eq(manager:getCurrentTaskEventCode(), 2, "manager code")
        test_done()
    )lua"));
    EXPECT_EQ(readFile(folder.file("lua.bin")), content);
}
