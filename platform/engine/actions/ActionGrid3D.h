// Grid effects on a 3D grid: each moves the grid's vertices
// over its duration (the updates are in ActionGridEffects.cpp).
#pragma once

#include "actions/ActionGrid.h"

namespace cc {

// The grid's vertices rise and fall in `waves` waves over the duration.
class Waves3D : public AmplitudeAction<Grid3DAction> {
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    Waves3D* clone() const override { return create(_duration, _gridSize, _waves, _amplitude); }
    void update(float time) override;

protected:
    unsigned int _waves = 0;
};
// The grid turns half a turn about its vertical (FlipX3D) or horizontal
// (FlipY3D) centre line; the grid is one cell.
class FlipX3D : public Grid3DAction {
public:
    static FlipX3D* create(float duration);
    bool initWithDuration(float duration);
    // False for a grid size other than 1 x 1.
    virtual bool initWithSize(const Size& gridSize, float duration);
    FlipX3D* clone() const override;
    void update(float time) override;
};
class FlipY3D : public FlipX3D {
public:
    static FlipY3D* create(float duration);
    FlipY3D* clone() const override;
    void update(float time) override;
};
// A lens over the grid at a position: vertices within the radius rise (or
// sink, concave) by the lens effect.
class Lens3D : public Grid3DAction {
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);
    Lens3D* clone() const override;
    float getLensEffect() const { return _lensEffect; }
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    bool isConcave() const { return _concave; }
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    float getRadius() const { return _radius; }
    void update(float time) override;

protected:
    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.7f;
    bool _concave = false;
};
// Ripples spread from a position within a radius: a vertex r from the
// centre rises by sin(time x waves x 2 pi + (radius - r) / 10) x amplitude,
// weighted by ((radius - r) / radius) squared.
class Ripple3D : public AmplitudeAction<Grid3DAction> {
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);
    Ripple3D* clone() const override { return create(_duration, _gridSize, _position, _radius, _waves, _amplitude); }
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    void update(float time) override;

protected:
    Vec2 _position;
    float _radius = 0.0f;
    unsigned int _waves = 0;
};
// The grid's vertices shake within a range about their places every frame
// (x and y, and z with shakeZ).
class Shaky3D : public Grid3DAction {
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);
    Shaky3D* clone() const override { return create(_duration, _gridSize, _range, _shakeZ); }
    void update(float time) override;

protected:
    int _range = 0;
    bool _shakeZ = false;
    Jitter _jitter;
};
// The grid's vertices sway in `waves` waves over the duration.
class Liquid : public AmplitudeAction<Grid3DAction> {
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    Liquid* clone() const override;
    unsigned int getWaves() const { return _waves; }
    void update(float time) override;

protected:
    unsigned int _waves = 0;
};
// Waves across the grid: with vertical, x sways by
// sin(time x waves x 2 pi + y / 100) x amplitude; with horizontal, y by the
// same of x (the swayed x when both are on).
class Waves : public AmplitudeAction<Grid3DAction> {
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                          bool vertical);
    Waves* clone() const override { return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical); }
    void update(float time) override;

protected:
    unsigned int _waves = 0;
    bool _horizontal = false;
    bool _vertical = false;
};
// The grid twirls about a position: a vertex turns about it by an angle
// that grows with its cell's distance from the grid's middle and swings
// `twirls` times over the duration.
class Twirl : public AmplitudeAction<Grid3DAction> {
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);
    Twirl* clone() const override { return create(_duration, _gridSize, _position, _twirls, _amplitude); }
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    void update(float time) override;

protected:
    Vec2 _position;
    unsigned int _twirls = 0;
};

} // namespace cc
