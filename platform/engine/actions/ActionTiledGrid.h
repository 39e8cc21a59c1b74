// Stand-in types of the engine: Grid effects on a tiled grid.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionGrid.h"

namespace cc {

class ShakyTiles3D : public TiledGrid3DAction {};
class ShatteredTiles3D : public TiledGrid3DAction {};
class ShuffleTiles : public TiledGrid3DAction {};
class FadeOutTRTiles : public TiledGrid3DAction {};
class FadeOutBLTiles : public FadeOutTRTiles {};
class FadeOutUpTiles : public FadeOutTRTiles {};
class FadeOutDownTiles : public FadeOutUpTiles {};
class TurnOffTiles : public TiledGrid3DAction {};
class WavesTiles3D : public TiledGrid3DAction {};
class JumpTiles3D : public TiledGrid3DAction {};
class SplitRows : public TiledGrid3DAction {};
class SplitCols : public TiledGrid3DAction {};

} // namespace cc
