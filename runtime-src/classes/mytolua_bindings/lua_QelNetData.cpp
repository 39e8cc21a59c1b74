// Lua bindings of the game protocol's packet classes. Allowed dependencies:
// the packet classes, the conversions, the shared binding helpers.
#include "lua_QelNetData.h"

#include <string>
#include <typeinfo>

#include "LuaBasicConversions.h"
#include "gamenet/QelNetData.h"
#include "lua_binding_support.h"

namespace {

// Lets scripts build outgoing and incoming protocol packets and read them back. A constructor
// checks the count, reads its arguments into C++ locals and hands a new packet to push_new under
// its class name. Methods first check that slot 1 holds a packet of the right class, then that no
// argument follows it. The receive getters leave that to receiveGetter and supply only the push of
// their value.
constexpr const char* kSend = "QelNetDataSend";
constexpr const char* kReceive = "QelNetDataReceive";

int lua_QelNetData_QelNetDataSend_constructor(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    // Slot 1 is the class table: new(msgId, data) has top 3, so argc 2, and the reads below start
    // at slot 2.
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "QelNetDataSend:QelNetDataSend", argc, 2);
    int msgId = 0;
    std::string data;
    const char* name = "lua_QelNetData_QelNetDataSend_constructor";
    if (!read_lua_int32(L, 2, &msgId, name) || !read_lua_string(L, 3, &data, name))
        return bindings::invalid_arguments(L, name);
    // The packet is created only once both reads have succeeded, so a refusal has nothing to free.
    // The string is moved from, so data must not be used after this line.
    return bindings::push_new(L, new QelNetDataSend(msgId, std::move(data)), kSend);
}

int lua_QelNetData_QelNetDataSend_convert2chars(lua_State* L)
{
    auto* self = bindings::checked_self<QelNetDataSend>(L, kSend, "QelNetDataSend:convert2chars");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "QelNetDataSend:convert2chars", argc, 0);
    // The result goes through push_string, not lua_pushstring on a C string, which would end at
    // the first zero byte.
    bindings::push_string(L, self->convert2chars());
    return 1;
}

int lua_QelNetData_QelNetDataReceive_constructor(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, "QelNetDataReceive:QelNetDataReceive", argc,
                                     2);
    // This local lives until the function returns, and the constructor below gets a pointer into
    // it. The packet must therefore not hold on to that pointer.
    std::string payload;
    int length = 0;
    const char* name = "lua_QelNetData_QelNetDataReceive_constructor";
    if (!read_lua_string(L, 2, &payload, name) || !read_lua_int32(L, 3, &length, name))
        return bindings::invalid_arguments(L, name);
    // Two lengths go in: the bytes the Lua string really holds, and the number the script gave.
    // For new("abc", 10) they are 3 and 10.
    return bindings::push_new(L, new QelNetDataReceive(payload.data(), payload.size(), length), kReceive);
}

// The five getters share one shape: receiver, count, one pushed value.
template <class Push>
int receiveGetter(lua_State* L, const char* message, Push push)
{
    auto* self = bindings::checked_self<QelNetDataReceive>(L, kReceive, message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    // The callable must push exactly one value, because the 1 returned below tells Lua to take one
    // result from the top of the stack.
    push(self);
    return 1;
}

int lua_QelNetData_QelNetDataReceive_getCode(lua_State* L)
{
    return receiveGetter(L, "QelNetDataReceive:getCode",
                         [L](QelNetDataReceive* self) { tolua_pushnumber(L, self->getCode()); });
}

int lua_QelNetData_QelNetDataReceive_getIsCompress(lua_State* L)
{
    return receiveGetter(L, "QelNetDataReceive:getIsCompress",
                         [L](QelNetDataReceive* self) { tolua_pushboolean(L, self->getIsCompress()); });
}

int lua_QelNetData_QelNetDataReceive_getMsg(lua_State* L)
{
    // The text up to its first zero byte.
    return receiveGetter(L, "QelNetDataReceive:getMsg",
                         [L](QelNetDataReceive* self) { lua_pushstring(L, self->getMsg().c_str()); });
}

int lua_QelNetData_QelNetDataReceive_getMsgId(lua_State* L)
{
    return receiveGetter(L, "QelNetDataReceive:getMsgId",
                         [L](QelNetDataReceive* self) { tolua_pushnumber(L, self->getMsgId()); });
}

// Hands the packet's data to push_string as it is, where getMsg passes a C string and so stops at
// a zero byte.
int lua_QelNetData_QelNetDataReceive_getData(lua_State* L)
{
    return receiveGetter(L, "QelNetDataReceive:getData",
                         [L](QelNetDataReceive* self) { bindings::push_string(L, self->getData()); });
}

const luaL_Reg kSendFunctions[] = {
    {"new", lua_QelNetData_QelNetDataSend_constructor},
    {"convert2chars", lua_QelNetData_QelNetDataSend_convert2chars},
    {nullptr, nullptr},
};

const luaL_Reg kReceiveFunctions[] = {
    {"new", lua_QelNetData_QelNetDataReceive_constructor},
    {"getCode", lua_QelNetData_QelNetDataReceive_getCode},
    {"getIsCompress", lua_QelNetData_QelNetDataReceive_getIsCompress},
    {"getMsg", lua_QelNetData_QelNetDataReceive_getMsg},
    {"getMsgId", lua_QelNetData_QelNetDataReceive_getMsgId},
    {"getData", lua_QelNetData_QelNetDataReceive_getData},
    {nullptr, nullptr},
};

} // namespace

// Both classes name cc.Ref as their base and go into the global table, which the null module name
// selects.
int lua_QelNetData_register_module(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    bindings::register_guarded_class(L, kSend, kSend, "cc.Ref", typeid(QelNetDataSend).name(), kSendFunctions, nullptr);
    bindings::register_guarded_class(L, kReceive, kReceive, "cc.Ref", typeid(QelNetDataReceive).name(),
                                     kReceiveFunctions, nullptr);
    tolua_endmodule(L);
    return 1;
}
