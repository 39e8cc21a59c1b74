// Stand-in types of the engine: Grids behind the grid effects.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class GridBase : public Ref {};
class Grid3D : public GridBase {};
class TiledGrid3D : public GridBase {};

} // namespace cc
