// The socket library's Lua modules, embedded at build time from the files
// Debian's lua-socket ships (see embed_lua_sources.cmake).
#pragma once

#include <cstddef>

struct SocketScriptSource {
    const char* module;     // name for require
    const char* chunkName;  // "@" and the file's path below the script folder
    const char* bytes;
    std::size_t size;
};

// Ended by a row of nulls.
extern const SocketScriptSource socket_script_sources[];
