// Stand-in types of the engine: Grid actions: the bases of the effects that
// run on the grid of a grid node, and the instant actions that stop or reuse a
// grid. Each class exists with its engine base so that registrations, type
// maps and bindings can name it; members are added as their bindings are
// built.
#pragma once

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"

namespace cc {

class GridAction : public ActionInterval {};
class Grid3DAction : public GridAction {};
class TiledGrid3DAction : public GridAction {};
class StopGrid : public ActionInstant {};
class ReuseGrid : public ActionInstant {};

} // namespace cc
