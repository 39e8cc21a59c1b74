// cc.WebSocket for scripts: constructors, sending, closing, the ready state,
// the url and protocol properties and the handler registration.
#include "LuaWebSocket.h"

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "base/ScriptSupport.h"
#include "deprecated/Array.h"
#include "deprecated/String.h"
#include "lua_binding_support.h"
#include "lua_network_manual.h"
#include "tolua_refid.h"

#include <lua.hpp>
#include <tolua++.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Kind = ScriptHandlerMgr::HandlerKind;

// Joins scripts and engine sockets in both directions. A script call passes the tolua type tests,
// gets the live socket from its userdata and acts on it; a connection event goes from the delegate
// methods to a handler lookup in ScriptHandlerMgr and from there into Lua. The handler filed for a
// socket and kind is the state both sides share, and the socket's destructor removes it. Lua owns
// each socket, so its garbage collector decides when the connection object goes.
// bind_websocket_class has to run before bind_websocket_handlers, which adds to the class table
// the first one files in the registry.
const char* const kWebSocketType = "cc.WebSocket";
// Raised by ws_create for a call of three values whose last is neither a table nor a string.
// lua_isstring also accepts numbers, so a number does not raise it.
const char* const kBadThirdValue =
    "The second parameter should be a table contains protocols of string type or a string indicates ca "
    "certificate path!";
// Script numbers 0 to 3 name the kinds 16 to 19.
constexpr int kScriptKinds = 4;

// Gives null for a null socket and for one of another class, so each event method tests the result
// before it looks for a handler.
LuaWebSocket* asLuaSocket(cc::network::WebSocket* ws) { return dynamic_cast<LuaWebSocket*>(ws); }

// Sends the common event (kind 9) with the empty event name to the handler
// filed for the socket under `kind`.
void dispatchEmptyEvent(cc::network::WebSocket* ws, Kind kind)
{
    LuaWebSocket* socket = asLuaSocket(ws);
    if (!socket)
        return;
    // The socket's address and the kind form the key; 0 means that the script filed nothing, and
    // the event ends here.
    const int handler = ScriptHandlerMgr::getInstance()->findHandler(socket, kind);
    if (!handler)
        return;
    cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // The event holds only the address of `data`, so both locals have to stay in scope until the
    // dispatch returns.
    cc::HandlerEventData data(handler, "");
    cc::ScriptEvent event(cc::ScriptEventKind::CommonEvent, &data);
    engine->dispatchScriptEvent(&event);
}

// Carries pointer and count through the single light user data argument. It owns nothing: the
// bytes belong to the message and the view to the stack frame of sendBinaryMessageToLua.
struct ByteView {
    const unsigned char* bytes;
    size_t count;
};

// [-1, +1] Replaces the light user data ByteView at 1 by a table of its byte
// values (0 to 255) at 1..count, made at its full size and filled in one pass.
int pushByteTable(lua_State* L)
{
    // Runs inside lua_pcall, where a memory error leaves the function by a jump; no local here may
    // need a destructor.
    const auto* view = static_cast<const ByteView*>(lua_touserdata(L, 1));
    lua_createtable(L, int(view->count), 0);
    // Lua arrays start at 1, so byte i goes to index i + 1: the bytes 0x41 0xFF become {65, 255}.
    for (size_t i = 0; i < view->count; ++i) {
        lua_pushinteger(L, view->bytes[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

// A binary message as a table of byte values. The table is made in a
// protected call: one that does not fit in memory drops the message with a
// log line instead of ending the program.
int sendBinaryMessageToLua(int handler, const unsigned char* bytes, size_t count)
{
    // A null pointer ends the call before Lua is touched. A count of 0 with a valid pointer goes
    // on and reaches the handler as an empty table.
    if (!bytes || handler <= 0 || !cc::ScriptEngineManager::getInstance()->getScriptEngine())
        return 0;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    // The table size and its indexes are int in the Lua API, so a larger count is refused before
    // pushByteTable casts it.
    if (!L || count > size_t(INT_MAX))
        return 0;
    ByteView view{bytes, count};
    lua_pushcfunction(L, pushByteTable);
    lua_pushlightuserdata(L, &view);
    // The call takes the function and the view off the stack and leaves one value: the table on
    // success, the error message on failure.
    if (lua_pcall(L, 1, 1, 0) != 0) {
        // The message text belongs to the value on the Lua stack, so it is logged before the stack
        // is cleared.
        cc::log("WebSocket: a binary message of %zu bytes is dropped: %s", count, lua_tostring(L, -1));
        stack->clearStack();
        return 0;
    }
    const int result = stack->callHandler(handler, 1);
    stack->clearStack();
    return result;
}

// Hands a new socket to Lua, which owns it from here on.
int pushNewSocket(lua_State* L, const std::string& url, const std::vector<std::string>& protocols,
                  const std::string& caFilePath)
{
    auto* socket = new LuaWebSocket();
    // The socket is passed as its own delegate, which is how the connection's events reach onOpen
    // and the other methods below.
    socket->init(*socket, url, &protocols, caFilePath);
    tolua_pushusertype(L, static_cast<void*>(socket), kWebSocketType);
    // Marks the userdata on top as owned by Lua; without this the collector would not run
    // ws_collect for it and the socket would never be deleted.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// Runs when Lua collects the userdata. A null object needs no test, since delete ignores it.
int ws_collect(lua_State* L)
{
    delete static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Callers have tested the value with tolua_isstring before, so nothing here reports an unreadable
// one.
std::string textAt(lua_State* L, int index)
{
    std::string text;
    read_lua_string(L, index, &text, "");
    return text;
}

// The number of values, class table included, picks the form: 2 is the url alone, 3 adds protocols
// or a certificate path, 4 adds both in that order. Any other count leaves both empty.
int ws_create(lua_State* L)
{
    tolua_Error err;
    const int argc = lua_gettop(L);
    if (argc < 2 || !tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err)) {
        // With too few values the test above stops at the count and leaves `err` unfilled; the
        // type tests run here so that the report has something to name.
        if (argc < 2 && tolua_isusertable(L, 1, kWebSocketType, 0, &err))
            tolua_isstring(L, 2, 0, &err);  // the report of the missing URL
        return bindings::error_in_function(L, "create", &err);
    }
    std::vector<std::string> protocols;
    std::string caFilePath;
    if (argc == 3) {
        if (lua_istable(L, 3))
            read_lua_string_vector(L, 3, &protocols, "");
        else if (lua_isstring(L, 3))
            read_lua_string(L, 3, &caFilePath, "");
        else
            return luaL_error(L, "%s", kBadThirdValue);
    } else if (argc == 4) {
        if (!tolua_istable(L, 3, 0, &err) || !tolua_isstring(L, 4, 0, &err))
            return bindings::error_in_function(L, "create", &err);
        read_lua_string_vector(L, 3, &protocols, "");
        caFilePath = textAt(L, 4);
    }
    return pushNewSocket(L, textAt(L, 2), protocols, caFilePath);
}

int ws_createByAProtocol(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return bindings::error_in_function(L, "createByAProtocol", &err);
    // The list has exactly one element, even when the script passes an empty string.
    return pushNewSocket(L, textAt(L, 2), {textAt(L, 3)}, "");
}

int ws_createByProtocolArray(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "CCArray", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return bindings::error_in_function(L, "createByProtocolArray", &err);
    std::vector<std::string> protocols;
    // An array object that is gone leaves the list empty, and the socket opens without protocols.
    if (auto* array = static_cast<cc::__Array*>(refid_live_usertype(L, 3))) {
        for (cc::Ref* element : *array) {
            if (!element)
                break;
            // Only string objects name protocols; anything else is skipped.
            if (auto* text = dynamic_cast<cc::__String*>(element))
                protocols.emplace_back(text->getCString());
        }
    }
    return pushNewSocket(L, textAt(L, 2), protocols, "");
}

// The object at 1 after the object test and the no-value test at `noValue`.
LuaWebSocket* selfWithNoMore(lua_State* L, int noValue, const char* function)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnoobj(L, noValue, &err))
        bindings::error_in_function(L, function, &err);
    return static_cast<LuaWebSocket*>(refid_live_usertype(L, 1));
}

int ws_getReadyState(lua_State* L)
{
    LuaWebSocket* self = selfWithNoMore(L, 2, "getReadyState");
    // -1 tells the script that no socket stands behind the userdata.
    tolua_pushnumber(L, self ? lua_Number(int(self->getReadyState())) : -1);
    return 1;
}

int ws_close(lua_State* L)
{
    // The object is not deleted here: Lua still owns it and its handlers stay filed, so onClose
    // can find the close handler.
    if (LuaWebSocket* self = selfWithNoMore(L, 2, "close"))
        self->closeAsync();
    return 0;
}

int ws_sendString(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return bindings::error_in_function(L, "sendString", &err);
    auto* self = static_cast<LuaWebSocket*>(refid_live_usertype(L, 1));
    size_t count = 0;
    const char* bytes = lua_tolstring(L, 2, &count);
    if (!self || !bytes)
        return 0;
    // strlen stops at the first zero byte while `count` includes it, so a difference means binary
    // data. "abc" gives 3 and 3 and goes as text; "ab\0c" gives 2 and 4 and goes as 4 bytes. An
    // empty string goes as text.
    if (std::strlen(bytes) == count)
        self->send(std::string(bytes, count));
    else
        self->send(reinterpret_cast<const unsigned char*>(bytes), static_cast<unsigned int>(count));
    return 0;
}

// The script number at `index` as a kind of the socket; false when it names
// none of the four (it could otherwise name another class's kind).
bool kindAt(lua_State* L, int index, Kind* kind)
{
    // Fractions are cut towards zero, so 2.9 names kind 18 like 2 does.
    const double number = std::trunc(lua_tonumber(L, index));
    // The range is tested on the double, before the cast to int, which is undefined for values int
    // cannot hold. The negated form also turns NaN away, as its comparisons are false.
    if (!(number >= 0 && number < kScriptKinds))
        return false;
    *kind = Kind::WebSocketOpenHandler + static_cast<int>(number);
    return true;
}

int ws_registerScriptHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !is_lua_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return bindings::error_in_function(L, "registerScriptHandler", &err);
    auto* self = static_cast<LuaWebSocket*>(refid_live_usertype(L, 1));
    if (!self)
        return 0;
    Kind kind;
    if (!kindAt(L, 3, &kind)) {
        // The tolua tests passed, so `err` is filled by hand to report the third value as they
        // would.
        err.index = 3;
        err.array = 0;
        err.type = "number from 0 to 3";
        return bindings::error_in_function(L, "registerScriptHandler", &err);
    }
    // The reference is made only after the object and the kind are accepted; a refused call
    // therefore leaves no function reference behind.
    const int handler = refid_ref_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, kind);
    return 0;
}

int ws_unregisterScriptHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return bindings::error_in_function(L, "unregisterScriptHandler", &err);
    auto* self = static_cast<LuaWebSocket*>(refid_live_usertype(L, 1));
    Kind kind;
    // Unlike registration, a number outside 0 to 3 is ignored without an error. `kind` is read
    // only after kindAt has set it.
    if (self && kindAt(L, 2, &kind))
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, kind);
    return 0;
}

// Makes no test for further values, because tolua calls a getter with the property's key after the
// object.
LuaWebSocket* propertySelf(lua_State* L, const char* name)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWebSocketType, 0, &err))
        bindings::error_in_function(L, name, &err);
    return static_cast<LuaWebSocket*>(refid_live_usertype(L, 1));
}

int ws_get_url(lua_State* L)
{
    LuaWebSocket* self = propertySelf(L, "url");
    lua_pushstring(L, self ? self->getUrl().c_str() : "");
    return 1;
}

int ws_get_protocol(lua_State* L)
{
    LuaWebSocket* self = propertySelf(L, "protocol");
    lua_pushstring(L, self ? self->getProtocol().c_str() : "");
    return 1;
}

} // namespace

// Handlers are filed by address, so an entry left behind could be found by a later object at the
// same place.
LuaWebSocket::~LuaWebSocket() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

void LuaWebSocket::onOpen(cc::network::WebSocket* ws) { dispatchEmptyEvent(ws, Kind::WebSocketOpenHandler); }

void LuaWebSocket::onMessage(cc::network::WebSocket* ws, const cc::network::WebSocket::Data& data)
{
    LuaWebSocket* socket = asLuaSocket(ws);
    if (!socket)
        return;
    const int handler = ScriptHandlerMgr::getInstance()->findHandler(socket, Kind::WebSocketMessageHandler);
    if (!handler)
        return;
    // A negative length would turn into a huge size_t; it counts as 0 instead.
    const size_t count = data.len > 0 ? size_t(data.len) : 0;
    if (data.isBinary) {
        sendBinaryMessageToLua(handler, reinterpret_cast<const unsigned char*>(data.bytes), count);
        return;
    }
    if (LuaStack* stack = LuaEngine::getInstance()->getLuaStack()) {
        // The length goes along, so zero bytes inside a text message do not cut it short.
        stack->pushStringWithLength(data.bytes ? data.bytes : "", static_cast<int>(count));
        stack->callHandler(handler, 1);
    }
}

void LuaWebSocket::onClose(cc::network::WebSocket* ws) { dispatchEmptyEvent(ws, Kind::WebSocketCloseHandler); }

// The error code is not passed on: the script learns that an error came, not which one.
void LuaWebSocket::onError(cc::network::WebSocket* ws, const cc::network::WebSocket::ErrorCode&)
{
    dispatchEmptyEvent(ws, Kind::WebSocketErrorHandler);
}

int bind_websocket_class(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kWebSocketType);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // The empty base name makes this a class without a parent in Lua; ws_collect becomes its
    // collector.
    tolua_cclass(L, "WebSocket", kWebSocketType, "", ws_collect);
    tolua_beginmodule(L, "WebSocket");
    bindings::guarded_function(L, "create", ws_create);
    bindings::guarded_function(L, "createByAProtocol", ws_createByAProtocol);
    bindings::guarded_function(L, "createByProtocolArray", ws_createByProtocolArray);
    bindings::guarded_function(L, "getReadyState", ws_getReadyState);
    bindings::guarded_function(L, "close", ws_close);
    bindings::guarded_function(L, "sendString", ws_sendString);
    tolua_variable(L, "url", ws_get_url, nullptr);
    tolua_variable(L, "protocol", ws_get_protocol, nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int bind_websocket_handlers(lua_State* L)
{
    if (!L)
        return 0;
    lua_pushstring(L, kWebSocketType);
    // Fetches the table that tolua_usertype filed under the type name. If there is none, the
    // methods are skipped and the result is still 1.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "registerScriptHandler");
        bindings::push_guarded(L, ws_registerScriptHandler);
        lua_rawset(L, -3);
        lua_pushstring(L, "unregisterScriptHandler");
        bindings::push_guarded(L, ws_unregisterScriptHandler);
        lua_rawset(L, -3);
    }
    // Takes off the table, or the nil found in its place, so the stack ends as it began.
    lua_pop(L, 1);
    return 1;
}
