// Grid actions: the bases of the effects that run on the grid of a grid
// node, and the instant actions that stop or reuse a grid. So far a grid
// action holds its duration and grid size and can be made and copied; its
// effect on a grid arrives with the grid effects.
#pragma once

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "math/Geometry.h"

namespace cc {

class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);
    const Size& getGridSize() const { return _gridSize; }
    // Reversing runs with the grid effects; none yet (null).
    GridAction* reverse() const override { return nullptr; }

protected:
    Size _gridSize;
};

// A new autoreleased grid action of class T with a duration and a grid size.
template <class T>
T* makeGridAction(float duration, const Size& gridSize)
{
    auto* action = new T();
    action->initWithDuration(duration, gridSize);
    action->autorelease();
    return action;
}

// create and clone of a grid action class that takes a duration and a grid size.
#define CC_GRID_ACTION_MAKERS(T)                                                                                       \
    static T* create(float duration, const Size& gridSize) { return makeGridAction<T>(duration, gridSize); }         \
    T* clone() const override { return makeGridAction<T>(_duration, _gridSize); }

class Grid3DAction : public GridAction {};
class TiledGrid3DAction : public GridAction {};
class StopGrid : public ActionInstant {};
class ReuseGrid : public ActionInstant {};

} // namespace cc
