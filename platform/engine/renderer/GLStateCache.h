// The engine's GL state helpers. Real: the vertex attribute arrays are
// switched on the current context.
#pragma once

#include <cstdint>

namespace cc {

enum {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 3,
    VERTEX_ATTRIB_FLAG_BLEND_WEIGHT = 1 << 4,
    VERTEX_ATTRIB_FLAG_BLEND_INDEX = 1 << 5,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX = VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

namespace GL {

// Bit i of `flags` enables vertex attribute array i, a clear bit disables it,
// for every attribute the context has (at most 32). The state is read from
// the context each time, so arrays switched by other code are seen.
void enableVertexAttribs(uint32_t flags);

} // namespace GL
} // namespace cc
