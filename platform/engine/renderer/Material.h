// Materials, their techniques and passes. Real: a material read from a
// material file (a `material` namespace of property text with `technique`
// namespaces holding `pass` namespaces; a pass's `shader` namespace builds
// its program from `vertexShader`, `fragmentShader` and `defines`, its other
// values set uniforms, its `sampler` namespaces bind textures; `renderState`
// namespaces fill the state blocks), the current technique, names, clones,
// a pass's program state, vertex attribute binding and hash. Binding a pass
// applies its program state; the state block sets no GL state.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "base/RefPtr.h"
#include "base/Vector.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderState.h"
#include "renderer/VertexAttribBinding.h"

namespace cc {

class Mat4;
class Material;
class Properties;
class Technique;

class Pass : public RenderState {
public:
    // A pass of the technique (not added to it).
    static Pass* create(Technique* parent);
    // Null for a null program state.
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* state);

    void setName(const std::string& name) { _name = name; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* state) { _glProgramState = state; }
    // Applies the program state with the model-view matrix, the state block
    // and, with bindAttributes, the vertex attribute binding.
    void bind(const Mat4& modelView);
    void bind(const Mat4& modelView, bool bindAttributes);
    void unbind();
    // A copy with a copy of the program state, the same texture, states and
    // parent.
    Pass* clone() const;
    // Equal for passes that draw the same way: program, texture and states.
    uint32_t getHash() const;
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding) { _vertexAttribBinding = binding; }

private:
    RefPtr<GLProgramState> _glProgramState;
    RefPtr<VertexAttribBinding> _vertexAttribBinding;
};

class Technique : public RenderState {
public:
    static Technique* create(Material* parent);
    // With one pass of the program state (none for a null state).
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);
    ~Technique() override;

    void setName(const std::string& name) { _name = name; }
    // Null for an index outside the passes.
    Pass* getPassByIndex(ssize_t index) const;
    ssize_t getPassCount() const { return _passes.size(); }
    const Vector<Pass*>& getPasses() const { return _passes; }
    // A null pass is ignored; the pass's parent becomes this technique.
    void addPass(Pass* pass);
    // A copy with the same name and copies of the passes, without a parent.
    Technique* clone() const;

protected:
    bool listsChild(const RenderState* child) const override;

private:
    Vector<Pass*> _passes;
};

class Material : public RenderState {
public:
    // Null when the file does not read or its material does not build.
    static Material* createWithFilename(const std::string& path);
    // One technique with one pass of the state; null for a null state.
    static Material* createWithGLStateProgram(GLProgramState* state);
    // From a `material` namespace (or the first one inside the given tree);
    // null when there is none or a pass's shader does not build.
    static Material* createWithProperties(Properties* properties);
    ~Material() override;

    void setName(const std::string& name) { _name = name; }
    Technique* getTechniqueByName(const std::string& name) const;
    Technique* getTechniqueByIndex(ssize_t index) const;
    // The current technique: the first added until setTechnique picks one.
    Technique* getTechnique() const { return _currentTechnique; }
    const Vector<Technique*>& getTechniques() const { return _techniques; }
    ssize_t getTechniqueCount() const { return _techniques.size(); }
    // A null technique is ignored; its parent becomes this material.
    void addTechnique(Technique* technique);
    // An unknown name keeps the current technique.
    void setTechnique(const std::string& techniqueName);
    Material* clone() const;

protected:
    bool listsChild(const RenderState* child) const override;

private:
    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
};

} // namespace cc
