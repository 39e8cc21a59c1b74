// A render command that runs a function: the way nodes and services draw
// with GL directly.
#pragma once

#include <functional>

#include "math/Math.h"
#include "renderer/RenderCommand.h"

namespace cc {

class CustomCommand : public RenderCommand {
public:
    CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}

    void init(float globalZOrder) { RenderCommand::init(globalZOrder); }
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    const Mat4& getModelView() const { return _modelView; }

    // An empty function does nothing.
    void execute(Renderer& renderer) override;

    std::function<void()> func;

private:
    Mat4 _modelView;
};

} // namespace cc
