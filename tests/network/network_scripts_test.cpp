// cc.WebSocket and cc.XMLHttpRequest driven by Lua scripts through frames,
// on the script engine's own Lua state, against loopback servers that each
// test starts.
#include "2d/Director.h"
#include "LuaEngine.h"
#include "ScriptHandlerMgr.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "deprecated/Array.h"
#include "deprecated/String.h"
#include "lua_harness.h"
#include "lua_module_openers.h"
#include "network_servers.h"
#include "temp_folder.h"
#include "test_certificates.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

nettest::EchoServer* echoServer = nullptr;
nettest::HttpServer* httpServer = nullptr;
std::vector<cc::RefPtr<cc::__Array>> keptArrays;

// One frame of the program, after a short wait for the worker threads.
int runFrame(lua_State*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    return 0;
}

// The object's address, to ask ScriptHandlerMgr about it after Lua collected it.
int objectAddress(lua_State* L)
{
    lua_pushnumber(L, lua_Number(reinterpret_cast<uintptr_t>(tolua_tousertype(L, 1, nullptr))));
    return 1;
}

// handler_at(address, kind): the handler id filed for the object under the kind.
int handlerAt(lua_State* L)
{
    void* object = reinterpret_cast<void*>(uintptr_t(lua_tonumber(L, 1)));
    const auto kind = static_cast<ScriptHandlerMgr::HandlerKind>(lua_tointeger(L, 2));
    lua_pushinteger(L, ScriptHandlerMgr::getInstance()->findHandler(object, kind));
    return 1;
}

int referenceCount(lua_State* L)
{
    auto* object = static_cast<cc::Ref*>(tolua_tousertype(L, 1, nullptr));
    lua_pushinteger(L, object ? lua_Integer(object->getReferenceCount()) : -1);
    return 1;
}

// protocol_array(...): a CCArray holding an object that is not a string,
// then one string object per argument.
int protocolArray(lua_State* L)
{
    cc::RefPtr<cc::__Array> array = cc::__Array::create();
    array->addObject(cc::__Array::create());
    for (int i = 1; i <= lua_gettop(L); ++i)
        array->addObject(cc::__String::create(lua_tostring(L, i)));
    keptArrays.push_back(array);
    tolua_pushusertype(L, array.get(), "CCArray");
    return 1;
}

int serverOffered(lua_State* L)
{
    lua_pushstring(L, echoServer->lastOffered().c_str());
    return 1;
}

int serverReceived(lua_State* L)
{
    lua_pushinteger(L, echoServer->messagesReceived());
    return 1;
}

int serverClosed(lua_State* L)
{
    lua_pushinteger(L, echoServer->connectionsClosed());
    return 1;
}

// The process's peak resident size in bytes ("VmHWM").
double peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stod(line.substr(6)) * 1024;
    }
    return -1;
}

double peakBase = 0;

// Starts the peak resident size afresh from the current one.
int resetPeakMemory(lua_State*)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    peakBase = peakResidentBytes();
    return 0;
}

// How far the peak resident size rose since the last reset, in bytes.
int peakMemoryGrowth(lua_State* L)
{
    lua_pushnumber(L, peakResidentBytes() - peakBase);
    return 1;
}

int httpServed(lua_State* L)
{
    lua_pushinteger(L, httpServer->served());
    return 1;
}

int releaseHeld(lua_State*)
{
    httpServer->releaseHeld();
    return 0;
}

const char* const kHelpers = R"lua(
function wait_for(condition, label)
  for _ = 1, 3000 do
    if condition() then return end
    run_frame()
  end
  error(label .. ": nothing happened in time", 2)
end
function run_frames(count)
  for _ = 1, count do run_frame() end
end
)lua";

lua_State* scriptState()
{
    static lua_State* state = [] {
        LuaEngine* engine = LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        bind_network_module(L);
        tolua_open(L);
        tolua_usertype(L, "CCArray");
        lua_register(L, "run_frame", runFrame);
        lua_register(L, "object_address", objectAddress);
        lua_register(L, "handler_at", handlerAt);
        lua_register(L, "reference_count", referenceCount);
        lua_register(L, "protocol_array", protocolArray);
        lua_register(L, "server_offered", serverOffered);
        lua_register(L, "server_received", serverReceived);
        lua_register(L, "server_closed", serverClosed);
        lua_register(L, "http_served", httpServed);
        lua_register(L, "release_held", releaseHeld);
        lua_register(L, "reset_peak_memory", resetPeakMemory);
        lua_register(L, "peak_memory_growth", peakMemoryGrowth);
        if (luaL_dostring(L, kHelpers) != 0)
            ADD_FAILURE() << lua_tostring(L, -1);
        return L;
    }();
    return state;
}

class NetworkScripts : public testing::Test {
protected:
    void SetUp() override
    {
        echoServer = &echo;
        httpServer = &http;
        lua_State* L = scriptState();
        setGlobal(L, "ECHO_URL", echo.url());
        setGlobal(L, "REFUSED_WS_URL", "ws://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/");
        setGlobal(L, "REFUSED_HTTP_URL", "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/");
        setGlobal(L, "HTTP_URL", http.url(""));
    }
    void TearDown() override
    {
        // Every object of the script goes before its server does.
        lua_gc(scriptState(), LUA_GCCOLLECT, 0);
        for (int i = 0; i < 5; ++i)
            cc::Director::getInstance()->mainLoop(1.0f / 60);
        echoServer = nullptr;
        httpServer = nullptr;
    }
    static void setGlobal(lua_State* L, const char* name, const std::string& value)
    {
        lua_pushstring(L, value.c_str());
        lua_setglobal(L, name);
    }

    nettest::EchoServer echo;
    nettest::HttpServer http;
};

TEST_F(NetworkScripts, WebSocketEchoesAndCloses) { EXPECT_TRUE(lua_harness::runFile(scriptState(), "websocket_echo.lua")); }

TEST_F(NetworkScripts, WebSocketBinaryMessageCostsItsTable)
{
    EXPECT_TRUE(lua_harness::runFile(scriptState(), "websocket_binary.lua"));
}

TEST_F(NetworkScripts, WebSocketConstructorsAndHandlers)
{
    EXPECT_TRUE(lua_harness::runFile(scriptState(), "websocket_api.lua"));
}

TEST_F(NetworkScripts, SecureWebSocketWithTheScriptsCaFile)
{
    TempFolder folder;
    nettest::TestCertificates certificates(folder.path());
    nettest::EchoServer secure(certificates.localhost.certificate, certificates.localhost.key);
    lua_State* L = scriptState();
    setGlobal(L, "WSS_URL", secure.url("localhost"));
    setGlobal(L, "CA_FILE", certificates.caFile);
    setGlobal(L, "OTHER_CA_FILE", certificates.otherCaFile);
    EXPECT_TRUE(lua_harness::runFile(L, "websocket_tls.lua"));
    lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(NetworkScripts, XmlHttpRequestExchanges) { EXPECT_TRUE(lua_harness::runFile(scriptState(), "xhr_requests.lua")); }

// docs/network.md: an answer past 32 MiB (33,554,432 bytes) is not given as
// bytes, with one log line however often it is read.
TEST_F(NetworkScripts, XmlHttpRequestBytesAreMadeOncePerAnswerAndBounded)
{
    testing::internal::CaptureStdout();
    EXPECT_TRUE(lua_harness::runFile(scriptState(), "xhr_bytes.lua"));
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string line = "XMLHttpRequest: " + http.url("/bytes/33554433") +
                             ": an answer of 33554433 bytes is not given as bytes (more than 33554432)";
    const size_t first = output.find(line);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(line, first + 1), std::string::npos) << "logged more than once: " << output;
}

// The byte line of an answer past 32 MiB names the address without the
// user information of the URL it was asked through, in each form curl takes.
TEST_F(NetworkScripts, XmlHttpRequestByteLineHoldsNoUserInformation)
{
    const std::string hostAndPath = http.url("/bytes/33554433").substr(7);
    const std::string urls = "http://probeuser:pwApwB@" + hostAndPath + "?t=pwB\n" +
                             "http://probeuser:pwA%2FpwB%40@" + hostAndPath + "#pwB\n";
    setGlobal(scriptState(), "BYTE_URLS", urls);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(lua_harness::runFile(scriptState(), "xhr_log_address.lua"));
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string line = "XMLHttpRequest: " + http.url("/bytes/33554433") + ": an answer of 33554433 bytes";
    size_t lines = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << output;
    EXPECT_EQ(output.find("probeuser"), std::string::npos) << output;
    EXPECT_EQ(output.find("pwA"), std::string::npos) << output;
    EXPECT_EQ(output.find("pwB"), std::string::npos) << output;
}

TEST_F(NetworkScripts, XmlHttpRequestStateAndFailures)
{
    EXPECT_TRUE(lua_harness::runFile(scriptState(), "xhr_state.lua"));
}

} // namespace
