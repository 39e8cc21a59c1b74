// Stand-in types of the engine: The atlas label: text drawn from a character map.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/AtlasNode.h"

namespace cc {

class LabelAtlas : public AtlasNode {};

} // namespace cc
