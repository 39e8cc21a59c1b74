// Stand-in types of the engine: The atlas node: a node drawn from a grid of tiles of one texture.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class AtlasNode : public Node {};

} // namespace cc
