// Stand-in types of the engine: TMX tile maps and their data records.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"
#include "classes/Sprites.h"

namespace cc {

class TMXTilesetInfo : public Ref {};
class TMXTiledMap : public Node {};
class TMXLayer : public SpriteBatchNode {};
class TMXObjectGroup : public Ref {};
class TMXLayerInfo : public Ref {};
class TMXMapInfo : public Ref {};

} // namespace cc
