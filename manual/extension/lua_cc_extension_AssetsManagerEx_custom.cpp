// cc.AssetsManagerEx members that hand Lua functions to the manager (the
// version comparator and the verifier) and getDownloadNum with its two
// results. A Lua function given to the manager is called on the engine's
// Lua state; its handler id is released when the manager drops the
// callable (replaced, cleared or with the manager).
#include "lua_cc_extension_auto.hpp"

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>

#include "LuaHandlerRef.h"
#include "LuaStack.h"
#include "extension/AssetsManagerEx.h"
#include "lua_binding_support.h"
#include "tolua_refid.h"

namespace {

using cc::extension::AssetsManagerEx;
using cc::extension::ManifestAsset;

// The comparator: (versionA, versionB) -> the function's first result (a
// number as an integer, a boolean as 1 or 0, anything else 0). A failed
// call throws, and the manager reports the comparison as failed.
struct VersionComparator {
    std::shared_ptr<LuaHandlerRef> ref;

    int operator()(const std::string& versionA, const std::string& versionB) const
    {
        LuaStack* stack = ref->stack_if_alive();
        if (!stack)
            throw std::runtime_error("the version comparator is gone");
        stack->pushString(versionA.c_str());
        stack->pushString(versionB.c_str());
        int result = 0;
        const int ok = stack->callHandlerWithResults(ref->handler(), 2, 1, [&result](lua_State* S, int) {
            if (lua_type(S, -1) == LUA_TNUMBER)
                result = static_cast<int>(lua_tointeger(S, -1));
            else if (lua_isboolean(S, -1))
                result = lua_toboolean(S, -1) ? 1 : 0;
            lua_pop(S, 1);
        });
        if (!ok)
            throw std::runtime_error("the version comparator failed");
        return result;
    }
};

// The verifier: (staged path, {path, md5, compressed, size}) -> whether the
// function's first result is true; a failed call refuses the file.
struct Verifier {
    std::shared_ptr<LuaHandlerRef> ref;

    bool operator()(const std::string& path, const ManifestAsset& asset) const
    {
        LuaStack* stack = ref->stack_if_alive();
        if (!stack)
            return false;
        lua_State* S = stack->getLuaState();
        lua_pushlstring(S, path.data(), path.size());
        lua_newtable(S);
        lua_pushlstring(S, asset.path.data(), asset.path.size());
        lua_setfield(S, -2, "path");
        lua_pushlstring(S, asset.md5.data(), asset.md5.size());
        lua_setfield(S, -2, "md5");
        lua_pushboolean(S, asset.compressed);
        lua_setfield(S, -2, "compressed");
        lua_pushnumber(S, static_cast<lua_Number>(asset.size));
        lua_setfield(S, -2, "size");
        bool good = false;
        const int ok = stack->callHandlerWithResults(ref->handler(), 2, 1, [&good](lua_State* R, int) {
            good = lua_toboolean(R, -1) != 0;
            lua_pop(R, 1);
        });
        return ok && good;
    }
};

// The function at index 2 under a new handler id; null when it is not a
// function.
std::shared_ptr<LuaHandlerRef> fileFunction(lua_State* L)
{
    if (!lua_isfunction(L, 2))
        return nullptr;
    return LuaHandlerRef::make(L, refid_ref_function(L, 2));
}

// The manager at index 1 once it has been given one argument.
AssetsManagerEx* manager_with_one_argument(lua_State* L, const char* message)
{
    auto* self = bindings::checked_self<AssetsManagerEx>(L, "cc.AssetsManagerEx", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 1);
    return self;
}

} // namespace

// manager:setVersionCompareHandle(function(versionA, versionB) -> number) -> manager
// A value that is not a function restores the default comparison.
int lua_cc_extension_AssetsManagerEx_setVersionCompareHandle(lua_State* L)
{
    auto* self = manager_with_one_argument(L, "cc.AssetsManagerEx:setVersionCompareHandle");
    if (auto ref = fileFunction(L))
        self->setVersionCompareHandle(VersionComparator{ref});
    else
        self->setVersionCompareHandle(nullptr);
    lua_settop(L, 1);
    return 1;
}

// manager:setVerifyCallback(function(path, asset) -> boolean) -> manager
// The function decides in place of the MD5 check; any other value removes it.
int lua_cc_extension_AssetsManagerEx_setVerifyCallback(lua_State* L)
{
    auto* self = manager_with_one_argument(L, "cc.AssetsManagerEx:setVerifyCallback");
    if (auto ref = fileFunction(L))
        self->setVerifyCallback(Verifier{ref});
    else
        self->setVerifyCallback(nullptr);
    lua_settop(L, 1);
    return 1;
}

// manager:getDownloadNum() -> assets not yet downloaded, assets of the update
int lua_cc_extension_AssetsManagerEx_getDownloadNum(lua_State* L)
{
    const char* const message = "cc.AssetsManagerEx:getDownloadNum";
    auto* self = bindings::checked_self<AssetsManagerEx>(L, "cc.AssetsManagerEx", message);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountInstance, message, argc, 0);
    const int total = self->getTotalToDownload();
    lua_pushnumber(L, self->getTotalUndownload());
    lua_pushnumber(L, total);
    return 2;
}
