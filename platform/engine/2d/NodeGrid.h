// The grid node: children drawn through a grid that grid actions deform. It
// holds the grid, the grid rectangle and the target node the grid is drawn
// for; headless, no grid is rendered.
#pragma once

#include "2d/Grid.h"
#include "2d/Node.h"
#include "base/RefPtr.h"

namespace cc {

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    static NodeGrid* create(const Rect& rect);

    GridBase* getGrid() const { return _nodeGrid; }
    void setGrid(GridBase* grid) { _nodeGrid = grid; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& gridRect) { _gridRect = gridRect; }
    Node* getTarget() const { return _gridTarget; }
    void setTarget(Node* target) { _gridTarget = target; }

protected:
    RefPtr<GridBase> _nodeGrid;
    RefPtr<Node> _gridTarget;
    Rect _gridRect;
};

} // namespace cc
