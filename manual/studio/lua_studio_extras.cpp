// The studio extras: callback setters whose engine callables a generator
// cannot fill, the timeline cache's instance, and ccs.CustomGUIReader.
#include "lua_studio_manual.h"

#include <lua.hpp>
#include <tolua++.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "CustomGUIReader.h"
#include "LuaBasicConversions.h"
#include "lua_binding_support.h"
#include "lua_ccs_armature_extras.h"
#include "lua_class_extras.h"
#include "lua_studio_handlers.h"
#include "studio/ActionTimeline.h"
#include "tolua_refid.h"

namespace {

using ccs::timeline::ActionTimeline;
using studio_handlers::FiledHandler;

// The timeline at index 1, or null when index 1 holds none (no error).
ActionTimeline* timelineAt(lua_State* L)
{
    ActionTimeline* self = nullptr;
    return read_lua_object<ActionTimeline>(L, 1, "ccs.ActionTimeline", &self) ? self : nullptr;
}

int ActionTimeline_setFrameEventCallFunc(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count_of(L, "setFrameEventCallFunc", "ActionTimeline", argc, 1);
    // The receiver is read before the function is referenced, so a failed read leaves no handler
    // id behind without an owner.
    ActionTimeline* self = timelineAt(L);
    if (!self)
        return 0;
    // The handler goes with the callable: replaced, cleared or freed with
    // the timeline.
    auto handler = std::make_shared<FiledHandler>(refid_ref_function(L, 2));
    // The callback keeps the engine's stack and not L, because L may be a coroutine that is gone
    // by the time a frame fires. For a state foreign to the engine this is null, and call then
    // does nothing.
    LuaStack* stack = studio_handlers::mainStack(L);
    // The null caller selects the plain handler call, the one that empties the main stack
    // afterwards. The count 1 must match what the lambda pushes; the lambda may capture the frame
    // by reference because call runs it before returning.
    self->setFrameEventCallFunc([stack, handler](ccs::timeline::Frame* frame) {
        studio_handlers::call(stack, nullptr, handler->id, 1, [&](LuaStack* s) {
            push_lua_object<ccs::timeline::Frame>(s->getLuaState(), "ccs.Frame", frame);
        });
    });
    return 0;
}

int ActionTimeline_setLastFrameCallFunc(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count_of(L, "setLastFrameCallFunc", "ActionTimeline", argc, 1);
    ActionTimeline* self = timelineAt(L);
    if (!self)
        return 0;
    // A std::function must be copyable while FiledHandler is not, so the copies of the callback
    // share one owner and the id is released once, with the last copy.
    auto handler = std::make_shared<FiledHandler>(refid_ref_function(L, 2));
    LuaStack* stack = studio_handlers::mainStack(L);
    // Nothing is pushed, hence the count 0 and the empty lambda. An id of 0 makes call return
    // before it reaches the engine.
    self->setLastFrameCallFunc(
        [stack, handler] { studio_handlers::call(stack, nullptr, handler->id, 0, [](LuaStack*) {}); });
    return 0;
}

int ActionTimelineCache_getInstance(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "ccs.ActionTimelineCache:getInstance", argc, 0);
    // Pushed without handing ownership to Lua: the cache is a shared instance, and collecting the
    // script's reference must not delete it.
    tolua_pushusertype(L, ccs::timeline::ActionTimelineCache::getInstance(), "ccs.ActionTimelineCache");
    return 1;
}

int CustomGUIReader_create(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    // The string test also guards the lines below: lua_tolstring returns null for a table or nil,
    // and a std::string cannot be built from that.
    if (argc != 3 || lua_type(L, 2) != LUA_TSTRING)
        return bindings::wrong_count(L, bindings::kWrongCountBare, "ccs.CustomGUIReader:create", argc, 3);
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    const std::string className(text, length);
    // The creating function comes from index 3 and the property function from index 4; the ids go
    // to the reader in the same order, so swapping them would swap the script's two functions.
    const int createFunc = refid_ref_function(L, 3);
    const int setPropsFunc = refid_ref_function(L, 4);
    push_lua_object<ccs::CustomGUIReader>(L, "ccs.CustomGUIReader",
                                          ccs::CustomGUIReader::create(className, createFunc, setPropsFunc));
    return 1;
}

} // namespace

int bind_studio_extras(lua_State* L)
{
    if (!L)
        return 0;
    // This and the calls below add to classes that must already be declared, which is why
    // bind_studio_module runs the generated ccs registration first.
    bind_armature_extras(L);
    static const luaL_Reg cacheFunctions[] = {{"getInstance", ActionTimelineCache_getInstance}, {nullptr, nullptr}};
    static const luaL_Reg timelineFunctions[] = {{"setFrameEventCallFunc", ActionTimeline_setFrameEventCallFunc},
                                                 {"setLastFrameCallFunc", ActionTimeline_setLastFrameCallFunc},
                                                 {nullptr, nullptr}};
    bind_class_extras(L, "ccs.ActionTimelineCache", cacheFunctions);
    bind_class_extras(L, "ccs.ActionTimeline", timelineFunctions);
    return 0;
}

int bind_custom_gui_reader_class(lua_State* L)
{
    static const luaL_Reg functions[] = {{"create", CustomGUIReader_create}, {nullptr, nullptr}};
    // The stack must end at the height it had on entry: tolua_beginmodule pushes the module table
    // and tolua_endmodule takes it off. The 1 returned therefore does not count a value left for
    // Lua, and the module opener drops it.
    bindings::StackCheck check(L, 0);
    tolua_module(L, "ccs", 0);
    tolua_beginmodule(L, "ccs");
    bindings::register_guarded_class(L, "CustomGUIReader", "ccs.CustomGUIReader", "cc.Ref",
                                     typeid(ccs::CustomGUIReader).name(), functions, nullptr);
    tolua_endmodule(L);
    return 1;
}
