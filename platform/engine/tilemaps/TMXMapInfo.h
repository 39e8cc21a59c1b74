// Stand-in types of the engine: The records a TMX file is read into: map, layer and tile set.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class TMXTilesetInfo : public Ref {};
class TMXLayerInfo : public Ref {};
class TMXMapInfo : public Ref {};

} // namespace cc
