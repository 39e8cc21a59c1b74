// Stand-in types of the engine: A layer of a TMX tile map.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/SpriteBatchNode.h"

namespace cc {

class TMXLayer : public SpriteBatchNode {};

} // namespace cc
