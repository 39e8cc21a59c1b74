// cc.SimpleAudioEngine, ccexp.AudioEngine and ccexp.AudioProfile from Lua,
// in the script engine's state with the module openers run, over small
// generated sound files. A test-only table "audio_probe" reads what no
// binding returns: an instance's pitch and pan, whether a file is cached,
// and the number of live handler ids.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "audio_frames.h"
#include "script_state.h"
#include "sound_files.h"
#include "temp_folder.h"

using cc::experimental::AudioEngine;

namespace {

int probe_pitch(lua_State* L)
{
    lua_pushnumber(L, AudioEngine::getPitch(static_cast<int>(luaL_checkinteger(L, 1))));
    return 1;
}

int probe_pan(lua_State* L)
{
    lua_pushnumber(L, AudioEngine::getPan(static_cast<int>(luaL_checkinteger(L, 1))));
    return 1;
}

int probe_cached(lua_State* L)
{
    lua_pushboolean(L, AudioEngine::isCached(luaL_checkstring(L, 1)));
    return 1;
}

int probe_handlers(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    int count = 0;
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
        ++count;
    lua_pop(L, 1);
    lua_pushinteger(L, count);
    return 1;
}

// The script engine's state with the program's module openers, once.
lua_State* audioState()
{
    static lua_State* state = [] {
        lua_State* L = lua_harness::scriptState();
        register_script_modules(L, kModuleOpeners);
        const luaL_Reg probe[] = {{"pitch", probe_pitch},
                                  {"pan", probe_pan},
                                  {"cached", probe_cached},
                                  {"handlers", probe_handlers},
                                  {nullptr, nullptr}};
        luaL_register(L, "audio_probe", probe);
        lua_pop(L, 1);
        return L;
    }();
    return state;
}

bool globalTrue(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

class AudioBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAudioEngine();
        ASSERT_TRUE(writeTone(folder.file("short.wav"), SoundFormat::Wav, 2205));   // 0.1 s
        ASSERT_TRUE(writeTone(folder.file("long.wav"), SoundFormat::Wav, 44100));   // 2 s
        ASSERT_TRUE(writeTone(folder.file("music.ogg"), SoundFormat::Ogg, 22050, 2, 44100));  // 0.5 s
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "FIXTURES");
    }
    void TearDown() override
    {
        SimpleAudio::SimpleAudioEngine::end();
        AudioEngine::end();
    }

    TempFolder folder;
    lua_State* L = audioState();
};

TEST_F(AudioBindings, ScriptCases) { EXPECT_TRUE(lua_harness::runFile(L, "audio.lua")); }

// The finish handler gets (id, path) once and its handler id is gone after;
// a handler whose instance is stopped is released uncalled.
TEST_F(AudioBindings, FinishHandlersServeOneCall)
{
    ASSERT_TRUE(lua_harness::runFile(L, "audio_finish.lua"));
    ASSERT_TRUE(pumpFramesUntil([&] { return globalTrue(L, "finish_seen"); }));
    pumpFramesFor(0.2);
    EXPECT_TRUE(lua_harness::runString(L, "check_finish_cases() test_done()", "check"));
}

} // namespace
