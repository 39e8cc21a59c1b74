/*
 * Stands between the engine and GL: a setter fetches the one shared record, returns if it already
 * holds the value, and otherwise calls GL, stores the value and counts the call. trusted() wipes
 * the record whenever no CachedPass is open, so the setters need no separate path for use outside
 * a pass. The delete functions work on state() directly and correct the entries that name the
 * deleted object. Until the GL entry points are loaded, nothing is sent to GL.
 */
#include "renderer/GLStateCache.h"

#include <GL/glew.h>

namespace cc {
namespace GL {

namespace {

// A value no GL name or enum takes: the state is unknown.
constexpr unsigned int kUnknown = 0xffffffffu;

// These index State::enabled; CAPABILITIES comes last so that it equals the number of entries and
// sizes the array.
enum Capability { BLEND, DEPTH_TEST, CULL_FACE, SCISSOR_TEST, STENCIL_TEST, CAPABILITIES };

struct State {
    uint32_t attribs = 0;
    bool attribsKnown = false;
    unsigned int program = kUnknown;
    unsigned int activeUnit = kUnknown;
    unsigned int textures2D[kCachedTextureUnits];
    unsigned int texturesCube[kCachedTextureUnits];
    unsigned int arrayBuffer = kUnknown;
    unsigned int elementBuffer = kUnknown;
    unsigned int blendSrc = kUnknown;
    unsigned int blendDst = kUnknown;
    signed char enabled[CAPABILITIES]; // -1 unknown, 0 off, 1 on
    signed char depthMask = -1;
    uint64_t calls = 0;
    int passes = 0; // open CachedPass scopes

    // The arrays have no initialisers of their own, so the constructor fills them here.
    State() { forget(); }
    // Leaves `calls` and `passes` alone, as they are bookkeeping and not GL state. `attribs` may
    // keep its old bits because attribsKnown says whether they count.
    void forget()
    {
        attribsKnown = false;
        program = activeUnit = arrayBuffer = elementBuffer = blendSrc = blendDst = kUnknown;
        for (unsigned int i = 0; i < kCachedTextureUnits; ++i)
            textures2D[i] = texturesCube[i] = kUnknown;
        for (signed char& e : enabled)
            e = -1;
        depthMask = -1;
    }
};

State& state()
{
    static State s;
    return s;
}

// The state as a setter may trust it: outside a pass nothing is known.
State& trusted()
{
    State& s = state();
    if (s.passes == 0)
        s.forget();
    return s;
}

// Without a context (or before the entry points are loaded) nothing is set.
bool loaded() { return glUseProgram != nullptr; }

int capabilityIndex(unsigned int capability)
{
    switch (capability) {
    case GL_BLEND: return BLEND;
    case GL_DEPTH_TEST: return DEPTH_TEST;
    case GL_CULL_FACE: return CULL_FACE;
    case GL_SCISSOR_TEST: return SCISSOR_TEST;
    case GL_STENCIL_TEST: return STENCIL_TEST;
    default: return -1;
    }
}

void switchCapability(unsigned int capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
    // Uses state() and not trusted(), which outside a pass would wipe the record while
    // setEnabled() holds a reference into it.
    ++state().calls;
}

} // namespace

void invalidateStateCache() { state().forget(); }

// A pass opened from inside another (a render texture drawn from a
// command's function) may follow GL calls the cache did not see: each
// starts from nothing known.
CachedPass::CachedPass()
{
    State& s = state();
    ++s.passes;
    s.forget();
}

CachedPass::~CachedPass()
{
    State& s = state();
    // When an inner pass ends, the outer one goes on with the record, which includes what the
    // inner pass set. Only the end of the outermost pass clears it.
    if (--s.passes == 0)
        s.forget();
}

bool insideCachedPass() { return state().passes > 0; }

void enableVertexAttribs(uint32_t flags)
{
    if (!loaded())
        return;
    State& s = trusted();
    flags &= 0xffffu;
    // XOR leaves just the arrays that differ: recorded 0b011 and wanted 0b101 give 0b110, so array
    // 1 is disabled, array 2 enabled and array 0 left alone. With nothing known all 16 are set.
    const uint32_t changed = s.attribsKnown ? (s.attribs ^ flags) : 0xffffu;
    for (GLuint i = 0; i < 16; ++i) {
        const uint32_t bit = 1u << i;
        if (!(changed & bit))
            continue;
        if (flags & bit)
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
        ++s.calls;
    }
    s.attribs = flags;
    s.attribsKnown = true;
}

void useProgram(unsigned int program)
{
    State& s = trusted();
    if (!loaded() || s.program == program)
        return;
    glUseProgram(program);
    s.program = program;
    ++s.calls;
}

void activeTexture(unsigned int textureEnum)
{
    State& s = trusted();
    if (!loaded() || s.activeUnit == textureEnum)
        return;
    glActiveTexture(textureEnum);
    s.activeUnit = textureEnum;
    ++s.calls;
}

void bindTexture2D(unsigned int texture) { bindTexture2DN(0, texture); }

void bindTexture2DN(unsigned int unit, unsigned int texture)
{
    // The unit must be active first, because glBindTexture acts on the active unit. Outside a pass
    // bindTexture() forgets the unit recorded here, but GL still has it active, so the texture
    // lands where it should.
    activeTexture(GL_TEXTURE0 + unit);
    bindTexture(GL_TEXTURE_2D, texture);
}

void bindTexture(unsigned int target, unsigned int texture)
{
    State& s = trusted();
    if (!loaded())
        return;
    const unsigned int unit = s.activeUnit - GL_TEXTURE0;
    unsigned int* slot = nullptr;
    // Without a slot, for an unknown unit, one past the cached range or another target, the bind
    // goes to GL and is not recorded.
    if (s.activeUnit != kUnknown && unit < kCachedTextureUnits)
        slot = target == GL_TEXTURE_2D ? &s.textures2D[unit] : target == GL_TEXTURE_CUBE_MAP ? &s.texturesCube[unit] : nullptr;
    if (slot && *slot == texture)
        return;
    glBindTexture(target, texture);
    ++s.calls;
    if (slot)
        *slot = texture;
}

void bindBuffer(unsigned int target, unsigned int buffer)
{
    State& s = trusted();
    if (!loaded())
        return;
    unsigned int* slot = target == GL_ARRAY_BUFFER ? &s.arrayBuffer : target == GL_ELEMENT_ARRAY_BUFFER ? &s.elementBuffer : nullptr;
    if (slot && *slot == buffer)
        return;
    glBindBuffer(target, buffer);
    ++s.calls;
    if (slot)
        *slot = buffer;
}

unsigned int getBoundBuffer(unsigned int target)
{
    State& s = trusted();
    unsigned int* slot = target == GL_ARRAY_BUFFER ? &s.arrayBuffer : target == GL_ELEMENT_ARRAY_BUFFER ? &s.elementBuffer : nullptr;
    if (!slot || !loaded())
        return 0;
    // Inside a pass the value read is kept, so the next query costs no read. The read is not
    // counted in `calls`.
    if (*slot == kUnknown) {
        GLint bound = 0;
        glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        *slot = static_cast<unsigned int>(bound);
    }
    return *slot;
}

void blendFunc(unsigned int src, unsigned int dst)
{
    if (!loaded())
        return;
    // These factors write the source unchanged, the same as no blending. The recorded factors stay
    // valid since glBlendFunc is not called, so going back to them only needs blending switched
    // on.
    if (src == GL_ONE && dst == GL_ZERO) {
        setEnabled(GL_BLEND, false);
        return;
    }
    setEnabled(GL_BLEND, true);
    State& s = trusted();
    if (s.blendSrc == src && s.blendDst == dst)
        return;
    glBlendFunc(src, dst);
    s.blendSrc = src;
    s.blendDst = dst;
    ++s.calls;
}

void setEnabled(unsigned int capability, bool enabled)
{
    if (!loaded())
        return;
    const int index = capabilityIndex(capability);
    if (index < 0) {
        switchCapability(capability, enabled);
        return;
    }
    // An unknown state is -1 and equals neither 0 nor 1, so the first set reaches GL.
    signed char& known = trusted().enabled[index];
    if (known == (enabled ? 1 : 0))
        return;
    switchCapability(capability, enabled);
    known = enabled ? 1 : 0;
}

void depthMask(bool write)
{
    State& s = trusted();
    if (!loaded() || s.depthMask == (write ? 1 : 0))
        return;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
    s.depthMask = write ? 1 : 0;
    ++s.calls;
}

void deleteTexture(unsigned int texture)
{
    if (!loaded() || texture == 0)
        return;
    State& s = state();
    // GL binds 0 wherever the texture was bound.
    for (unsigned int i = 0; i < kCachedTextureUnits; ++i) {
        // GL may give the freed name to a new texture. If 7 is deleted and handed out again, the
        // slot holds 0 and the new 7 is bound, where a stale 7 would make bindTexture() skip it.
        if (s.textures2D[i] == texture)
            s.textures2D[i] = 0;
        if (s.texturesCube[i] == texture)
            s.texturesCube[i] = 0;
    }
    glDeleteTextures(1, &texture);
}

void deleteBuffer(unsigned int buffer)
{
    if (!loaded() || buffer == 0)
        return;
    State& s = state();
    // As with textures, a stale name would make bindBuffer() skip a new buffer that got the same
    // name.
    if (s.arrayBuffer == buffer)
        s.arrayBuffer = 0;
    if (s.elementBuffer == buffer)
        s.elementBuffer = 0;
    glDeleteBuffers(1, &buffer);
}

void deleteProgram(unsigned int program)
{
    if (!loaded() || program == 0)
        return;
    // A program deleted while in use stays in use until another is; its
    // name may come back for a new one, which must then be used anew.
    State& s = state();
    if (s.program == program)
        s.program = kUnknown;
    glDeleteProgram(program);
}

uint64_t getStateCalls() { return state().calls; }

void resetStateCalls() { state().calls = 0; }

} // namespace GL
} // namespace cc
