// The preloaded Lua C modules, driven through Lua scripts in a real state.
#include <thread>

#include <httplib.h>

#include "lua_cmodules.h"
#include "lua_harness.h"

#include <lua.hpp>

namespace {

// Runs one Lua script per test in a new state that has the C modules preloaded, and reports the
// script's result as the test's. Inputs that a script cannot work out for itself, such as a server
// port or a file path, are set as globals before the run. The preloading function is also tested
// directly from C++, and the socket script talks to an HTTP server running on a second thread.
const std::string kScriptDir = DORVANE_SOURCE_DIR "/tests/modules/lua";

// A plain state with every preloaded module, "pack" (filed by the start-up
// in the program) and the scripts' folder on the path, for testlib.
class ModuleState : public lua_harness::State {
public:
    ModuleState()
    {
        preloadLuaCModules(get());
        preload("pack", luaopen_pack);
        setScriptFolder(kScriptDir);
    }
    testing::AssertionResult run(const std::string& file) { return lua_harness::runFile(get(), kScriptDir + "/" + file); }
};

TEST(PreloadLuaCModules, FilesEveryModuleAndKeepsTheStack)
{
    ModuleState state;
    lua_State* L = state.get();
    // The 7 makes the stack non-empty, so the second preload must leave exactly that one value
    // behind.
    lua_pushinteger(L, 7);
    preloadLuaCModules(L);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
    EXPECT_TRUE(state.run("preload_test.lua"));
}

TEST(PreloadLuaCModules, RaisesWithoutThePackageLibrary)
{
    // No libraries are opened, so there is no package table. The protected call turns the raised
    // error into a status; unprotected, it would reach Lua's panic handler and end the process.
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
    // Repeats one header name: /repeat/3 answers with X-R three times, as v1, v2 and v3.
    server.Get(R"(/repeat/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int count = std::stoi(request.matches[1]);
        for (int i = 1; i <= count; ++i)
            response.set_header("X-R", "v" + std::to_string(i));
        response.set_content("ok", "text/plain");
    });
    // Sends 200 headers of 2000 bytes each, about 400,000 bytes of header values before the body.
    server.Get("/wide", [](const httplib::Request&, httplib::Response& response) {
        for (int i = 0; i < 200; ++i)
            response.set_header("X-W" + std::to_string(i), std::string(2000, 'w'));
        response.set_content("ok", "text/plain");
    });
    // Binding comes before the thread starts, so the port is known here and a failed bind leaves
    // the test with no thread to join.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&server] { server.listen_after_bind(); });

    ModuleState state;
    state.setGlobal("HTTP_PORT", port);
    // This must not be a fatal assertion: returning here would skip stop and join, and destroying
    // a joinable thread terminates the process.
    EXPECT_TRUE(state.run("socket_test.lua"));

    server.stop();
    thread.join();
}

TEST(PackModule, PackAndUnpack)
{
    ModuleState state;
    EXPECT_TRUE(state.run("pack_test.lua"));
}

TEST(CjsonModule, SettingsEncodeDecode)
{
    ModuleState state;
    EXPECT_TRUE(state.run("cjson_test.lua"));
}

TEST(CjsonModule, SameResultsAsThePublishedModule)
{
    ModuleState state;
    state.setGlobal("CJSON_PEER_PATH", std::string(CJSON_PEER_PATH));
    EXPECT_TRUE(state.run("cjson_peer_test.lua"));
}

TEST(CjsonModule, ProtectedFlavour)
{
    ModuleState state;
    state.preload("cjson.safe", luaopen_cjson_safe);
    EXPECT_TRUE(state.run("cjson_safe_test.lua"));
}

TEST(HookModule, Profiler)
{
    ModuleState state;
    EXPECT_TRUE(state.run("hook_test.lua"));
}

} // namespace
