/*
 * Builds materials from a parsed property tree and implements the pass and material side of the
 * material, technique, pass hierarchy. Reading descends one level per helper: the material
 * namespace, its techniques, their passes, then each pass's shader with its uniforms and samplers,
 * while render state namespaces fill the block of the level they sit in. A failure to build a
 * shader travels back up as false and makes the whole material null. The helpers share the tree's
 * read cursor, so each one rewinds its namespace before and after walking it. New objects are
 * autoreleased, so callers must retain what they keep.
 */
#include "renderer/Material.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/MainLoop.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/Properties.h"
#include "renderer/GLProgramState.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexAttribBinding.h"

namespace cc {

// Passes.

Pass* Pass::create(Technique* parent)
{
    // Setting the parent does not put the pass in the technique's list; addPass does that. The
    // caller has to add or retain the pass before the autorelease pool drains, or it is freed.
    auto* pass = new Pass();
    pass->setParent(parent);
    pass->autorelease();
    return pass;
}

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* state)
{
    if (!state)
        return nullptr;
    Pass* pass = create(parent);
    pass->_glProgramState = state;
    return pass;
}

void Pass::bind(const Mat4& modelView) { bind(modelView, true); }

// The program state is applied first, then the render state, then the vertex attributes. Passing
// false for bindAttributes suits a caller that sets up its own vertex arrays.
void Pass::bind(const Mat4& modelView, bool bindAttributes)
{
    if (_glProgramState)
        _glProgramState->apply(modelView);
    RenderState::bind(this);
    if (bindAttributes && _vertexAttribBinding)
        _vertexAttribBinding->bind();
}

void Pass::unbind()
{
    if (_vertexAttribBinding)
        _vertexAttribBinding->unbind();
}

// The program state is cloned so that uniforms set on the copy leave this pass alone, while the
// vertex attribute binding is shared by both. The copy names the same parent but is not added to
// its pass list.
Pass* Pass::clone() const
{
    auto* copy = new Pass();
    copy->copyStateFrom(*this);
    copy->setParent(_parent);
    if (_glProgramState)
        copy->_glProgramState = _glProgramState->clone();
    copy->_vertexAttribBinding = _vertexAttribBinding;
    copy->autorelease();
    return copy;
}

uint32_t Pass::getHash() const
{
    // FNV-1a over what decides how the pass draws.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(data)[i];
            hash *= 16777619u;
        }
    };
    // A missing program or texture is mixed in as 0, so passes lacking one still hash alike.
    // Uniform values are not part of the hash: two passes that differ just in a uniform get the
    // same result.
    const GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    const unsigned int programName = program ? program->getProgram() : 0;
    const unsigned int textureName = _texture ? _texture->getName() : 0;
    mix(&programName, sizeof programName);
    mix(&textureName, sizeof textureName);
    if (_state)
        for (const auto& state : _state->getStates()) {
            // The extra byte takes in the terminating zero, which keeps neighbouring strings
            // apart. Without it the pairs "ab", "c" and "a", "bc" would both feed the bytes abc
            // and hash the same.
            mix(state.first.data(), state.first.size() + 1);
            mix(state.second.data(), state.second.size() + 1);
        }
    return hash;
}

// Materials.

namespace {

// The material namespace of a tree: the tree itself, else its first child
// namespace named "material".
Properties* materialSpace(Properties* properties)
{
    if (!properties)
        return nullptr;
    if (std::strcmp(properties->getNamespace(), "material") == 0)
        return properties;
    // Only direct children are searched, and the first match wins. The result points into the
    // caller's tree and lives no longer than it.
    properties->rewind();
    Properties* found = nullptr;
    while (Properties* child = properties->getNextNamespace())
        if (std::strcmp(child->getNamespace(), "material") == 0) {
            found = child;
            break;
        }
    properties->rewind();
    return found;
}

void readStates(RenderState::StateBlock* block, Properties* space)
{
    space->rewind();
    while (const char* name = space->getNextProperty())
        block->setState(name, space->getString());
    space->rewind();
}

// Uniform values of a shader namespace by their written form; texts name
// auto bindings.
void readUniforms(GLProgramState* state, Properties* shader)
{
    // The getters called with a null name read the property the cursor stands on, so the value has
    // to be taken before the next getNextProperty call.
    shader->rewind();
    while (const char* name = shader->getNextProperty()) {
        const std::string uniform = name;
        // These three keys are the program's sources and defines, which readShader has already
        // used; they must not be set as uniforms.
        if (uniform == "vertexShader" || uniform == "fragmentShader" || uniform == "defines")
            continue;
        switch (shader->getType()) {
        case Properties::NUMBER:
            state->setUniformFloat(uniform, shader->getFloat());
            break;
        case Properties::VECTOR2: {
            Vec2 v;
            shader->getVec2(nullptr, &v);
            state->setUniformVec2(uniform, v);
            break;
        }
        case Properties::VECTOR3: {
            Vec3 v;
            shader->getVec3(nullptr, &v);
            state->setUniformVec3(uniform, v);
            break;
        }
        case Properties::VECTOR4: {
            Vec4 v;
            shader->getVec4(nullptr, &v);
            state->setUniformVec4(uniform, v);
            break;
        }
        case Properties::MATRIX: {
            Mat4 m;
            shader->getMat4(nullptr, &m);
            state->setUniformMat4(uniform, m);
            break;
        }
        default:
            state->setParameterAutoBinding(uniform, shader->getString());
            break;
        }
    }
    shader->rewind();
}

// Each `sampler <uniform>` namespace binds the texture at its `path`; one
// whose texture does not load binds nothing.
void readSamplers(GLProgramState* state, Properties* shader)
{
    shader->rewind();
    while (Properties* sampler = shader->getNextNamespace()) {
        // A sampler's id is the uniform name, so one without an id has nothing to bind to and is
        // skipped.
        if (std::strcmp(sampler->getNamespace(), "sampler") != 0 || !*sampler->getId())
            continue;
        const char* path = sampler->getString("path");
        // Without a main loop there is no texture cache. The samplers then bind nothing, but the
        // pass still builds.
        const MainLoop* loop = MainLoop::get();
        TextureCache* cache = loop ? loop->getTextureCache() : nullptr;
        Texture2D* texture = path && cache ? cache->addImage(path) : nullptr;
        if (texture)
            state->setUniformTexture(sampler->getId(), texture);
    }
    shader->rewind();
}

// The pass's program from its shader namespace; false when it does not build.
bool readShader(Pass* pass, Properties* shader)
{
    const char* vertex = shader->getString("vertexShader");
    const char* fragment = shader->getString("fragmentShader");
    if (!vertex || !fragment)
        return false;
    // The state from getOrCreateWithShaders can be shared by users of the same shaders. A separate
    // state is created on its program, so this pass's uniforms and textures do not spill into
    // others.
    GLProgramState* shared = GLProgramState::getOrCreateWithShaders(vertex, fragment, shader->getString("defines", ""));
    GLProgramState* state = shared ? GLProgramState::create(shared->getGLProgram()) : nullptr;
    if (!state)
        return false;
    readUniforms(state, shader);
    readSamplers(state, shader);
    pass->setGLProgramState(state);
    return true;
}

bool readPass(Technique* technique, Properties* space)
{
    Pass* pass = Pass::create(technique);
    pass->setName(space->getId());
    space->rewind();
    bool built = true;
    while (Properties* child = space->getNextNamespace()) {
        const std::string kind = child->getNamespace();
        // readShader stands before && so that it runs even after an earlier failure; the reverse
        // order would skip it. If a pass has several shader namespaces, the last one that builds
        // supplies its program state.
        if (kind == "shader")
            built = readShader(pass, child) && built;
        else if (kind == "renderState")
            readStates(pass->getStateBlock(), child);
    }
    space->rewind();
    // A pass with no shader namespace counts as built and is added without a program state. One
    // that failed is not added and goes with the autorelease pool.
    if (built)
        technique->addPass(pass);
    return built;
}

bool readTechnique(Material* material, Properties* space)
{
    Technique* technique = Technique::create(material);
    technique->setName(space->getId());
    space->rewind();
    bool built = true;
    while (Properties* child = space->getNextNamespace()) {
        const std::string kind = child->getNamespace();
        if (kind == "pass")
            built = readPass(technique, child) && built;
        else if (kind == "renderState")
            readStates(technique->getStateBlock(), child);
    }
    space->rewind();
    // One failed pass drops the whole technique, though the passes after it are still read.
    if (built)
        material->addTechnique(technique);
    return built;
}

} // namespace

Material* Material::createWithFilename(const std::string& path)
{
    // The tree belongs to this function and is freed on return, so the finished material must not
    // keep pointers into it. An unreadable file gives a null tree, for which createWithProperties
    // returns null.
    std::unique_ptr<Properties> properties(Properties::createNonRefCounted(path));
    const ImageNamedBy namedBy(path);
    return createWithProperties(properties.get());
}

Material* Material::createWithGLStateProgram(GLProgramState* state)
{
    if (!state)
        return nullptr;
    auto* material = new Material();
    material->autorelease();
    material->addTechnique(Technique::createWithGLProgramState(material, state));
    return material;
}

Material* Material::createWithProperties(Properties* properties)
{
    Properties* space = materialSpace(properties);
    if (!space)
        return nullptr;
    auto* material = new Material();
    material->autorelease();
    material->_name = space->getId();
    space->rewind();
    bool built = true;
    while (Properties* child = space->getNextNamespace()) {
        const std::string kind = child->getNamespace();
        if (kind == "technique")
            built = readTechnique(material, child) && built;
        else if (kind == "renderState")
            readStates(material->getStateBlock(), child);
    }
    space->rewind();
    // One failing technique rejects the material even when others built: with two techniques and
    // one bad shader the result is null. The partly filled object is autoreleased.
    return built ? material : nullptr;
}

Material::~Material() { forgetChildren(_techniques); }

bool Material::listsChild(const RenderState* child) const
{
    // From the back: a technique being added was appended last.
    return std::find(_techniques.rbegin(), _techniques.rend(), child) != _techniques.rend();
}

Technique* Material::getTechniqueByName(const std::string& name) const
{
    // With duplicate names the technique added first is found.
    for (Technique* technique : _techniques)
        if (technique->getName() == name)
            return technique;
    return nullptr;
}

Technique* Material::getTechniqueByIndex(ssize_t index) const { return _techniques.at(index); }

void Material::addTechnique(Technique* technique)
{
    if (!technique)
        return;
    // The list entry has to exist before setParent, because listsChild is what tells whether this
    // material already holds the technique.
    _techniques.pushBack(technique);
    technique->setParent(this); // listed: no longer retained
    // _currentTechnique is a plain pointer that relies on _techniques to keep its target alive.
    if (!_currentTechnique)
        _currentTechnique = technique;
}

void Material::setTechnique(const std::string& techniqueName)
{
    if (Technique* technique = getTechniqueByName(techniqueName))
        _currentTechnique = technique;
}

Material* Material::clone() const
{
    auto* copy = new Material();
    copy->copyStateFrom(*this);
    for (ssize_t i = 0; i < _techniques.size(); ++i) {
        Technique* technique = _techniques.at(i)->clone();
        copy->addTechnique(technique);
        // The current technique is carried over by position. If the second of three is current,
        // addTechnique first makes clone 0 current, this line then replaces it with clone 1, and
        // the third leaves it there.
        if (_techniques.at(i) == _currentTechnique)
            copy->_currentTechnique = technique;
    }
    copy->autorelease();
    return copy;
}

} // namespace cc
