// Base of the commands that nodes queue on the renderer while the tree is
// visited: a kind and the global z order that sorts them.
#pragma once

#include <cstdint>

namespace cc {

class RenderCommand {
public:
    enum class Type { UNKNOWN_COMMAND, CUSTOM_COMMAND, TRIANGLES_COMMAND };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    // Runs the command in the current GL context.
    virtual void execute() = 0;

protected:
    explicit RenderCommand(Type type) : _type(type) {}
    void init(float globalZOrder) { _globalOrder = globalZOrder; }

    Type _type;
    float _globalOrder = 0.0f;
};

} // namespace cc
