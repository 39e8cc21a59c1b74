// The Lua class "ScriptHandlerMgr": getInstance, registerScriptHandler,
// unregisterScriptHandler, removeObjectAllHandlers.
#include "LuaErrors.h"
#include "LuaNumberRules.h"
#include "LuaRegistrations.h"
#include "ScriptHandlerMgr.h"
#include "base/Ref.h"
#include "tolua_refid.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

using HandlerKind = ScriptHandlerMgr::HandlerKind;

// tolua_error raises a Lua error and does not come back, so the callers can use the result without
// a null check.
ScriptHandlerMgr* selfOrRaise(lua_State* L, const char* message)
{
    auto* self = static_cast<ScriptHandlerMgr*>(refid_live_usertype(L, 1));
    if (!self)
        tolua_error(L, message, nullptr);
    return self;
}

int ScriptHandlerMgr_getInstance(lua_State* L)
{
    tolua_Error err;
    // Called on the class, so argument 1 is checked as the class table and not as an instance. Any
    // argument after it is refused.
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, lua_texts::kGetInstanceArgs, &err);
        return 0;
    }
    // Pushed without handing over ownership: Lua's collector does not delete the manager, which
    // destroyInstance frees.
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

// Each method leaves its arguments and returns the last one.
int ScriptHandlerMgr_registerScriptHandler(lua_State* L)
{
    tolua_Error err;
    // The checks run in order and stop at the first mismatch, which err then describes in the
    // message. The last one refuses extra arguments.
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !is_lua_function(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, lua_texts::kRegisterArgs, &err);
        return 0;
    }
    // Comes before the function is referenced, so an error raised for self leaves no reference
    // behind.
    ScriptHandlerMgr* self = selfOrRaise(L, lua_texts::kRegisterSelf);
    auto* object = static_cast<cc::Ref*>(refid_live_usertype(L, 2));
    const int handler = refid_ref_function(L, 3);
    // The number is cast without a range check, so kinds outside the named values work too, such
    // as the custom ones above 10000.
    const auto kind = static_cast<HandlerKind>(lua_number_to_int(tolua_tonumber(L, 4, 0)));
    self->registerScriptHandler(object, handler, kind);
    // One result is taken from the top of the stack, where the kind still lies, so Lua gets back
    // the kind it passed.
    return 1;
}

// Takes no function, so the kind is argument 3 here, and it is also what the Lua call returns. A
// pair that isn't found is no error.
int ScriptHandlerMgr_unregisterScriptHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, lua_texts::kUnregisterArgs, &err);
        return 0;
    }
    ScriptHandlerMgr* self = selfOrRaise(L, lua_texts::kUnregisterSelf);
    auto* object = static_cast<cc::Ref*>(refid_live_usertype(L, 2));
    const auto kind = static_cast<HandlerKind>(lua_number_to_int(tolua_tonumber(L, 3, 0)));
    self->unregisterScriptHandler(object, kind);
    return 1;
}

int ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "cc.Ref", 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, lua_texts::kRemoveAllArgs, &err);
        return 0;
    }
    ScriptHandlerMgr* self = selfOrRaise(L, lua_texts::kRemoveAllSelf);
    // An object that is no longer live arrives as null, for which the manager does nothing.
    self->removeObjectAllHandlers(static_cast<cc::Ref*>(refid_live_usertype(L, 2)));
    // The top of the stack is argument 2, so the call returns the object itself.
    return 1;
}

} // namespace

// The order matters: tolua_open sets up the tables tolua works with, and the type names are
// registered before the class that uses one of them. Each tolua_beginmodule needs its
// tolua_endmodule: the inner pair encloses the class, the outer one the global table.
int register_script_handler_mgr(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The empty base name means no parent class, and the null collector means there is no C++
    // destructor for Lua to call.
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", ScriptHandlerMgr_getInstance);
    tolua_function(L, "registerScriptHandler", ScriptHandlerMgr_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", ScriptHandlerMgr_unregisterScriptHandler);
    tolua_function(L, "removeObjectAllHandlers", ScriptHandlerMgr_removeObjectAllHandlers);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
