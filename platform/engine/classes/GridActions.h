// Stand-in types of the engine: Grid actions: effects that run on the grid of a grid node.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "classes/Actions.h"

namespace cc {

class GridAction : public ActionInterval {};
class TiledGrid3DAction : public GridAction {};
class FadeOutTRTiles : public TiledGrid3DAction {};
class FadeOutUpTiles : public FadeOutTRTiles {};
class FadeOutDownTiles : public FadeOutUpTiles {};
class Grid3DAction : public GridAction {};
class ShakyTiles3D : public TiledGrid3DAction {};
class FlipX3D : public Grid3DAction {};
class FlipY3D : public FlipX3D {};
class Waves3D : public Grid3DAction {};
class Twirl : public Grid3DAction {};
class FadeOutBLTiles : public FadeOutTRTiles {};
class TurnOffTiles : public TiledGrid3DAction {};
class Liquid : public Grid3DAction {};
class Ripple3D : public Grid3DAction {};
class Lens3D : public Grid3DAction {};
class PageTurn3D : public Grid3DAction {};
class SplitRows : public TiledGrid3DAction {};
class ShuffleTiles : public TiledGrid3DAction {};
class Waves : public Grid3DAction {};
class JumpTiles3D : public TiledGrid3DAction {};
class SplitCols : public TiledGrid3DAction {};
class Shaky3D : public Grid3DAction {};
class WavesTiles3D : public TiledGrid3DAction {};
class ShatteredTiles3D : public TiledGrid3DAction {};

} // namespace cc
