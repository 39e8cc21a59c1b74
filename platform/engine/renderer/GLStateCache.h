// The engine's GL state cache: the one place that sets the state the
// renderer and the nodes share (program, textures and the active unit,
// blending, buffer bindings, vertex attribute arrays, depth, cull, scissor
// and stencil tests, depth mask). Each setter records what it set and skips
// the GL call when the state already holds the value.
//
// What it recorded is trusted only inside a pass (CachedPass, opened by the
// renderer for each render): there the engine is the one that sets GL state,
// so nothing is read back. Outside a pass any code may have called GL (tests,
// tools, helpers, a script's GL calls), so every state counts as unknown:
// each set reaches GL and getBoundBuffer reads GL. Inside a pass, code the
// cache does not see (a custom command's function, a script's raw GL calls)
// is followed by invalidate, which makes every state unknown again. Deleting
// a bound object drops it from the cache as GL unbinds it.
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

// Texture units the cache follows; binds on higher units always reach GL.
constexpr unsigned int kCachedTextureUnits = 16;

// Forgets every recorded value: the next set of each state reaches GL.
void invalidateStateCache();

// While one is alive (they nest) the cache trusts what it recorded; each
// starts from nothing known.
class CachedPass {
public:
    CachedPass();
    ~CachedPass();
    CachedPass(const CachedPass&) = delete;
    CachedPass& operator=(const CachedPass&) = delete;
};
bool insideCachedPass();

// Bit i of `flags` enables vertex attribute array i (i < 16), a clear bit
// disables it.
void enableVertexAttribs(uint32_t flags);
void useProgram(unsigned int program);
// GL_TEXTURE0 + unit.
void activeTexture(unsigned int textureEnum);
// Binds on unit 0 / on the unit, leaving that unit active.
void bindTexture2D(unsigned int texture);
void bindTexture2DN(unsigned int unit, unsigned int texture);
// GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP on the active unit.
void bindTexture(unsigned int target, unsigned int texture);
// GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
void bindBuffer(unsigned int target, unsigned int buffer);
// The buffer bound to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER: what the
// cache last bound, read from GL (once) when it does not know; 0 for
// another target.
unsigned int getBoundBuffer(unsigned int target);
// Blending on with the factors; GL_ONE, GL_ZERO switches it off.
void blendFunc(unsigned int src, unsigned int dst);
// GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST;
// other capabilities are switched without caching.
void setEnabled(unsigned int capability, bool enabled);
void depthMask(bool write);

// Deletes the objects, dropping them from the cache first.
void deleteTexture(unsigned int texture);
void deleteBuffer(unsigned int buffer);
void deleteProgram(unsigned int program);

// GL calls the cache made since the last reset (tests and benchmarks).
uint64_t getStateCalls();
void resetStateCalls();

} // namespace GL
} // namespace cc
