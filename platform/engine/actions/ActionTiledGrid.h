// Stand-in types of the engine: Grid effects on a tiled grid.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built. The
// tile fades, turn-off tiles and splits can be made with a duration and a
// grid size (the transitions make them); their effect is not drawn yet.
#pragma once

#include "actions/ActionGrid.h"

namespace cc {

class ShakyTiles3D : public TiledGrid3DAction {};
class ShatteredTiles3D : public TiledGrid3DAction {};
class ShuffleTiles : public TiledGrid3DAction {};
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(FadeOutTRTiles)
};
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    CC_GRID_ACTION_MAKERS(FadeOutBLTiles)
};
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    CC_GRID_ACTION_MAKERS(FadeOutUpTiles)
};
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    CC_GRID_ACTION_MAKERS(FadeOutDownTiles)
};
class TurnOffTiles : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(TurnOffTiles)
};
class WavesTiles3D : public TiledGrid3DAction {};
class JumpTiles3D : public TiledGrid3DAction {};
class SplitRows : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(SplitRows)
};
class SplitCols : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(SplitCols)
};

} // namespace cc
