// Stand-in types of the engine: The tile map atlas: a tile map read from an image.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/AtlasNode.h"

namespace cc {

class TileMapAtlas : public AtlasNode {};

} // namespace cc
