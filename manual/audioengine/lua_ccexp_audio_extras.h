// The hand-written part of the audio-engine module: the fields of
// ccexp.AudioProfile and ccexp.AudioEngine.setFinishCallback.
#pragma once

struct lua_State;

// Adds them to the classes the generated registration declared; a class
// that is not declared is skipped. Stack unchanged.
void bind_audio_engine_extras(lua_State* L);
