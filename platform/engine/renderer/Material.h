// Materials, their techniques and passes. Real (Technique): its name, its
// material as parent and its ordered passes. Material and Pass are shells
// whose members are added as their bindings are built.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/Vector.h"
#include "renderer/RenderState.h"

namespace cc {

class GLProgramState;
class Material;

class Pass : public RenderState {};

class Technique : public RenderState {
public:
    static Technique* create(Material* parent);
    // With one pass of the program state (the state itself is not kept).
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    void setName(const std::string& name) { _name = name; }
    // Null for an index outside the passes.
    Pass* getPassByIndex(ssize_t index) const;
    ssize_t getPassCount() const { return _passes.size(); }
    const Vector<Pass*>& getPasses() const { return _passes; }
    // A null pass is ignored; the pass's parent becomes this technique.
    void addPass(Pass* pass);
    // A copy with the same name and passes, without a parent.
    Technique* clone() const;

private:
    Vector<Pass*> _passes;
};

class Material : public RenderState {};

} // namespace cc
