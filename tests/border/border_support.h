// Helpers of the border-image and screenshot tests: PNG fixtures, a
// temporary folder, the headless GL frame the director draws into, and the
// process's Lua engine with the game modules registered.
#pragma once

#include "game_lua_state.h"
#include "temp_folder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace cc {
class Texture2D;
}

namespace border_test {

using ::TempFolder;

// Writes an RGBA PNG of width x height whose red channel holds the mask
// values (rows from the top); green 7, blue 9, alpha 255.
void writeMaskPng(const std::string& path, int width, int height, const std::vector<uint8_t>& mask);

// The director's GL view, resized to the frame size; true when the headless
// context is ready.
bool useFrame(int width, int height);

// One frame of the director's main loop at 60 frames a second.
void drawFrame();

// A colour rectangle of the frame in GL pixels (origin at the bottom left).
struct Fill {
    int x, y, width, height;
    uint8_t r, g, b;
};
// Makes the running scene draw the fills (through a custom command) over a
// black frame.
void showFills(const std::vector<Fill>& fills);

// The alpha bytes of an A8 texture, rows from the first uploaded.
std::vector<uint8_t> readAlphaTexture(cc::Texture2D* texture);

using ::gameLuaState;

} // namespace border_test
