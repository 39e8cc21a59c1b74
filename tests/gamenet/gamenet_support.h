// Helpers of the game-service tests: byte strings from hex, gzip, and the
// process's Lua engine with the game modules registered.
#pragma once

#include "game_lua_state.h"
#include "temp_folder.h"

#include <string>

struct lua_State;

namespace gamenet_test {

// "08 E9 07" -> the three bytes.
std::string bytes(const std::string& hex);
std::string hex(const std::string& bytes);
std::string gzip(const std::string& plain);
using ::gameLuaState;
using ::TempFolder;
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

} // namespace gamenet_test
