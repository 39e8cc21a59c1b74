// The grid node: children drawn through a grid that grid actions deform. It
// holds the grid, the grid rectangle and the target node the grid is drawn
// for. While its grid is active, the node and its children are rendered into
// a texture of the window's size, which is drawn over the grid's cells.
// visitThroughGrid draws another node (a transition's scene) through the
// grid the same way, without making it a child.
#pragma once

#include <functional>

#include "2d/Grid.h"
#include "2d/Node.h"
#include "base/RefPtr.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class RenderTexture;

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    static NodeGrid* create(const Rect& rect);

    GridBase* getGrid() const { return _nodeGrid; }
    void setGrid(GridBase* grid) { _nodeGrid = grid; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& gridRect) { _gridRect = gridRect; }
    Node* getTarget() const { return _gridTarget; }
    // The grid holds its target and draws it after its children, in its own
    // space (through the grid while that is active); a target that holds
    // the grid is refused.
    void setTarget(Node* target);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Visits content through this node's grid while the grid is active,
    // else as it is.
    void visitThroughGrid(Node* content, Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);

protected:
    // Runs draw into the window-sized texture and queues the texture over
    // the active grid's cells; without an active grid (or a texture) runs
    // draw as it is.
    void drawThroughGrid(Renderer* renderer, const std::function<void()>& draw);

    RefPtr<RenderTexture> _capture;
    TrianglesCommand _gridCommand;
    RefPtr<GridBase> _nodeGrid;
    RefPtr<Node> _gridTarget;
    Rect _gridRect;
};

} // namespace cc
