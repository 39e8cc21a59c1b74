// Stand-in types of the engine: The render texture: a node that draws into a texture.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class RenderTexture : public Node {};

} // namespace cc
