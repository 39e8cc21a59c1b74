// The page-turn grid effect: the grid curls up from its bottom right corner
// like a page turned over a cone whose tip drops as time goes on; the curled
// part is raised at least half a unit so that it stays above what lies under
// it. Its grid is blitted with the depth test.
#pragma once

#include "actions/ActionGrid.h"

namespace cc {

class PageTurn3D : public Grid3DAction {
public:
    CC_GRID_ACTION_MAKERS(PageTurn3D)
    GridBase* getGrid() override;
    void update(float time) override;
};

} // namespace cc
