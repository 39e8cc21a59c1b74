// Grid actions: the bases of the effects that run on the grid of a grid
// node, and the instant actions that stop or reuse a grid. Started on a
// grid node, a grid action gives the node a fresh grid of its kind and size
// (or reuses the node's grid while its reuse count lasts); each frame the
// effect moves the grid's vertices or tiles. On another node it does nothing.
#pragma once

#include <functional>
#include <random>

#include "2d/Grid.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "math/Geometry.h"

namespace cc {

class NodeGrid;

class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);
    const Size& getGridSize() const { return _gridSize; }
    // A new grid of the action's kind, not yet active (none for the base).
    virtual GridBase* getGrid() { return nullptr; }
    void startWithTarget(Node* target) override;
    // The effect run backwards in time: a ReverseTime over a copy (null when
    // the action cannot be copied).
    ActionInterval* reverse() const override;
    void update(float) override {}

protected:
    // The target's grid, when the target is a grid node with one.
    GridBase* targetGrid() const;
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

class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    // The rectangle of the target grid node's grid; zero without one.
    Rect getGridRect() const;
    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

protected:
    Grid3D* grid3D() const;
    // Sets every vertex of the target's grid to move(corner, original vertex);
    // nothing without a grid.
    void moveVertices(const std::function<Vec3(int x, int y, Vec3 vertex)>& move);
};

class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);
    void turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }
    void turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

protected:
    TiledGrid3D* tiledGrid() const;
    // Sets every tile of the target's grid to move(tile, original corners);
    // nothing without a grid.
    void moveTiles(const std::function<Quad3(int x, int y, Quad3 tile)>& move);
};

// Switches the target grid node's grid off.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();
    void startWithTarget(Node* target) override;
    StopGrid* clone() const override { return create(); }
    StopGrid* reverse() const override { return create(); }
};

// Lets the next `times` grid actions on the target reuse its grid.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);
    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override { return create(_times); }
    ReuseGrid* reverse() const override { return create(_times); }
    int getTimes() const { return _times; }

protected:
    int _times = 0;
};

// The random offsets of the shaking effects: a whole number in
// [-range, range), drawn from mt19937's own numbers so that a run is the same
// everywhere; 0 for a range below 1.
class Jitter {
public:
    float operator()(int range)
    {
        if (range < 1)
            return 0.0f;
        const auto span = static_cast<unsigned long>(range) * 2;
        return static_cast<float>(static_cast<long>(_random() % span) - range);
    }

private:
    std::mt19937 _random;
};

// A grid effect with an amplitude and the rate an ease scales it by.
template <class Base>
class AmplitudeAction : public Base {
public:
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float rate) override { _amplitudeRate = rate; }

protected:
    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

} // namespace cc
