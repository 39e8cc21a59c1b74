// The vertex attribute binding of a pass: binding it applies the attribute
// pointers of its program state.
#pragma once

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "renderer/GLProgramState.h"

namespace cc {

class VertexAttribBinding : public Ref {
public:
    // Null for a null program state.
    static VertexAttribBinding* create(GLProgramState* state)
    {
        if (!state)
            return nullptr;
        auto* binding = new VertexAttribBinding();
        binding->_state = state;
        binding->autorelease();
        return binding;
    }

    GLProgramState* getGLProgramState() const { return _state; }
    void bind()
    {
        _state->applyAttributes(true);
        _bound = true;
    }
    void unbind() { _bound = false; }
    bool isBound() const { return _bound; }

private:
    RefPtr<GLProgramState> _state;
    bool _bound = false;
};

} // namespace cc
