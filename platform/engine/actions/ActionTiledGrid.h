// Grid effects on a tiled grid: each moves, hides or shuffles the grid's tiles
// over its duration (the updates are in ActionGridEffects.cpp). The
// tile fades, turn-off tiles and splits can be made with a duration and a
// grid size (the transitions make them).
#pragma once

#include <vector>

#include "actions/ActionGrid.h"

namespace cc {

// Each tile's corners shake within a range about their places every frame.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);
    ShakyTiles3D* clone() const override { return create(_duration, _gridSize, _range, _shakeZ); }
    void update(float time) override;

protected:
    int _range = 0;
    bool _shakeZ = false;
    Jitter _jitter;
};
// Tiles scatter once, at the first frame, within a range, and stay so.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);
    ShatteredTiles3D* clone() const override { return create(_duration, _gridSize, _range, _shatterZ); }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    int _range = 0;
    bool _shatterZ = false;
    bool _shattered = false;
    Jitter _jitter;
};
// Every tile slides to another place of the grid; the places are a
// permutation drawn from the seed, the same for the same seed.
class ShuffleTiles : public TiledGrid3DAction {
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);
    ShuffleTiles* clone() const override { return create(_duration, _gridSize, _seed); }
    // How far the tile at pos travels (in cells); zero outside the grid.
    Size getDelta(const Size& pos) const;
    void update(float time) override;

protected:
    unsigned int _seed = 0;
    std::vector<int> _order;  // tile index -> the index of its new place
};
// Tiles shrink and vanish as a front sweeps across the grid: each frame a
// tile's testFunc value of 1 or more shows it whole, 0 turns it off, between
// them transformTile shrinks it by that share.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(FadeOutTRTiles)
    // From the bottom left towards the top right.
    virtual float testFunc(const Size& pos, float time);
    virtual void transformTile(const Vec2& pos, float distance);
    void update(float time) override;
};
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    CC_GRID_ACTION_MAKERS(FadeOutBLTiles)
    float testFunc(const Size& pos, float time) override;
};
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    CC_GRID_ACTION_MAKERS(FadeOutUpTiles)
    float testFunc(const Size& pos, float time) override;
    // Shrinks vertically only.
    void transformTile(const Vec2& pos, float distance) override;
};
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    CC_GRID_ACTION_MAKERS(FadeOutDownTiles)
    float testFunc(const Size& pos, float time) override;
};
// Tiles go off one by one in an order drawn from the seed: at time t the
// first t x (tiles) of them are off, the others on.
class TurnOffTiles : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(TurnOffTiles)
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed = 0);
    void update(float time) override;

protected:
    unsigned int _seed = 0;
    std::vector<int> _order;
};
// Tiles rise and fall in `waves` waves over the duration.
class WavesTiles3D : public AmplitudeAction<TiledGrid3DAction> {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    WavesTiles3D* clone() const override { return create(_duration, _gridSize, _waves, _amplitude); }
    void update(float time) override;

protected:
    unsigned int _waves = 0;
};
// Tiles jump up and down, neighbours in turn: `jumps` jumps over the duration.
class JumpTiles3D : public AmplitudeAction<TiledGrid3DAction> {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);
    JumpTiles3D* clone() const override;
    unsigned int getJumps() const { return _jumps; }
    void update(float time) override;

protected:
    unsigned int _jumps = 0;
};
// A grid of 1 x rows (SplitRows) or cols x 1 (SplitCols): the rows slide out
// sideways, alternately left and right (the first one left), by the grid
// rectangle's width over the duration; the columns slide down and up by its
// height.
class SplitRows : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(SplitRows)
    static SplitRows* create(float duration, unsigned int rows);
    using TiledGrid3DAction::initWithDuration;
    bool initWithDuration(float duration, unsigned int rows);
    void update(float time) override;
};
class SplitCols : public TiledGrid3DAction {
public:
    CC_GRID_ACTION_MAKERS(SplitCols)
    static SplitCols* create(float duration, unsigned int cols);
    using TiledGrid3DAction::initWithDuration;
    bool initWithDuration(float duration, unsigned int cols);
    void update(float time) override;
};

} // namespace cc
