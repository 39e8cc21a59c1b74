// Module gl: the OpenGL ES 2.0 calls as thin wrappers. Each tests its
// arguments (the "#f" message names the GL entry point), converts them,
// makes the GL call and pushes the results. Data a call hands to GL, or
// that GL writes back, is checked against what GL will read or write before
// the call: a short count raises an error instead of letting GL run past
// the array. Entry points that GLEW has not loaded (no GL context yet) make
// the call do nothing.
#include "lua_gl_bindings.h"

#include <GL/glew.h>

#include <cstring>
#include <string>
#include <vector>

#include "lua_binding_support.h"
#include "lua_gl_args.h"
#include "renderer/GLContextKind.h"
#include "renderer/GLStateCache.h"

namespace {

using glbind::check_args;

// The pieces are joined at compile time, so entry must be a string literal. The leading #f tells
// tolua_error to describe a bad argument; the raise helpers in glbind step over those two
// characters.
#define GL_MSG(entry) "#ferror in function '" entry "'."
// These readers expand to the name L, so they work only where a lua_State* L is in scope, lambdas
// included. Each use reads the stack slot again, so the arguments must still be at their original
// positions when it runs.
#define U(n) glbind::to_unsigned(L, n)
#define I(n) glbind::to_signed(L, n)
#define F(n) glbind::to_float(L, n)
// Only the low 8 bits survive, so 256 becomes 0 and counts as GL_FALSE.
#define B8(n) glbind::to_gl_boolean(L, n)

// A GL 1.1 function is always there; a GLEW pointer only once loaded.
template <class Fn>
bool loaded(Fn* entry)
{
    // For a GLEW entry this looks at the pointer's value at the time of the call, so a wrapper
    // registered before GLEW is loaded starts to work afterwards without being registered again.
    return entry != nullptr;
}

// Wrappers of the plain rule: kinds of the arguments, the call, then `after`;
// no result, a number or a boolean.
#define GL_CALL_THEN(name, entry, after, kinds, ...)      \
    int lua_gl_##name(lua_State* L)                       \
    {                                                     \
        check_args(L, kinds, GL_MSG(#entry));             \
        if (!loaded(entry))                               \
            return 0;                                     \
        entry(__VA_ARGS__);                               \
        after;                                            \
        return 0;                                         \
    }
// The (void)0 fills the after slot with a statement that does nothing. As in the other wrapper
// macros, the arguments are tested before the entry pointer, so a bad argument raises even while
// there is no GL context.
#define GL_CALL(name, entry, kinds, ...) GL_CALL_THEN(name, entry, (void)0, kinds, __VA_ARGS__)
// A call that changes state the engine's GL state cache follows: the cache
// forgets what it knew, so the engine's next set reaches GL.
#define GL_CALL_STATE(name, entry, kinds, ...) \
    GL_CALL_THEN(name, entry, cc::GL::invalidateStateCache(), kinds, __VA_ARGS__)
// When the entry is not loaded Lua receives no value at all, not a 0, so a script can tell a
// missing context from a real answer of 0.
#define GL_CALL_NUMBER(name, entry, kinds, ...)           \
    int lua_gl_##name(lua_State* L)                       \
    {                                                     \
        check_args(L, kinds, GL_MSG(#entry));             \
        if (!loaded(entry))                               \
            return 0;                                     \
        lua_pushnumber(L, entry(__VA_ARGS__));            \
        return 1;                                         \
    }
// The single number serves both as an object name and, for isEnabled, as a capability enum; both
// are unsigned 32-bit values. An entry that is not loaded gives no value instead of false.
#define GL_CALL_BOOLEAN(name, entry)                      \
    int lua_gl_##name(lua_State* L)                       \
    {                                                     \
        check_args(L, "n", GL_MSG(#entry));               \
        if (!loaded(entry))                               \
            return 0;                                     \
        lua_pushboolean(L, entry(U(1)) != GL_FALSE);      \
        return 1;                                         \
    }

GL_CALL_STATE(activeTexture, glActiveTexture, "n", U(1))
GL_CALL(_attachShader, glAttachShader, "nn", U(1), U(2))
GL_CALL(_bindAttribLocation, glBindAttribLocation, "nns", U(1), U(2), glbind::to_text(L, 3))
// The cache binds the two buffers it follows, so it knows the binding.
int lua_gl__bindBuffer(lua_State* L)
{
    check_args(L, "nn", GL_MSG("glBindBuffer"));
    if (!loaded(glBindBuffer))
        return 0;
    const GLenum target = U(1);
    // A direct glBindBuffer for either of these targets would leave the cache with the old
    // binding. Other targets, such as GL_PIXEL_UNPACK_BUFFER, go straight to GL.
    if (target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER)
        cc::GL::bindBuffer(target, U(2));
    else
        glBindBuffer(target, U(2));
    return 0;
}
GL_CALL(_bindFramebuffer, glBindFramebuffer, "nn", U(1), U(2))
GL_CALL(_bindRenderbuffer, glBindRenderbuffer, "nn", U(1), U(2))
GL_CALL_STATE(_bindTexture, glBindTexture, "nn", U(1), U(2))
GL_CALL(blendColor, glBlendColor, "nnnn", F(1), F(2), F(3), F(4))
GL_CALL(blendEquation, glBlendEquation, "n", U(1))
GL_CALL(blendEquationSeparate, glBlendEquationSeparate, "nn", U(1), U(2))
GL_CALL_STATE(blendFunc, glBlendFunc, "nn", U(1), U(2))
GL_CALL_STATE(blendFuncSeparate, glBlendFuncSeparate, "nnnn", U(1), U(2), U(3), U(4))
GL_CALL_NUMBER(checkFramebufferStatus, glCheckFramebufferStatus, "n", U(1))
GL_CALL(clear, glClear, "n", U(1))
GL_CALL(clearColor, glClearColor, "nnnn", F(1), F(2), F(3), F(4))
GL_CALL(clearDepthf, glClearDepthf, "n", F(1))
GL_CALL(clearStencil, glClearStencil, "n", I(1))
GL_CALL(colorMask, glColorMask, "nnnn", B8(1), B8(2), B8(3), B8(4))
GL_CALL(_compileShader, glCompileShader, "n", U(1))
GL_CALL(copyTexImage2D, glCopyTexImage2D, "nnnnnnnn", U(1), I(2), U(3), I(4), I(5), I(6), I(7), I(8))
GL_CALL(copyTexSubImage2D, glCopyTexSubImage2D, "nnnnnnnn", U(1), I(2), I(3), I(4), I(5), I(6), I(7), I(8))
GL_CALL_NUMBER(_createProgram, glCreateProgram, "")
GL_CALL_NUMBER(_createShader, glCreateShader, "n", U(1))
GL_CALL(cullFace, glCullFace, "n", U(1))
GL_CALL_STATE(_deleteProgram, glDeleteProgram, "n", U(1))
GL_CALL(_deleteShader, glDeleteShader, "n", U(1))
GL_CALL(depthFunc, glDepthFunc, "n", U(1))
GL_CALL_STATE(depthMask, glDepthMask, "n", B8(1))
GL_CALL(depthRangef, glDepthRangef, "nn", F(1), F(2))
GL_CALL(detachShader, glDetachShader, "nn", U(1), U(2))
GL_CALL_STATE(disable, glDisable, "n", U(1))
GL_CALL_STATE(disableVertexAttribArray, glDisableVertexAttribArray, "n", U(1))
GL_CALL(drawArrays, glDrawArrays, "nnn", U(1), I(2), I(3))
GL_CALL_STATE(enable, glEnable, "n", U(1))
GL_CALL_STATE(enableVertexAttribArray, glEnableVertexAttribArray, "n", U(1))
GL_CALL(finish, glFinish, "")
GL_CALL(flush, glFlush, "")
GL_CALL(framebufferRenderbuffer, glFramebufferRenderbuffer, "nnnn", U(1), U(2), U(3), U(4))
GL_CALL(framebufferTexture2D, glFramebufferTexture2D, "nnnnn", U(1), U(2), U(3), U(4), I(5))
GL_CALL(frontFace, glFrontFace, "n", U(1))
GL_CALL(generateMipmap, glGenerateMipmap, "n", U(1))
GL_CALL_NUMBER(getError, glGetError, "")
GL_CALL(hint, glHint, "nn", U(1), U(2))
GL_CALL_BOOLEAN(isBuffer, glIsBuffer)
GL_CALL_BOOLEAN(isEnabled, glIsEnabled)
GL_CALL_BOOLEAN(isFramebuffer, glIsFramebuffer)
GL_CALL_BOOLEAN(isProgram, glIsProgram)
GL_CALL_BOOLEAN(isRenderbuffer, glIsRenderbuffer)
GL_CALL_BOOLEAN(isShader, glIsShader)
GL_CALL_BOOLEAN(isTexture, glIsTexture)
GL_CALL(lineWidth, glLineWidth, "n", F(1))
GL_CALL(_linkProgram, glLinkProgram, "n", U(1))
GL_CALL(pixelStorei, glPixelStorei, "nn", U(1), I(2))
GL_CALL(polygonOffset, glPolygonOffset, "nn", F(1), F(2))
GL_CALL(releaseShaderCompiler, glReleaseShaderCompiler, "")
GL_CALL(renderbufferStorage, glRenderbufferStorage, "nnnn", U(1), U(2), I(3), I(4))
GL_CALL(sampleCoverage, glSampleCoverage, "nn", F(1), B8(2))
GL_CALL(scissor, glScissor, "nnnn", I(1), I(2), I(3), I(4))
GL_CALL(stencilFunc, glStencilFunc, "nnn", U(1), I(2), U(3))
GL_CALL(stencilFuncSeparate, glStencilFuncSeparate, "nnnn", U(1), U(2), I(3), U(4))
GL_CALL(stencilMask, glStencilMask, "n", U(1))
GL_CALL(stencilMaskSeparate, glStencilMaskSeparate, "nn", U(1), U(2))
GL_CALL(stencilOp, glStencilOp, "nnn", U(1), U(2), U(3))
GL_CALL(stencilOpSeparate, glStencilOpSeparate, "nnnn", U(1), U(2), U(3), U(4))
GL_CALL(texParameterf, glTexParameterf, "nnn", U(1), U(2), F(3))
GL_CALL(texParameteri, glTexParameteri, "nnn", U(1), U(2), I(3))
GL_CALL(uniform1f, glUniform1f, "nn", I(1), F(2))
GL_CALL(uniform1i, glUniform1i, "nn", I(1), I(2))
GL_CALL(uniform2f, glUniform2f, "nnn", I(1), F(2), F(3))
GL_CALL(uniform2i, glUniform2i, "nnn", I(1), I(2), I(3))
GL_CALL(uniform3f, glUniform3f, "nnnn", I(1), F(2), F(3), F(4))
GL_CALL(uniform3i, glUniform3i, "nnnn", I(1), I(2), I(3), I(4))
GL_CALL(uniform4f, glUniform4f, "nnnnn", I(1), F(2), F(3), F(4), F(5))
GL_CALL(uniform4i, glUniform4i, "nnnnn", I(1), I(2), I(3), I(4), I(5))
GL_CALL_STATE(_useProgram, glUseProgram, "n", U(1))
GL_CALL(_validateProgram, glValidateProgram, "n", U(1))
GL_CALL(vertexAttrib1f, glVertexAttrib1f, "nn", U(1), F(2))
GL_CALL(vertexAttrib2f, glVertexAttrib2f, "nnn", U(1), F(2), F(3))
GL_CALL(vertexAttrib3f, glVertexAttrib3f, "nnnn", U(1), F(2), F(3), F(4))
GL_CALL(vertexAttrib4f, glVertexAttrib4f, "nnnnn", U(1), F(2), F(3), F(4), F(5))
GL_CALL(viewport, glViewport, "nnnn", I(1), I(2), I(3), I(4))

// GL object names ----------------------------------------------------------

#define GL_CREATE(name, entry, kinds)                       \
    int lua_gl_##name(lua_State* L)                         \
    {                                                       \
        check_args(L, kinds, GL_MSG(#entry));               \
        if (!loaded(entry))                                 \
            return 0;                                       \
        GLuint object = *(kinds) ? U(1) : 0;                \
        entry(1, &object);                                  \
        lua_pushnumber(L, object);                          \
        return 1;                                           \
    }
#define GL_DELETE(name, entry)                              \
    int lua_gl_##name(lua_State* L)                         \
    {                                                       \
        check_args(L, "n", GL_MSG(#entry));                 \
        if (!loaded(entry))                                 \
            return 0;                                       \
        const GLuint object = U(1);                         \
        entry(1, &object);                                  \
        cc::GL::invalidateStateCache();                     \
        return 0;                                           \
    }

GL_CREATE(_createBuffer, glGenBuffers, "")
GL_CREATE(_createTexture, glGenTextures, "")
GL_CREATE(_createFramebuffer, glGenFramebuffers, "n")
GL_CREATE(_createRenderbuffer, glGenRenderbuffers, "n")
GL_DELETE(_deleteBuffer, glDeleteBuffers)
GL_DELETE(_deleteFramebuffer, glDeleteFramebuffers)
GL_DELETE(_deleteRenderbuffer, glDeleteRenderbuffers)
GL_DELETE(_deleteTexture, glDeleteTextures)

int lua_gl__shaderSource(lua_State* L)
{
    check_args(L, "ns", GL_MSG("glShaderSource"));
    if (!loaded(glShaderSource))
        return 0;
    // The characters belong to the Lua string at position 2, which stays on the stack for the
    // whole call, so the pointer remains valid until GL has taken its own copy.
    const char* source = glbind::to_text(L, 2);
    // One string with a null length array makes GL read up to the first zero byte, so a source
    // with an embedded zero ends there.
    glShaderSource(static_cast<GLuint>(I(1)), 1, &source, nullptr);
    return 0;
}

// Both entries used with this macro take an object and a zero-terminated name and return a signed
// location. A name that GL does not find gives the number -1 and not nil, so scripts must compare
// with -1.
#define GL_GET_LOCATION(name, entry)                            \
    int lua_gl_##name(lua_State* L)                         \
    {                                                       \
        check_args(L, "ns", GL_MSG(#entry));                \
        if (!loaded(entry))                                 \
            return 0;                                       \
        lua_pushnumber(L, entry(U(1), glbind::to_text(L, 2))); \
        return 1;                                           \
    }

GL_GET_LOCATION(_getAttribLocation, glGetAttribLocation)
GL_GET_LOCATION(_getUniformLocation, glGetUniformLocation)

int lua_gl_glEnableVertexAttribs(lua_State* L)
{
    check_args(L, "n", GL_MSG("glEnableVertexAttribs"));
    // The bit mask goes to the engine's state cache and not to a GL entry point, which is why no
    // pointer is tested here. The cache takes part in the change, so it needs no invalidation
    // afterwards.
    cc::GL::enableVertexAttribs(static_cast<uint32_t>(I(1)));
    return 0;
}

// Queries -------------------------------------------------------------------

// The parameter queries get room for the largest answer any name gives.
#define GL_PARAMETER(name, entry, type)                     \
    int lua_gl_##name(lua_State* L)                         \
    {                                                       \
        check_args(L, "nn", GL_MSG(#entry));                \
        if (!loaded(entry))                                 \
            return 0;                                       \
        type values[16] = {};                               \
        entry(U(1), U(2), values);                          \
        lua_pushnumber(L, values[0]);                       \
        return 1;                                           \
    }

// Only the first value reaches Lua. The 16 slots are there because some names write more than one:
// GL_TEXTURE_BORDER_COLOR, for instance, writes four floats. If GL rejects the name, nothing is
// written and the result is the initial 0.
GL_PARAMETER(_getProgramParameter, glGetProgramiv, GLint)
GL_PARAMETER(_getShaderParameter, glGetShaderiv, GLint)
GL_PARAMETER(getTexParameter, glGetTexParameterfv, GLfloat)

template <class LengthQuery, class TextQuery>
int push_text(lua_State* L, GLuint object, GLenum lengthName, LengthQuery lengthQuery, TextQuery textQuery)
{
    // Starts at 0 because GL writes nothing when the object or the name is invalid; the query then
    // ends in the same branch as an object without text.
    GLint length = 0;
    lengthQuery(object, lengthName, &length);
    if (length <= 0) {
        lua_pushstring(L, "");
        return 1;
    }
    // The length GL reports already includes the terminating zero. The extra zeroed byte keeps the
    // buffer terminated whatever the text query writes within length.
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
    // GL is told length and not the buffer's full size, so the last byte is never overwritten. The
    // null argument drops the written count, since lua_pushstring finds the end by the zero byte.
    textQuery(object, length, nullptr, text.data());
    lua_pushstring(L, text.data());
    return 1;
}

#define GL_TEXT(name, message, lengthEntry, lengthName, textEntry)                                    \
    int lua_gl_##name(lua_State* L)                                                                   \
    {                                                                                                 \
        check_args(L, "n", GL_MSG(message));                                                          \
        if (!loaded(lengthEntry) || !loaded(textEntry))                                               \
            return 0;                                                                                 \
        return push_text(L, U(1), lengthName, lengthEntry, textEntry);                                \
    }

GL_TEXT(_getProgramInfoLog, "glGetProgramInfoLog", glGetProgramiv, GL_INFO_LOG_LENGTH, glGetProgramInfoLog)
GL_TEXT(_getShaderInfoLog, "glGetShaderInfoLog", glGetShaderiv, GL_INFO_LOG_LENGTH, glGetShaderInfoLog)
GL_TEXT(_getShaderSource, "glGetShaderSource", glGetShaderiv, GL_SHADER_SOURCE_LENGTH, glGetShaderSource)

template <class Entry>
int push_active(lua_State* L, GLenum maxLengthName, Entry entry)
{
    // Shared by attributes and uniforms, whose GL calls have the same signature; only the name of
    // the maximum length differs. Both callers have tested the two arguments before they come
    // here.
    const GLuint program = U(1);
    const GLuint index = U(2);
    GLint maxLength = 0;
    glGetProgramiv(program, maxLengthName, &maxLength);
    // A program without active entries reports a maximum of 0 and still gets a buffer of one byte,
    // so GL has a valid place for the terminator. A reported maximum of 12 gives 13 bytes.
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 1, 0);
    // These start values remain when GL rejects the program or the index. Lua then gets size -1,
    // type 4294967295 (all 32 bits set, pushed as unsigned) and a name without characters.
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    entry(program, index, static_cast<GLsizei>(name.size()), nullptr, &size, &type, name.data());
    // Lua receives the results in the order size, type, name, which is not the order of the GL
    // parameters for the name; scripts depend on these positions.
    lua_pushnumber(L, size);
    lua_pushnumber(L, type);
    lua_pushstring(L, name.data());
    return 3;
}

int lua_gl__getActiveAttrib(lua_State* L)
{
    check_args(L, "nn", GL_MSG("glGetActiveAttrib"));
    if (!loaded(glGetActiveAttrib))
        return 0;
    return push_active(L, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib);
}

int lua_gl__getActiveUniform(lua_State* L)
{
    check_args(L, "nn", GL_MSG("glGetActiveUniform"));
    if (!loaded(glGetActiveUniform))
        return 0;
    return push_active(L, GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform);
}

int lua_gl__getAttachedShaders(lua_State* L)
{
    check_args(L, "n", GL_MSG("glGetAttachedShaders"));
    if (!loaded(glGetAttachedShaders))
        return 0;
    const GLuint program = U(1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    // Sized from GL's own count, so the array has room for each attached shader. An invalid
    // program leaves count at 0 and gives an empty table.
    std::vector<GLuint> shaders(static_cast<size_t>(count > 0 ? count : 0), 0);
    GLsizei written = 0;
    // With no shaders the call is skipped, as GL would have nothing to write and the vector no
    // storage to offer.
    if (!shaders.empty())
        glGetAttachedShaders(program, static_cast<GLsizei>(shaders.size()), &written, shaders.data());
    lua_createtable(L, static_cast<int>(shaders.size()), 0);
    for (size_t i = 0; i < shaders.size(); ++i) {
        lua_pushnumber(L, shaders[i]);
        // Lua sequences start at 1, so shader i of the vector goes to key i + 1. lua_rawseti pops
        // the value and leaves the table on top for the return.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Values of each uniform type that glGetUniform*v writes.
struct UniformShape {
    // The enum as glGetActiveUniform reports it; lua_gl__getUniform looks it up here.
    GLenum type;
    // Number of scalars for one element, not for a whole uniform array. A matrix counts its cells,
    // so a 3 x 3 matrix has 9. It must not exceed 16, the size of the arrays in
    // lua_gl__getUniform.
    int count;
    // Chooses between glGetUniformfv and glGetUniformiv, and with it which of the two local arrays
    // holds the answer.
    bool isFloat;
};

// A type that is not listed, such as a bool or a sampler, makes lua_gl__getUniform raise an error.
// A new row needs a count of at most 16, or the value arrays there must grow with it.
const UniformShape kUniformShapes[] = {
    {GL_FLOAT, 1, true},      {GL_FLOAT_VEC2, 2, true}, {GL_FLOAT_VEC3, 3, true}, {GL_FLOAT_VEC4, 4, true},
    {GL_FLOAT_MAT2, 4, true}, {GL_FLOAT_MAT3, 9, true}, {GL_FLOAT_MAT4, 16, true}, {GL_INT, 1, false},
    {GL_INT_VEC2, 2, false},  {GL_INT_VEC3, 3, false},  {GL_INT_VEC4, 4, false},
};

// The type of the active uniform that owns the location (an element of a
// uniform array counts as its array); false when no active uniform has it.
bool uniform_type_at(GLuint program, GLint location, GLenum* type)
{
    // glGetUniformLocation returns -1 for uniforms that have no location, such as built-in ones.
    // Without this test a location of -1 would match the first of those.
    if (location < 0)
        return false;
    GLint active = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> buffer(static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 1, 0);
    for (GLint i = 0; i < active; ++i) {
        GLint size = 0;
        GLenum uniformType = 0;
        // The buffer is reused for each uniform. Clearing it means that a rejected query leaves an
        // empty name, which is skipped, and not the name of the previous uniform.
        std::fill(buffer.begin(), buffer.end(), 0);
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), nullptr, &size,
                           &uniformType, buffer.data());
        std::string name = buffer.data();
        if (name.empty())
            continue;
        // GL may report an array as lights[0]. Cutting the last three characters gives lights,
        // from which the element names are built below. The size test keeps at least one character
        // of the name.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        // GL has no lookup from location to uniform, so each element's location is asked by name.
        // For lights with size 3 the names tried are lights, lights[1] and lights[2]. The plain
        // name stands for element 0. The cost is one GL query per element up to the match, so this
        // is slow for programs with large arrays.
        for (GLint element = 0; element < (size > 1 ? size : 1); ++element) {
            const std::string elementName = element == 0 ? name : name + "[" + std::to_string(element) + "]";
            if (glGetUniformLocation(program, elementName.c_str()) == location) {
                *type = uniformType;
                return true;
            }
        }
    }
    // Also reached when the program is invalid: active then stays 0 and the loop does not run.
    return false;
}

int lua_gl__getUniform(lua_State* L)
{
    const char* const message = GL_MSG("glGetUniformfv");
    check_args(L, "nn", message);
    // glGetActiveUniform is tested as well because uniform_type_at needs it to find the type
    // before a value can be read.
    if (!loaded(glGetActiveUniform) || !loaded(glGetUniformfv) || !loaded(glGetUniformiv))
        return 0;
    const GLuint program = U(1);
    // The location is read as unsigned and its bits are then taken as signed. A value with the top
    // bit set becomes negative, and uniform_type_at turns it down at once.
    const GLint location = static_cast<GLint>(U(2));
    GLenum type = 0;
    const UniformShape* shape = nullptr;
    // The type decides how many values GL writes and which query fits, so it must be known before
    // either query is made.
    if (uniform_type_at(program, location, &type)) {
        for (const UniformShape& candidate : kUniformShapes)
            if (candidate.type == type)
                shape = &candidate;
    }
    if (!shape) {
        // The record blames argument 2, the location, and its text takes the place of the expected
        // type in the message. tolua_error does not return, so shape is not null below this block.
        tolua_Error err{2, 0, "location of a float or int uniform"};
        tolua_error(L, message, &err);
    }
    // Sixteen values hold the largest shape in the table, a 4 x 4 matrix. Both arrays start at
    // zero, so a query that GL rejects yields zeros.
    GLfloat floats[16] = {};
    GLint ints[16] = {};
    if (shape->isFloat)
        glGetUniformfv(program, location, floats);
    else
        glGetUniformiv(program, location, ints);
    // Even a single float comes back as a table with one entry, so scripts index the result in the
    // same way for each type.
    lua_createtable(L, shape->count, 0);
    for (int i = 0; i < shape->count; ++i) {
        lua_pushnumber(L, shape->isFloat ? floats[i] : ints[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int lua_gl_getSupportedExtensions(lua_State* L)
{
    check_args(L, "", GL_MSG("glGetSupportedExtensions"));
    // glGetString returns null when no context is current, and a std::string must not be built
    // from a null pointer, hence the test on the next line.
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    const std::string extensions = text ? reinterpret_cast<const char*>(text) : "";
    lua_newtable(L);
    int key = 0;
    size_t start = 0;
    // Splits at each space or comma. For a b the first pass finds the separator at 1, stores a and
    // moves start to 2; the second finds none, takes stop as 3, stores b and sets start to 4,
    // which ends the loop. The bound includes size itself, which is harmless because the piece
    // there has no length.
    while (start <= extensions.size()) {
        const size_t end = extensions.find_first_of(" ,", start);
        const size_t stop = end == std::string::npos ? extensions.size() : end;
        // Two separators in a row or one at the end give a piece of length 0. It is skipped
        // without using a key, so the table has no gaps.
        if (stop > start) {
            lua_pushlstring(L, extensions.data() + start, stop - start);
            lua_rawseti(L, -2, ++key);
        }
        start = stop + 1;
    }
    return 1;
}

// Pixel transfers -----------------------------------------------------------

// Bytes of one pixel of the format and type; 0 when the pair is unknown.
long long pixel_bytes(GLenum format, GLenum type)
{
    // Packed types come first because one unit of them holds all components of a pixel. The size
    // then follows from the type alone and the format is not looked at: 5_6_5 takes 2 bytes for
    // three components.
    switch (type) {
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV:
        return 1;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
        return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
        return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
        return 8;
    default:
        break;
    }
    // For the remaining types each component is stored on its own, so the size is the bytes per
    // component times the number of components. GL_RGB with GL_UNSIGNED_SHORT gives 3 * 2 = 6.
    long long component = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        component = 1;
        break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        component = 2;
        break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        component = 4;
        break;
    default:
        // 0 cannot be the size of a real pixel, so rectangle_bytes uses it as the sign of an
        // unknown pair and raises an error.
        return 0;
    }
    // The format gives only the number of components here. A format added to GL's list must be
    // added to the matching group too, or uploads and reads with it are refused.
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_RED_INTEGER:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        return component;
    case GL_LUMINANCE_ALPHA:
    case GL_RG:
    case GL_RG_INTEGER:
        return 2 * component;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
        return 3 * component;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
    case GL_BGRA_INTEGER:
        return 4 * component;
    default:
        return 0;
    }
}

// The glGetIntegerv names of one transfer direction, which let rectangle_bytes serve both. Brace
// initialisation fills them in this order, so the two constants below must keep it.
struct PixelStore {
    GLenum alignment, rowLength, skipRows, skipPixels;
};
// For data GL writes to memory, as in glReadPixels.
const PixelStore kPack = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS};
// For data GL reads from memory, as in the texture uploads. Using the pack names there would
// measure with the wrong settings as soon as a script changes one of the two.
const PixelStore kUnpack = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};

// Bytes GL reads or writes for a width x height rectangle under the current
// pixel store settings; raises for an unknown format and type.
long long rectangle_bytes(lua_State* L, const char* message, const PixelStore& store, GLsizei width,
                          GLsizei height, GLenum format, GLenum type)
{
    // An empty or negative rectangle moves no bytes. Returning before the format is looked at
    // leaves it to GL to report bad sizes or enums.
    if (width <= 0 || height <= 0)
        return 0;
    const long long pixel = pixel_bytes(format, type);
    if (pixel == 0)
        glbind::raise_unknown_pixel_layout(L, message, format, type);
    // These are GL's own initial settings. They stay in force for the values that are not queried,
    // so on GLES the row length and the skips take no part in the sum.
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
    glGetIntegerv(store.alignment, &alignment);
    // GLES 2 has only the alignment.
    if (cc::GL::isDesktopGL()) {
        glGetIntegerv(store.rowLength, &rowLength);
        glGetIntegerv(store.skipRows, &skipRows);
        glGetIntegerv(store.skipPixels, &skipPixels);
    }
    // The rounding below divides by the alignment, so it must be at least 1.
    if (alignment < 1)
        alignment = 1;
    // A row length of 0 means that rows in memory are as long as the rectangle is wide. Otherwise
    // GL steps by the set length even though it transfers only width pixels of each row.
    const long long rowPixels = rowLength > 0 ? rowLength : width;
    long long rowBytes = rowPixels * pixel;
    // Rounds up to the next multiple of the alignment. Three GL_RGB pixels of bytes take 9, and
    // with alignment 4 this gives (9 + 3) / 4 * 4 = 12.
    rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    // All rows before the last count in full with their padding; the last counts only up to its
    // final pixel, because GL does not touch the padding after it. A 3 x 2 rectangle of GL_RGB
    // bytes with alignment 4 needs 1 * 12 + 3 * 3 = 21 bytes, not 24. The sums are done in long
    // long so that large sizes do not overflow an int.
    return (static_cast<long long>(skipRows) + height - 1) * rowBytes +
           (static_cast<long long>(skipPixels) + width) * pixel;
}

void push_bytes(lua_State* L, const std::vector<GLubyte>& bytes)
{
    // Leaves one new table on the stack, with byte i at key i + 1. It is created at its final
    // size, so it does not have to grow while it is filled.
    lua_createtable(L, static_cast<int>(bytes.size()), 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        lua_pushnumber(L, bytes[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int lua_gl_readPixels(lua_State* L)
{
    const char* const message = GL_MSG("glReadPixels");
    check_args(L, "nnnnnnn", message);
    const GLsizei width = I(3), height = I(4);
    const GLenum format = U(5), type = U(6);
    const long long count = I(7);
    // Ends the call with no result and no error, before the size is worked out.
    if (count < 0)
        return 0;
    const long long needed = rectangle_bytes(L, message, kPack, width, height, format, type);
    // GL has no parameter for the size of the array, so this test is what keeps it from writing
    // past the end. A 2 x 2 GL_RGBA read of bytes with alignment 4 needs 8 + 8 = 16. The vector is
    // created only after the check, so the raise does not have to unwind it.
    if (count < needed)
        glbind::raise_count_too_small(L, message, 7, count, needed);
    std::vector<GLubyte> pixels;
    try {
        // Sized by count and not by needed: a script that asks for more gets a table of count
        // entries, and those GL did not write are 0.
        pixels.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    glReadPixels(I(1), I(2), width, height, format, type, pixels.data());
    push_bytes(L, pixels);
    return 1;
}

int lua_gl__texImage2D(lua_State* L)
{
    const char* const message = GL_MSG("glTexImage2D");
    check_args(L, "nnnnnnnnnt", message);
    const GLsizei width = I(4), height = I(5);
    const GLenum format = U(7), type = U(8);
    // Read as unsigned, so it cannot be negative here, and 0 is free to mean that no pixels are
    // given.
    const long long count = U(9);
    // A count of 0 leaves the texture's storage undefined: GL gets no pixels.
    if (count == 0) {
        // The table at position 10 must still be passed, since the kinds demand it, but it is not
        // read. The pixel layout is not checked on this path either.
        glTexImage2D(U(1), I(2), I(3), width, height, I(6), format, type, nullptr);
        return 0;
    }
    const long long needed = rectangle_bytes(L, message, kUnpack, width, height, format, type);
    if (count < needed)
        glbind::raise_count_too_small(L, message, 9, count, needed);
    std::vector<GLubyte> pixels;
    // Only the needed entries are converted, however large count is; GL would not read the others.
    // If the array cannot be built, the call ends without an upload and without an error.
    if (!glbind::read_table_array(L, 10, needed, &pixels))
        return 0;
    glTexImage2D(U(1), I(2), I(3), width, height, I(6), format, type, pixels.data());
    return 0;
}

// With a tenth argument the pixels come from that table; without, the
// rectangle is written with zero bytes. Returns the bytes as a table of
// count numbers.
int lua_gl__texSubImage2D(lua_State* L)
{
    const char* const message = GL_MSG("glTexSubImage2D");
    // Decided by the number of arguments and before they are tested, because it selects the kinds
    // to test against. An explicit nil in position 10 counts as given and then fails the table
    // test.
    const bool withData = lua_gettop(L) >= 10;
    check_args(L, withData ? "nnnnnnnnnt" : "nnnnnnnnn", message);
    const GLsizei width = I(5), height = I(6);
    const GLenum format = U(7), type = U(8);
    const long long count = U(9);
    const long long needed = rectangle_bytes(L, message, kUnpack, width, height, format, type);
    // Applies to both forms: without a table count still sets the size of the zeroed array that GL
    // reads from.
    if (count < needed)
        glbind::raise_count_too_small(L, message, 9, count, needed);
    std::vector<GLubyte> pixels;
    if (withData) {
        // Reads all count entries, unlike lua_gl__texImage2D, because the whole array goes back to
        // Lua and not only the part GL uses. Missing entries show up there as 0.
        if (!glbind::read_table_array(L, 10, count, &pixels))
            return 0;
    } else {
        try {
            pixels.assign(static_cast<size_t>(count), 0);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    glTexSubImage2D(U(1), I(2), I(3), I(4), width, height, format, type, pixels.data());
    // The returned table holds the bytes after conversion, so an entry above 255 comes back
    // reduced to its low 8 bits.
    push_bytes(L, pixels);
    return 1;
}

// Compressed uploads: (..., imageSize, count, data) from argument
// `sizeArg`. The data go to GL as bytes, of which GL reads imageSize.
template <class Upload>
int compressed_upload(lua_State* L, const char* message, const char* kinds, bool entryLoaded, int sizeArg,
                      Upload upload)
{
    // The arguments are tested before entryLoaded is looked at, which keeps the order of the other
    // wrappers. The flag is passed in because the entry itself is hidden inside upload.
    check_args(L, kinds, message);
    if (!entryLoaded)
        return 0;
    // The three positions are tied together: with sizeArg 7, imageSize is argument 7, count is 8
    // and the table is 9. The last letter of kinds must therefore stand at sizeArg + 2.
    const long long imageSize = I(sizeArg), count = I(sizeArg + 1);
    // GL takes imageSize at its word and reads that many bytes, so the array must hold at least as
    // many.
    if (count < imageSize)
        glbind::raise_count_too_small(L, message, sizeArg + 1, count, imageSize);
    std::vector<GLubyte> data;
    // A negative count makes read_table_array return false, so upload is not called. The pointer
    // is valid only during upload, which is enough because GL copies the data before it returns.
    if (glbind::read_table_array(L, sizeArg + 2, count, &data))
        upload(data.data());
    return 0;
}

int lua_gl_compressedTexImage2D(lua_State* L)
{
    // imageSize is argument 7 here, after target, level, internal format, width, height and
    // border.
    return compressed_upload(L, GL_MSG("glCompressedTexImage2D"), "nnnnnnnnt", loaded(glCompressedTexImage2D), 7,
                             [L](const GLubyte* data) {
                                 // count at position 8 and the table at position 9 are not passed
                                 // on; GL takes only the size and the pointer.
                                 glCompressedTexImage2D(U(1), I(2), U(3), I(4), I(5), I(6), I(7), data);
                             });
}

int lua_gl_compressedTexSubImage2D(lua_State* L)
{
    // The two offsets replace the border, so everything from the format on moves by one and
    // imageSize is argument 8.
    return compressed_upload(L, GL_MSG("glCompressedTexSubImage2D"), "nnnnnnnnnt",
                             loaded(glCompressedTexSubImage2D), 8, [L](const GLubyte* data) {
                                 glCompressedTexSubImage2D(U(1), I(2), I(3), I(4), I(5), I(6), U(7), I(8), data);
                             });
}

// Table data towards GL -----------------------------------------------------

int lua_gl_bufferData(lua_State* L)
{
    check_args(L, "nntn", GL_MSG("glBufferData"));
    if (!loaded(glBufferData))
        return 0;
    std::vector<GLfloat> data;
    // Argument 2 counts numbers, not bytes. A negative count makes the read fail, and the buffer
    // then keeps its old contents.
    if (!glbind::read_table_array(L, 3, I(2), &data))
        return 0;
    // Each entry is stored as a 32-bit float whatever the target is, so 6 numbers make a buffer of
    // 24 bytes.
    glBufferData(U(1), static_cast<GLsizeiptr>(data.size() * sizeof(GLfloat)), data.data(), U(4));
    return 0;
}

int lua_gl_bufferSubData(lua_State* L)
{
    check_args(L, "nnnt", GL_MSG("glBufferSubData"));
    if (!loaded(glBufferSubData))
        return 0;
    std::vector<GLfloat> data;
    if (!glbind::read_table_array(L, 4, I(3), &data))
        return 0;
    // The offset also counts floats: 3 starts at byte 12. It is widened before the multiplication,
    // so on a 64-bit platform large offsets do not overflow 32 bits.
    glBufferSubData(U(1), static_cast<GLintptr>(I(2)) * static_cast<GLintptr>(sizeof(GLfloat)),
                    static_cast<GLsizeiptr>(data.size() * sizeof(GLfloat)), data.data());
    return 0;
}

// Draws with the table's indices from the program's memory. A bound element
// array buffer would make GL take the array's address as an offset into
// it, so the binding is lifted for the draw and restored after it.
template <class T>
void draw_indices(lua_State* L, GLenum mode, GLsizei count, GLenum type, GLint elementBuffer)
{
    std::vector<T> indices;
    // The table is read before the binding is touched. A failed read, or an error raised by a
    // metamethod of the table, therefore leaves the element array buffer bound as it was. Values
    // are cut to the width of T: 65537 read as GLushort becomes 1.
    if (!glbind::read_table_array(L, 5, count > 0 ? count : 0, &indices))
        return;
    // Calls GL directly and not through the cache. Since the same buffer is bound again after the
    // draw, whatever the cache knows about the binding stays true.
    if (elementBuffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, indices.data());
    if (elementBuffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
}

// With n 0 the indices come from the bound element array buffer, which must
// exist; otherwise n must cover the count of indices GL reads.
int lua_gl_drawElements(lua_State* L)
{
    const char* const message = GL_MSG("glDrawElements");
    check_args(L, "nnnnt", message);
    const GLenum mode = U(1), type = U(3);
    const GLsizei count = I(2);
    const long long n = U(4);
    // Any other type has no matching element size for the array, so the call ends here without
    // drawing and without a GL error.
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)
        return 0;
    GLint elementBuffer = 0;
    // Asked from GL itself, so the answer is right whichever way the buffer was bound. It serves
    // both as the test for n 0 and as the binding draw_indices has to restore.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (n == 0) {
        if (elementBuffer == 0)
            glbind::raise_no_buffer_bound(L, message, GL_ELEMENT_ARRAY_BUFFER);
        // With a buffer bound, the null pointer means byte offset 0, so the draw starts with the
        // first index of the buffer. The table argument is required by the kinds but is not read.
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    // n is only the script's statement of how many entries its table has. The indices read are
    // count, so n 10 with count 6 uses the first six.
    if (n < count)
        glbind::raise_count_too_small(L, message, 4, n, count);
    // T must have the size that type names, because GL steps through the array by it.
    if (type == GL_UNSIGNED_BYTE)
        draw_indices<GLubyte>(L, mode, count, type, elementBuffer);
    else if (type == GL_UNSIGNED_SHORT)
        draw_indices<GLushort>(L, mode, count, type, elementBuffer);
    else
        draw_indices<GLuint>(L, mode, count, type, elementBuffer);
    return 0;
}

// uniform{1..4}{f,i}v (location, count, n, data): GL reads count elements of
// `components` values, which n must cover.
template <class T, class Entry>
int uniform_vector(lua_State* L, const char* message, int components, Entry entry)
{
    // Argument 2 counts uniform elements while argument 3 counts single numbers; the two agree
    // only when components is 1.
    check_args(L, "nnnt", message);
    if (!loaded(entry))
        return 0;
    const GLint location = I(1);
    const GLsizei count = I(2);
    const long long n = I(3);
    // Two elements of a three-component vector need 6 values. The product is formed in long long
    // so that a large count cannot overflow. A negative count needs none and is passed on for GL
    // to reject.
    const long long needed = count > 0 ? static_cast<long long>(count) * components : 0;
    if (n < needed)
        glbind::raise_count_too_small(L, message, 3, n, needed);
    std::vector<T> data;
    // Reads needed and not n, so surplus entries are neither converted nor sent.
    if (!glbind::read_table_array(L, 4, needed, &data))
        return 0;
    // count stays in elements here, as GL multiplies by the components of the entry itself.
    entry(location, count, data.data());
    return 0;
}

#define GL_UNIFORM_VECTOR(name, entry, type, components)                                   \
    int lua_gl_##name(lua_State* L)                                                        \
    {                                                                                      \
        return uniform_vector<type>(L, GL_MSG(#entry), components, entry);                 \
    }

// The type and the number of components must match the entry's name. The compiler would not notice
// a wrong number, and GL would then read past the array or the script would have to supply too
// many values.
GL_UNIFORM_VECTOR(uniform1fv, glUniform1fv, GLfloat, 1)
GL_UNIFORM_VECTOR(uniform2fv, glUniform2fv, GLfloat, 2)
GL_UNIFORM_VECTOR(uniform3fv, glUniform3fv, GLfloat, 3)
GL_UNIFORM_VECTOR(uniform4fv, glUniform4fv, GLfloat, 4)
GL_UNIFORM_VECTOR(uniform1iv, glUniform1iv, GLint, 1)
GL_UNIFORM_VECTOR(uniform2iv, glUniform2iv, GLint, 2)
GL_UNIFORM_VECTOR(uniform3iv, glUniform3iv, GLint, 3)
GL_UNIFORM_VECTOR(uniform4iv, glUniform4iv, GLint, 4)

// uniformMatrix{2,3,4}fv (location, transpose, n, data): always one matrix.
template <class Entry>
int uniform_matrix(lua_State* L, const char* message, const char* kinds, int values, Entry entry)
{
    // kinds varies only in its second letter, which also decides below how the transpose flag is
    // read.
    check_args(L, kinds, message);
    if (!loaded(entry))
        return 0;
    const long long n = I(3);
    // n counts single numbers and values is the size of one matrix, so a 3 x 3 matrix given with n
    // 8 raises an error.
    if (n < values)
        glbind::raise_count_too_small(L, message, 3, n, values);
    std::vector<GLfloat> data;
    if (!glbind::read_table_array(L, 4, values, &data))
        return 0;
    // The flag comes either as a Lua boolean, where nil counts as false, or as a number whose low
    // 8 bits GL receives. The distinction matters because lua_toboolean is true for the number 0,
    // so a numeric flag read that way would come out wrong.
    const GLboolean transpose = kinds[1] == 'b' ? (glbind::to_boolean(L, 2) ? GL_TRUE : GL_FALSE) : B8(2);
    // The 1 is the number of matrices and matches the array, which holds exactly values floats.
    entry(I(1), 1, transpose, data.data());
    return 0;
}

int lua_gl_uniformMatrix2fv(lua_State* L)
{
    // The transpose flag is a number here, and 4 is 2 * 2 cells.
    return uniform_matrix(L, GL_MSG("glUniformMatrix2fv"), "nnnt", 4, glUniformMatrix2fv);
}

int lua_gl_uniformMatrix3fv(lua_State* L)
{
    // As for the 2 x 2 form, with 9 cells.
    return uniform_matrix(L, GL_MSG("glUniformMatrix3fv"), "nnnt", 9, glUniformMatrix3fv);
}

int lua_gl_uniformMatrix4fv(lua_State* L)
{
    // This form takes the transpose flag as a Lua boolean or nil; passing 0 or 1 as for the
    // smaller matrices fails the argument test.
    return uniform_matrix(L, GL_MSG("glUniformMatrix4fv"), "nbnt", 16, glUniformMatrix4fv);
}

// vertexAttrib{1..4}fv (index, n, data): GL reads `values` floats.
template <class Entry>
int vertex_attrib_vector(lua_State* L, const char* message, int values, Entry entry)
{
    check_args(L, "nnt", message);
    if (!loaded(entry))
        return 0;
    const long long n = I(2);
    // GL learns the size only from the entry's name and reads that many floats, so a shorter array
    // must be stopped here. With values 3, an n of 2 raises an error and an n of 5 uses the first
    // three.
    if (n < values)
        glbind::raise_count_too_small(L, message, 2, n, values);
    std::vector<GLfloat> data;
    if (!glbind::read_table_array(L, 3, values, &data))
        return 0;
    entry(static_cast<GLuint>(I(1)), data.data());
    return 0;
}

#define GL_VERTEX_ATTRIB_VECTOR(name, entry, values)                                       \
    int lua_gl_##name(lua_State* L)                                                        \
    {                                                                                      \
        return vertex_attrib_vector(L, GL_MSG(#entry), values, entry);                     \
    }

// The last number must equal the digit in the entry's name, since it sets both the check and the
// size of the array.
GL_VERTEX_ATTRIB_VECTOR(vertexAttrib1fv, glVertexAttrib1fv, 1)
GL_VERTEX_ATTRIB_VECTOR(vertexAttrib2fv, glVertexAttrib2fv, 2)
GL_VERTEX_ATTRIB_VECTOR(vertexAttrib3fv, glVertexAttrib3fv, 3)
GL_VERTEX_ATTRIB_VECTOR(vertexAttrib4fv, glVertexAttrib4fv, 4)

// The offset is a byte offset into the bound array buffer; without one GL
// would take it as an address in the program's memory.
int lua_gl_vertexAttribPointer(lua_State* L)
{
    const char* const message = GL_MSG("glVertexAttribPointer");
    check_args(L, "nnnbnn", message);
    if (!loaded(glVertexAttribPointer))
        return 0;
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // The binding is asked from GL at this moment, so scripts must bind the array buffer before
    // they set the pointer.
    if (arrayBuffer == 0)
        glbind::raise_no_buffer_bound(L, message, GL_ARRAY_BUFFER);
    const uintptr_t offset = U(6);
    // The integer is widened to pointer size and handed over in the pointer parameter, which is
    // how GL takes a buffer offset. Unlike in bufferSubData, offset and stride are in bytes: the
    // second of two floats starts at 4.
    glVertexAttribPointer(U(1), I(2), U(3), glbind::to_boolean(L, 4) ? GL_TRUE : GL_FALSE, I(5),
                          reinterpret_cast<const void*>(offset));
    return 0;
}

// One token gives both the name Lua sees and the function behind it, so a wrapper called
// lua_gl_clear must be listed as clear. A leading underscore is part of the Lua name as well.
#define GL_ENTRY(name) {#name, lua_gl_##name}

// In the module's registration order.
const luaL_Reg kGlFunctions[] = {
    GL_ENTRY(getSupportedExtensions), GL_ENTRY(activeTexture), GL_ENTRY(_attachShader),
    GL_ENTRY(_bindAttribLocation), GL_ENTRY(_bindBuffer), GL_ENTRY(_bindFramebuffer),
    GL_ENTRY(_bindRenderbuffer), GL_ENTRY(_bindTexture), GL_ENTRY(blendColor), GL_ENTRY(blendEquation),
    GL_ENTRY(blendEquationSeparate), GL_ENTRY(blendFunc), GL_ENTRY(blendFuncSeparate), GL_ENTRY(bufferData),
    GL_ENTRY(bufferSubData), GL_ENTRY(checkFramebufferStatus), GL_ENTRY(clear), GL_ENTRY(clearColor),
    GL_ENTRY(clearDepthf), GL_ENTRY(clearStencil), GL_ENTRY(colorMask), GL_ENTRY(_compileShader),
    GL_ENTRY(compressedTexImage2D), GL_ENTRY(compressedTexSubImage2D), GL_ENTRY(copyTexImage2D),
    GL_ENTRY(copyTexSubImage2D), GL_ENTRY(_createProgram), GL_ENTRY(_createShader), GL_ENTRY(cullFace),
    GL_ENTRY(_deleteBuffer), GL_ENTRY(_deleteFramebuffer), GL_ENTRY(_deleteProgram), GL_ENTRY(_deleteRenderbuffer),
    GL_ENTRY(_deleteShader), GL_ENTRY(_deleteTexture), GL_ENTRY(depthFunc), GL_ENTRY(depthMask),
    GL_ENTRY(depthRangef), GL_ENTRY(detachShader), GL_ENTRY(disable), GL_ENTRY(disableVertexAttribArray),
    GL_ENTRY(drawArrays), GL_ENTRY(drawElements), GL_ENTRY(enable), GL_ENTRY(enableVertexAttribArray),
    GL_ENTRY(finish), GL_ENTRY(flush), GL_ENTRY(framebufferRenderbuffer), GL_ENTRY(framebufferTexture2D),
    GL_ENTRY(frontFace), GL_ENTRY(_createBuffer), GL_ENTRY(_createFramebuffer), GL_ENTRY(_createRenderbuffer),
    GL_ENTRY(_createTexture), GL_ENTRY(generateMipmap), GL_ENTRY(_getActiveAttrib), GL_ENTRY(_getActiveUniform),
    GL_ENTRY(_getAttachedShaders), GL_ENTRY(_getAttribLocation), GL_ENTRY(getError), GL_ENTRY(_getProgramInfoLog),
    GL_ENTRY(_getProgramParameter), GL_ENTRY(_getShaderInfoLog), GL_ENTRY(_getShaderSource),
    GL_ENTRY(_getShaderParameter), GL_ENTRY(getTexParameter), GL_ENTRY(_getUniformLocation), GL_ENTRY(_getUniform),
    GL_ENTRY(hint), GL_ENTRY(isBuffer), GL_ENTRY(isEnabled), GL_ENTRY(isFramebuffer), GL_ENTRY(isProgram),
    GL_ENTRY(isRenderbuffer), GL_ENTRY(isShader), GL_ENTRY(isTexture), GL_ENTRY(lineWidth), GL_ENTRY(_linkProgram),
    GL_ENTRY(pixelStorei), GL_ENTRY(polygonOffset), GL_ENTRY(readPixels), GL_ENTRY(releaseShaderCompiler),
    GL_ENTRY(renderbufferStorage), GL_ENTRY(sampleCoverage), GL_ENTRY(scissor), GL_ENTRY(_shaderSource),
    GL_ENTRY(stencilFunc), GL_ENTRY(stencilFuncSeparate), GL_ENTRY(stencilMask), GL_ENTRY(stencilMaskSeparate),
    GL_ENTRY(stencilOp), GL_ENTRY(stencilOpSeparate), GL_ENTRY(_texImage2D), GL_ENTRY(texParameterf),
    GL_ENTRY(texParameteri), GL_ENTRY(_texSubImage2D), GL_ENTRY(uniform1f), GL_ENTRY(uniform1fv),
    GL_ENTRY(uniform1i), GL_ENTRY(uniform1iv), GL_ENTRY(uniform2f), GL_ENTRY(uniform2fv), GL_ENTRY(uniform2i),
    GL_ENTRY(uniform2iv), GL_ENTRY(uniform3f), GL_ENTRY(uniform3fv), GL_ENTRY(uniform3i), GL_ENTRY(uniform3iv),
    GL_ENTRY(uniform4f), GL_ENTRY(uniform4fv), GL_ENTRY(uniform4i), GL_ENTRY(uniform4iv),
    GL_ENTRY(uniformMatrix2fv), GL_ENTRY(uniformMatrix3fv), GL_ENTRY(uniformMatrix4fv), GL_ENTRY(_useProgram),
    GL_ENTRY(_validateProgram), GL_ENTRY(vertexAttrib1f), GL_ENTRY(vertexAttrib1fv), GL_ENTRY(vertexAttrib2f),
    GL_ENTRY(vertexAttrib2fv), GL_ENTRY(vertexAttrib3f), GL_ENTRY(vertexAttrib3fv), GL_ENTRY(vertexAttrib4f),
    GL_ENTRY(vertexAttrib4fv), GL_ENTRY(vertexAttribPointer), GL_ENTRY(viewport), GL_ENTRY(glEnableVertexAttribs),
    {nullptr, nullptr},
};

} // namespace

void register_gl_module_functions(lua_State* L)
{
    // The loop stops at the entry whose name is null, so a new function has to be listed before
    // that entry or it will not be registered.
    for (const luaL_Reg* entry = kGlFunctions; entry->name; ++entry)
        bindings::guarded_function(L, entry->name, entry->func);
}
