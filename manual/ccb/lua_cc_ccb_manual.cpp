/*
 * Exposes the proxy to Lua and adds hand-written functions to the reader and animation manager
 * classes. Each function counts its arguments without the self at index 1, turns the Lua values
 * into native ones and pushes the result, if it has one. Objects of the wrong type become null
 * instead of raising an error, so the native call or the function itself decides what null means.
 * The registration at the end ties these functions to their Lua names.
 */
#include "lua_cc_ccb_manual.h"

#include <tolua++.h>

#include "LuaNumberRules.h"
#include "CCBProxy.h"
#include "LuaEngine.h"
#include "LuaStructConversions.h"
#include "2d/MenuItem.h"
#include "actions/ActionInstant.h"
#include "ccb/CCBReader.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "tolua_refid.h"

namespace {

// These names serve for checking self, for pushing results and for registration, so a changed
// spelling must match the name the class is registered under.
const char* const kProxyType = "cc.CCBProxy";
const char* const kReaderType = "cc.CCBReader";
const char* const kManagerType = "cc.CCBAnimationManager";

// The object at `index` when it is a live object of `type`, else null.
template <class T>
T* optional_object(lua_State* L, int index, const char* type)
{
    // Callers can't tell a missing argument from one of the wrong type, as both come back as null.
    T* object = nullptr;
    if (!read_lua_object<T>(L, index, type, &object))
        return nullptr;
    return object;
}

int lua_cc_CCBProxy_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountProxy, "cc.CCBProxy:create", argc, 0);
    push_lua_object<CCBProxy>(L, kProxyType, CCBProxy::create());
    return 1;
}

int lua_cc_CCBProxy_createCCBReader(lua_State* L)
{
    const char* const name = "cc.CCBProxy:createCCBReader";
    auto* proxy = bindings::checked_self<CCBProxy>(L, kProxyType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountProxySpaced, name, argc, 0);
    push_lua_object<ccb::CCBReader>(L, kReaderType, proxy->createCCBReader());
    return 1;
}

// proxy:readCCBFromFile(file, reader [, setOwner = true]) -> node or nil
int lua_cc_CCBProxy_readCCBFromFile(lua_State* L)
{
    const char* const name = "cc.CCBProxy:readCCBFromFile";
    auto* proxy = bindings::checked_self<CCBProxy>(L, kProxyType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountProxySpaced, name, argc, 2);
    // lua_isstring also accepts numbers, which lua_tostring converts in place on the stack. Any
    // other value becomes null, and the proxy then returns null without touching the reader.
    const char* file = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    auto* reader = optional_object<ccb::CCBReader>(L, 3, kReaderType);
    // The default depends on the argument count, not on the value: an explicit nil as third
    // argument makes argc 3 and gives false, while leaving it out gives true.
    const bool setOwner = argc == 3 ? lua_toboolean(L, 4) != 0 : true;
    push_lua_object<cc::Node>(L, "cc.Node", proxy->readCCBFromFile(file, reader, setOwner));
    return 1;
}

int lua_cc_CCBProxy_getNodeTypeName(lua_State* L)
{
    const char* const name = "cc.CCBProxy:getNodeTypeName";
    auto* proxy = bindings::checked_self<CCBProxy>(L, kProxyType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountIndented, name, argc, 1);
    const char* typeName = proxy->getNodeTypeName(optional_object<cc::Node>(L, 2, "cc.Node"));
    // A null name means the argument was no live node. A live node of an unlisted class still gets
    // a string, so scripts must tell nil from "No Support".
    if (typeName)
        lua_pushstring(L, typeName);
    else
        lua_pushnil(L);
    return 1;
}

// proxy:setCallback(node, function [, controlEvents = 1]). A control gets
// its own handler id per set bit, so replacing one kind's handler releases
// nothing that another kind still calls; a node that takes no callback
// keeps no id.
int lua_cc_CCBProxy_setCallback(lua_State* L)
{
    const char* const name = "cc.CCBProxy:setCallback";
    auto* proxy = bindings::checked_self<CCBProxy>(L, kProxyType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2 && argc != 3)
        return bindings::wrong_count(L, bindings::kWrongCountIndented, name, argc, 2);
    auto* node = optional_object<cc::Node>(L, 2, "cc.Node");
    // lua_tonumber gives 0 for a value that is not numeric, and a control with mask 0 then takes
    // no callback. The default 1 is bit 0 alone.
    const int mask = argc == 3 ? lua_number_to_int(lua_tonumber(L, 4)) : 1;
    // This test has to come before refid_ref_function, because an id made for a node that files
    // nothing would have no holder to release it.
    if (!node || !CCBProxy::takesCallback(node, mask))
        return 0;
    // A menu item has a single tap kind, so one id is enough and the mask plays no part in the
    // filing.
    if (dynamic_cast<cc::MenuItem*>(node)) {
        proxy->setCallback(node, refid_ref_function(L, 3), mask);
        return 0;
    }
    // With mask 5 the loop makes two ids and calls setCallback with 1 and then 4. Passing the
    // whole mask in one call would file one shared id under both kinds.
    for (int bit = 0; bit < CCBProxy::kControlEventBits; ++bit)
        if (mask & (1 << bit))
            proxy->setCallback(node, refid_ref_function(L, 3), 1 << bit);
    return 0;
}

// reader:load(file [, owner [, parentSize]]) -> node; nothing when the file
// is not a string or the size does not read.
int lua_cc_CCBReader_load(lua_State* L)
{
    const char* const name = "cc.CCBReader:load";
    auto* reader = bindings::checked_self<ccb::CCBReader>(L, kReaderType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 3)
        return bindings::wrong_count(L, bindings::kWrongCountLine, name, argc, 1);
    // Stricter than readCCBFromFile: a number is refused here, not converted to a file name.
    if (lua_type(L, 2) != LUA_TSTRING)
        return 0;
    const char* file = lua_tostring(L, 2);
    cc::Node* node = nullptr;
    if (argc == 1) {
        node = reader->readNodeGraphFromFile(file);
    } else {
        // An owner that is nil or of another type does not stop the load; the reader is called
        // with a null owner.
        auto* owner = optional_object<cc::Ref>(L, 3, "cc.Ref");
        if (argc == 2) {
            node = reader->readNodeGraphFromFile(file, owner);
        } else {
            cc::Size size;
            // Leaving here returns no values at all, whereas a load that was attempted always
            // pushes one result.
            if (!read_lua_size(L, 4, &size, name))
                return 0;
            node = reader->readNodeGraphFromFile(file, owner, size);
        }
    }
    push_lua_object<cc::Node>(L, "cc.Node", node);
    return 1;
}

// manager:setCallFuncForLuaCallbackNamed(callFunc [, name]); a name that is
// not a string is the empty name.
int lua_cc_CCBAnimationManager_setCallFuncForLuaCallbackNamed(lua_State* L)
{
    const char* const name = "cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed";
    auto* manager = bindings::checked_self<ccb::CCBAnimationManager>(L, kManagerType, name);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountLine, name, argc, 1);
    auto* action = optional_object<cc::CallFunc>(L, 2, "cc.CallFunc");
    // Testing the type first also covers an absent argument and keeps a null from lua_tostring out
    // of the std::string, which can't be built from one.
    const std::string callbackName = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "";
    manager->setCallFunc(action, callbackName);
    return 0;
}

int bind_ccbproxy_class(lua_State* L)
{
    // The type name has to be known to tolua before tolua_cclass uses it. Each tolua_beginmodule
    // leaves its table on the stack for the calls that follow, so the two begins need two matching
    // ends.
    tolua_usertype(L, kProxyType);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_cclass(L, "CCBProxy", kProxyType, "cc.Layer", nullptr);
    tolua_beginmodule(L, "CCBProxy");
    bindings::guarded_function(L, "create", lua_cc_CCBProxy_create);
    bindings::guarded_function(L, "createCCBReader", lua_cc_CCBProxy_createCCBReader);
    bindings::guarded_function(L, "readCCBFromFile", lua_cc_CCBProxy_readCCBFromFile);
    bindings::guarded_function(L, "getNodeTypeName", lua_cc_CCBProxy_getNodeTypeName);
    bindings::guarded_function(L, "setCallback", lua_cc_CCBProxy_setCallback);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Links the C++ runtime type name to the Lua type name, for lookups that start from an
    // object's dynamic type.
    lua_type_name_map(L)[typeid(CCBProxy).name()] = kProxyType;
    return 0;
}

// The pair of nulls ends each list, so new functions go before it.
const luaL_Reg kReaderExtras[] = {{"load", lua_cc_CCBReader_load}, {nullptr, nullptr}};
const luaL_Reg kManagerExtras[] = {
    {"setCallFuncForLuaCallbackNamed", lua_cc_CCBAnimationManager_setCallFuncForLuaCallbackNamed},
    {nullptr, nullptr},
};

} // namespace

int bind_ccb_extras(lua_State* L)
{
    if (!L)
        return 0;
    bind_ccbproxy_class(L);
    // The reader and manager are only extended here, not declared, so their types have to be
    // registered already; the proxy class is declared in full by the call above.
    bind_class_extras(L, kReaderType, kReaderExtras);
    bind_class_extras(L, kManagerType, kManagerExtras);
    return 0;
}
