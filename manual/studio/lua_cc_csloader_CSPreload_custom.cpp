// cc.CSPreload's initPreload with its record tables and callbacks.
#include "lua_cc_csloader_auto.hpp"

#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

#include "LuaBasicConversions.h"
#include "lua_binding_support.h"
#include "lua_studio_handlers.h"
#include "studio/CSPreload.h"
#include "tolua_refid.h"

namespace {

// Raises the same error for an argument that is no table and for a record that is none.
// tolua_error does not come back, so the return only completes the function.
int notATable(lua_State* L)
{
    lua_pushfstring(L, bindings::kInputNotATable, "initCfg", "lua_cc_csloader_CSPreload_initPreload");
    tolua_error(L, lua_tostring(L, -1), nullptr);
    return 0;
}

// The text of the field (numbers as their text), empty when it has none.
std::string textField(lua_State* L, const char* key)
{
    // Expects the record on top of the stack. The pop below puts it back on top, so calls can
    // follow one another.
    lua_getfield(L, -1, key);
    size_t length = 0;
    // The type is tested first, so booleans, tables and nil give empty text. A number is converted
    // in the stack copy, so the script's record keeps its number.
    const char* text = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tolstring(L, -1, &length)
                                                                                         : nullptr;
    std::string value = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return value;
}

} // namespace

int lua_cc_csloader_CSPreload_initPreload(lua_State* L)
{
    auto* self = bindings::checked_self<cc::CSPreload>(L, "cc.CSPreload", "cc.CSPreload:initPreload");
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 3)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.CSPreload:initPreload", argc, 1);
    if (!lua_istable(L, 2))
        return notATable(L);
    // Only the list part counts: records sit at 1 to the table's length, and named keys are
    // ignored.
    const int count = int(lua_objlen(L, 2));
    std::vector<cc::CSPreload::PreloadCfg> records(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, i);
        if (!lua_istable(L, -1))
            return notATable(L);
        // Lua counts from 1 and the vector from 0, so record 1 goes to slot 0.
        cc::CSPreload::PreloadCfg& record = records[size_t(i - 1)];
        record.keyName = textField(L, "keyName");
        record.csbName = textField(L, "csbName");
        record.panelName = textField(L, "panelName");
        lua_getfield(L, -1, "maxNum");
        // lua_tonumber gives 0 for a missing or non-numeric maxNum, so no error is raised.
        record.maxNum = lua_number_to_int(lua_tonumber(L, -1));
        // Pops two values, the number and the record, so the stack does not grow with each turn.
        lua_pop(L, 2);
    }
    // Both callbacks stay empty unless the script passes their functions: progress as the second
    // argument, done as the third.
    cc::CSPreload::ProgressCallback progress;
    cc::CSPreload::DoneCallback done;
    LuaStack* stack = studio_handlers::mainStack(L);
    if (argc >= 2) {
        // std::function may be copied, and the shared pointer lets all copies use one
        // FiledHandler, so the id keeps a single owner.
        auto handler = std::make_shared<studio_handlers::FiledHandler>(refid_ref_function(L, 3));
        progress = [stack, handler](int value) {
            studio_handlers::call(stack, nullptr, handler->id, 1, [&](LuaStack* s) { s->pushInteger(value); });
        };
    }
    if (argc == 3) {
        auto handler = std::make_shared<studio_handlers::FiledHandler>(refid_ref_function(L, 4));
        // The done function gets no arguments, so the push step is empty.
        done = [stack, handler] { studio_handlers::call(stack, nullptr, handler->id, 0, [](LuaStack*) {}); };
    }
    self->initPreload(records.data(), count, progress, done);
    // Leaves only the object on the stack and returns it for chaining.
    lua_settop(L, 1);
    return 1;
}
