/*
 * Records the uniform values, textures and vertex attribute pointers a shader program is drawn
 * with, and sends them to GL when apply() runs. Setters by name look up the location and pass on
 * to the setter by location, which stores the value in a map without calling GL. Drawing then goes
 * in a fixed order: the program with its built-ins, the attributes, the stored uniforms. create()
 * and clone() give separate states, while the getOrCreate functions hand out one shared state per
 * program, so a value set through one holder is seen by the others.
 */
#include "renderer/GLProgramState.h"

#include <GL/glew.h>

#include <unordered_map>

#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

// The RefPtr values keep the shared states alive after the autorelease pool has let go of them,
// and each state in turn holds its program.
std::unordered_map<GLProgram*, RefPtr<GLProgramState>>& sharedStates()
{
    static std::unordered_map<GLProgram*, RefPtr<GLProgramState>> states;
    return states;
}

} // namespace

GLProgramState* GLProgramState::create(GLProgram* program)
{
    if (!program)
        return nullptr;
    auto* state = new GLProgramState();
    state->setGLProgram(program);
    // The state leaves here autoreleased: a caller who wants to keep it must retain it, as the
    // shared map does through its RefPtr.
    state->autorelease();
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program)
{
    if (!program)
        return nullptr;
    // operator[] adds an empty entry for a program seen for the first time, and the reference lets
    // it be filled in place without a second lookup.
    RefPtr<GLProgramState>& shared = sharedStates()[program];
    if (!shared)
        shared = create(program);
    return shared;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    // An unknown name gives a null program here, which the callee turns into a null state.
    return getOrCreateWithGLProgram(GLProgramCache::getInstance()->getGLProgram(glProgramName));
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName, Texture2D* texture)
{
    GLProgramState* state = getOrCreateWithGLProgramName(glProgramName);
    // The texture goes into the shared state, so it replaces the one an earlier call set for the
    // same program, for the other holders of that state too.
    if (state && texture)
        state->setUniformTexture("u_texture", texture);
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithShaders(const std::string& vertexShader, const std::string& fragShader,
                                                       const std::string& compileTimeDefines)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The defines belong in the key because the same two files can build different programs under
    // different defines: "a.vert", "a.frag" and "FOG" give "a.vert+a.frag+FOG".
    const std::string key = vertexShader + "+" + fragShader + "+" + compileTimeDefines;
    GLProgram* program = cache->getGLProgram(key);
    if (!program) {
        program = GLProgram::createWithFilenames(vertexShader, fragShader, compileTimeDefines);
        // A failed build gives null, which the cache ignores, so nothing is kept under the key and
        // the next call tries again.
        cache->addGLProgram(program, key);
    }
    return getOrCreateWithGLProgram(program);
}

// The value maps are copied, so later changes to either state do not show in the other, while the
// program and the textures are shared by reference. The unit counter goes along so that a sampler
// first set on the copy gets a unit that none of the copied samplers has. The copy is not entered
// in the shared map.
GLProgramState* GLProgramState::clone() const
{
    auto* copy = new GLProgramState();
    copy->_program = _program;
    copy->_uniforms = _uniforms;
    copy->_attributes = _attributes;
    copy->_autoBindings = _autoBindings;
    // No node holds the copy: it is bound to none.
    copy->_nextTextureUnit = _nextTextureUnit;
    copy->autorelease();
    return copy;
}

// Locations and attribute indices belong to one program, so what was recorded for the old one is
// dropped and texture units are counted from 0 again. Auto-bindings are kept by uniform name and
// stay. After a null program the state holds no values and the apply functions do nothing.
void GLProgramState::setGLProgram(GLProgram* program)
{
    _program = program;
    _uniforms.clear();
    _attributes.clear();
    _nextTextureUnit = 0;
    if (!program)
        return;
    // The new records start disabled: no pointer is sent for an attribute until
    // setVertexAttribPointer() has given it one.
    for (const auto& entry : program->getVertexAttribs()) {
        AttribValue value;
        value.index = entry.second.index;
        value.size = entry.second.size;
        value.type = entry.second.type;
        _attributes[entry.first] = value;
    }
}

uint32_t GLProgramState::getVertexAttribsFlags() const
{
    // Attributes enabled at indices 0 and 2 give 1 + 4 = 5. The test against 32 keeps the shift
    // inside the mask, since a shift by 32 or more is undefined.
    uint32_t flags = 0;
    for (const auto& entry : _attributes)
        if (entry.second.enabled && entry.second.index < 32)
            flags |= 1u << entry.second.index;
    return flags;
}

void GLProgramState::apply(const Mat4& modelView)
{
    // This comes first because GL writes uniforms to the program in use.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    if (_program)
        _program->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    if (!_program || !_program->getProgram())
        return;
    // The arrays are switched before the buffer test, so the enabled set follows this state even
    // when no pointers are sent. With false the arrays stay as the caller left them.
    if (applyAttribFlags)
        GL::enableVertexAttribs(getVertexAttribsFlags());
    // Offsets point into a bound buffer only.
    if (GL::getBoundBuffer(GL_ARRAY_BUFFER) == 0)
        return;
    // GL ties a pointer to the array buffer bound at the moment of the call, so the vertex buffer
    // must be bound before the state is applied.
    for (const auto& entry : _attributes) {
        const AttribValue& a = entry.second;
        if (a.enabled)
            glVertexAttribPointer(a.index, a.size, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.stride,
                                  reinterpret_cast<const void*>(a.offset));
    }
}

void GLProgramState::applyUniforms()
{
    if (!_program || !_program->getProgram())
        return;
    GLProgram* p = _program;
    for (const auto& entry : _uniforms) {
        const int location = entry.first;
        const UniformValue& v = entry.second;
        const float* f = v.floats.data();
        const unsigned int n = static_cast<unsigned int>(v.count);
        switch (v.kind) {
        case Kind::INT: p->setUniformLocationWith1i(location, v.integer); break;
        case Kind::FLOAT: p->setUniformLocationWith1fv(location, f, n); break;
        case Kind::VEC2: p->setUniformLocationWith2fv(location, f, n); break;
        case Kind::VEC3: p->setUniformLocationWith3fv(location, f, n); break;
        case Kind::VEC4: p->setUniformLocationWith4fv(location, f, n); break;
        case Kind::MAT4: p->setUniformLocationWithMatrix4fv(location, f, n); break;
        case Kind::TEXTURE:
            // The sampler is given the unit number, not the texture name. Unit 0 is made active
            // again so that later code binding on the active unit does not replace a texture on a
            // higher one.
            GL::bindTexture2DN(v.unit, v.texture ? v.texture->getName() : 0);
            GL::activeTexture(GL_TEXTURE0);
            p->setUniformLocationWith1i(location, v.unit);
            break;
        }
    }
}

int GLProgramState::locationOf(const std::string& name) const
{
    if (!_program)
        return -1;
    Uniform* uniform = _program->getUniform(name);
    // The setters refuse a location below 0, so -1 makes a set by an unknown name do nothing.
    return uniform ? uniform->location : -1;
}

// `count` is the number of uniform elements and `n` the number of floats: two Vec3 values come as
// count 2 and n 6. The floats are copied, so the caller's array may go away afterwards. Refused
// input leaves the earlier value in place.
void GLProgramState::setFloats(int location, Kind kind, int count, const float* values, size_t n)
{
    if (location < 0 || !values || count < 1)
        return;
    UniformValue& v = _uniforms[location];
    v.kind = kind;
    v.count = count;
    v.floats.assign(values, values + n);
    // Releases the texture if the location held a sampler before.
    v.texture = nullptr;
}

void GLProgramState::setUniformInt(int location, int value)
{
    if (location < 0)
        return;
    UniformValue& v = _uniforms[location];
    v.kind = Kind::INT;
    v.integer = value;
}

void GLProgramState::setUniformFloat(int location, float value) { setFloats(location, Kind::FLOAT, 1, &value, 1); }
// A single vector is passed as an array of one, so the flattening is written once per type.
void GLProgramState::setUniformVec2(int location, const Vec2& value) { setUniformVec2v(location, 1, &value); }
void GLProgramState::setUniformVec3(int location, const Vec3& value) { setUniformVec3v(location, 1, &value); }
void GLProgramState::setUniformVec4(int location, const Vec4& value) { setUniformVec4v(location, 1, &value); }
void GLProgramState::setUniformMat4(int location, const Mat4& value) { setFloats(location, Kind::MAT4, 1, value.m, 16); }

void GLProgramState::setUniformFloatv(int location, long size, const float* values)
{
    // A negative size becomes 0 floats instead of a huge unsigned number, and setFloats() then
    // refuses the count.
    setFloats(location, Kind::FLOAT, static_cast<int>(size), values, static_cast<size_t>(size > 0 ? size : 0));
}

void GLProgramState::setUniformVec2v(int location, long size, const Vec2* values)
{
    // Lays the vectors out as plain floats: {1, 2} and {3, 4} become 1, 2, 3, 4 with count 2. A
    // null array skips the loop and is passed on as null, which setFloats() refuses.
    std::vector<float> flat;
    for (long i = 0; values && i < size; ++i)
        flat.insert(flat.end(), {values[i].x, values[i].y});
    setFloats(location, Kind::VEC2, static_cast<int>(size), values ? flat.data() : nullptr, flat.size());
}

void GLProgramState::setUniformVec3v(int location, long size, const Vec3* values)
{
    std::vector<float> flat;
    for (long i = 0; values && i < size; ++i)
        flat.insert(flat.end(), {values[i].x, values[i].y, values[i].z});
    setFloats(location, Kind::VEC3, static_cast<int>(size), values ? flat.data() : nullptr, flat.size());
}

void GLProgramState::setUniformVec4v(int location, long size, const Vec4* values)
{
    std::vector<float> flat;
    for (long i = 0; values && i < size; ++i)
        flat.insert(flat.end(), {values[i].x, values[i].y, values[i].z, values[i].w});
    setFloats(location, Kind::VEC4, static_cast<int>(size), values ? flat.data() : nullptr, flat.size());
}

void GLProgramState::setUniformTexture(int location, Texture2D* texture)
{
    if (location < 0)
        return;
    auto it = _uniforms.find(location);
    // A sampler set again keeps its unit: if two samplers took units 0 and 1, a new texture for
    // the first stays on 0. The lookup must come before operator[], which would create the entry.
    // A location last set to another kind counts as new.
    const bool hadUnit = it != _uniforms.end() && it->second.kind == Kind::TEXTURE;
    UniformValue& v = _uniforms[location];
    if (!hadUnit)
        v.unit = _nextTextureUnit++;
    v.kind = Kind::TEXTURE;
    v.texture = texture;
}

// The versions by name search the program at each call; code that sets a value often can keep the
// location and use the other version.
void GLProgramState::setUniformInt(const std::string& name, int value) { setUniformInt(locationOf(name), value); }
void GLProgramState::setUniformFloat(const std::string& name, float value) { setUniformFloat(locationOf(name), value); }
void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value) { setUniformVec2(locationOf(name), value); }
void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value) { setUniformVec3(locationOf(name), value); }
void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) { setUniformVec4(locationOf(name), value); }
void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value) { setUniformMat4(locationOf(name), value); }
void GLProgramState::setUniformFloatv(const std::string& name, long size, const float* values)
{
    setUniformFloatv(locationOf(name), size, values);
}
void GLProgramState::setUniformVec2v(const std::string& name, long size, const Vec2* values)
{
    setUniformVec2v(locationOf(name), size, values);
}
void GLProgramState::setUniformVec3v(const std::string& name, long size, const Vec3* values)
{
    setUniformVec3v(locationOf(name), size, values);
}
void GLProgramState::setUniformVec4v(const std::string& name, long size, const Vec4* values)
{
    setUniformVec4v(locationOf(name), size, values);
}
void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture)
{
    setUniformTexture(locationOf(name), texture);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, int size, unsigned int type, bool normalized,
                                            int stride, intptr_t offset)
{
    // Only attributes the program reported have a record. Refused arguments leave an earlier
    // pointer and its enabled flag untouched.
    auto it = _attributes.find(name);
    if (it == _attributes.end() || size < 1 || size > 4 || stride < 0 || offset < 0)
        return;
    AttribValue& a = it->second;
    a.size = size;
    a.type = type;
    a.normalized = normalized;
    a.stride = stride;
    a.offset = offset;
    a.enabled = true;
}

} // namespace cc
