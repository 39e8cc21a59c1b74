// Stand-in types of the engine: The page-turn grid effect.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionGrid.h"

namespace cc {

class PageTurn3D : public Grid3DAction {
public:
    CC_GRID_ACTION_MAKERS(PageTurn3D)
};

} // namespace cc
