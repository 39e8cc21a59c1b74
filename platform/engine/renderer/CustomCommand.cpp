/*
 * Stores the model-view matrix beside the base command's order; execute calls func if set.
 */
#include "renderer/CustomCommand.h"

namespace cc {

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t /*flags*/)
{
    RenderCommand::init(globalZOrder);
    _modelView = modelViewTransform;
}

void CustomCommand::execute(Renderer& /*renderer*/)
{
    if (func)
        func();
}

} // namespace cc
