// The preloaded Lua C modules, driven through Lua scripts in a real state.
#include <thread>

#include <httplib.h>

#include "lua_cmodules.h"
#include "lua_test_state.h"

namespace {

TEST(PreloadLuaCModules, FilesEveryModuleAndKeepsTheStack)
{
    LuaTestState state;
    lua_State* L = state.get();
    lua_pushinteger(L, 7);
    preloadLuaCModules(L);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
    EXPECT_TRUE(state.run("preload_test.lua"));
}

TEST(PreloadLuaCModules, RaisesWithoutThePackageLibrary)
{
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, [](lua_State* S) {
        preloadLuaCModules(S);
        return 0;
    });
    EXPECT_NE(lua_pcall(L, 0, 0, 0), 0);
    lua_close(L);
}

TEST(SocketModules, HttpRequestToALoopbackServer)
{
    httplib::Server server;
    server.Get("/hello", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("hello " + request.get_header_value("X-Test"), "text/plain");
    });
    server.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "application/octet-stream");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&server] { server.listen_after_bind(); });

    LuaTestState state;
    state.setGlobal("HTTP_PORT", port);
    EXPECT_TRUE(state.run("socket_test.lua"));

    server.stop();
    thread.join();
}

TEST(PackModule, PackAndUnpack)
{
    LuaTestState state;
    EXPECT_TRUE(state.run("pack_test.lua"));
}

TEST(CjsonModule, SettingsEncodeDecode)
{
    LuaTestState state;
    EXPECT_TRUE(state.run("cjson_test.lua"));
}

TEST(CjsonModule, SameResultsAsThePublishedModule)
{
    LuaTestState state;
    state.setGlobal("CJSON_PEER_PATH", std::string(CJSON_PEER_PATH));
    EXPECT_TRUE(state.run("cjson_peer_test.lua"));
}

TEST(CjsonModule, ProtectedFlavour)
{
    LuaTestState state;
    state.preload("cjson.safe", luaopen_cjson_safe);
    EXPECT_TRUE(state.run("cjson_safe_test.lua"));
}

TEST(HookModule, Profiler)
{
    LuaTestState state;
    EXPECT_TRUE(state.run("hook_test.lua"));
}

} // namespace
