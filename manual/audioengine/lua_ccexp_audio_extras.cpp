// ccexp.AudioProfile fields (name, maxInstances, minDelay) and
// ccexp.AudioEngine.setFinishCallback, whose handler serves one call.
#include "lua_ccexp_audio_extras.h"

#include <tolua++.h>

#include <memory>
#include <string>
#include <utility>

#include "LuaEngine.h"
#include "LuaNumberRules.h"
#include "LuaScalarConversions.h"
#include "LuaStack.h"
#include "audio/AudioEngine.h"
#include "lua_binding_support.h"
#include "tolua_refid.h"

namespace {

using cc::experimental::AudioEngine;
using cc::experimental::AudioProfile;

const char* const kProfileType = "ccexp.AudioProfile";

// The profile at index 1, refused unless it is a live ccexp.AudioProfile.
AudioProfile* profile_self(lua_State* L, const char* field)
{
    return bindings::checked_self<AudioProfile>(L, kProfileType, field);
}

// Getters: (profile, key) -> value. Setters: (profile, value) -> nothing.

int lua_ccexp_AudioProfile_get_name(lua_State* L)
{
    bindings::push_string(L, profile_self(L, "ccexp.AudioProfile.name")->name);
    return 1;
}

// A value that is neither a string nor a number gives no text: the name
// stays as it was.
int lua_ccexp_AudioProfile_set_name(lua_State* L)
{
    AudioProfile* profile = profile_self(L, "ccexp.AudioProfile.name");
    size_t length = 0;
    if (const char* text = lua_tolstring(L, 2, &length))
        profile->name.assign(text, length);
    return 0;
}

int lua_ccexp_AudioProfile_get_maxInstances(lua_State* L)
{
    tolua_pushnumber(L, profile_self(L, "ccexp.AudioProfile.maxInstances")->maxInstances);
    return 1;
}

// The number truncated, its low 32 bits kept (3.7 stores 3).
int lua_ccexp_AudioProfile_set_maxInstances(lua_State* L)
{
    AudioProfile* profile = profile_self(L, "ccexp.AudioProfile.maxInstances");
    profile->maxInstances = lua_number_wrap32(tolua_tonumber(L, 2, 0));
    return 0;
}

int lua_ccexp_AudioProfile_get_minDelay(lua_State* L)
{
    tolua_pushnumber(L, profile_self(L, "ccexp.AudioProfile.minDelay")->minDelay);
    return 1;
}

int lua_ccexp_AudioProfile_set_minDelay(lua_State* L)
{
    AudioProfile* profile = profile_self(L, "ccexp.AudioProfile.minDelay");
    profile->minDelay = tolua_tonumber(L, 2, 0);
    return 0;
}

// A handler id held by one engine callback: released after its one call,
// or when the engine drops the callback uncalled (the instance stopped,
// another callback set, the engine ended).
class FinishHandler {
public:
    explicit FinishHandler(int handler) : _handler(handler) {}
    ~FinishHandler()
    {
        if (_handler)
            LuaEngine::getInstance()->releaseHandler(_handler);
    }
    FinishHandler(const FinishHandler&) = delete;
    FinishHandler& operator=(const FinishHandler&) = delete;

    void call(int audioID, const std::string& filePath)
    {
        const int handler = std::exchange(_handler, 0);
        if (!handler)
            return;
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushInteger(audioID);
        stack->pushString(filePath.c_str());
        stack->callHandler(handler, 2);
        LuaEngine::getInstance()->releaseHandler(handler);
    }

private:
    int _handler;
};

// ccexp.AudioEngine:setFinishCallback(audioID, function) -> nothing. The
// function runs once, with (id, file path), when the instance plays to its
// end. A value that is no function clears the instance's callback.
int lua_ccexp_AudioEngine_setFinishCallback(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "ccexp.AudioEngine:setFinishCallback", argc, 2);
    int audioID = 0;
    if (!read_lua_int32(L, 2, &audioID, "ccexp.AudioEngine:setFinishCallback"))
        audioID = 0;
    const int handler = refid_ref_function(L, 3);
    if (!handler) {
        AudioEngine::setFinishCallback(audioID, nullptr);
        return 0;
    }
    auto holder = std::make_shared<FinishHandler>(handler);
    AudioEngine::setFinishCallback(
        audioID, [holder](int id, const std::string& filePath) { holder->call(id, filePath); });
    return 0;
}

} // namespace

void bind_audio_engine_extras(lua_State* L)
{
    if (!L)
        return;
    bindings::StackCheck check(L, 0);
    lua_pushstring(L, kProfileType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        tolua_variable(L, "name", lua_ccexp_AudioProfile_get_name, lua_ccexp_AudioProfile_set_name);
        tolua_variable(L, "maxInstances", lua_ccexp_AudioProfile_get_maxInstances,
                       lua_ccexp_AudioProfile_set_maxInstances);
        tolua_variable(L, "minDelay", lua_ccexp_AudioProfile_get_minDelay, lua_ccexp_AudioProfile_set_minDelay);
    }
    lua_pop(L, 1);
    lua_pushstring(L, "ccexp.AudioEngine");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        bindings::guarded_function(L, "setFinishCallback", lua_ccexp_AudioEngine_setFinishCallback);
    lua_pop(L, 1);
}
