// Stand-in types of the engine: The sprite: a node that draws a texture or a frame of one.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class Sprite : public Node {};

} // namespace cc
