// The emitters, affectors and render of particle-universe systems built
// from a particle script: point, box, circle, sphere-surface and line
// emitters (rate, life, velocity, direction and spread angle, colour range,
// size; unset, each takes the format's default), and the linear-force,
// gravity, scale, colour and texture-animator affectors. Their numbers may
// be fixed, drawn between bounds, or oscillate over the system's time.
#pragma once

#include <string>
#include <vector>

#include "extension/ParticleSystem3D.h"

namespace cc {

// A number fixed, drawn between two bounds for each use, or oscillating
// over time: base + amplitude * wave(2 pi * frequency * time + phase), the
// wave a sine or a square (the sine's sign).
struct PURange {
    enum class Wave { NONE, SINE, SQUARE };
    float min = 0.0f;
    float max = 0.0f;
    Wave wave = Wave::NONE;
    float base = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    float phase = 0.0f;
    PURange() = default;
    PURange(float value) : min(value), max(value) {}  // NOLINT: a fixed value reads as a range
    PURange(float low, float high) : min(low), max(high) {}
    // One value at `time` seconds: a bounded range draws at random.
    float pick(float time = 0.0f) const;
    // The value a rate takes at `time`: a bounded range its middle.
    float middle(float time = 0.0f) const;
    bool varies() const { return wave != Wave::NONE || min != max; }
};

class PUEmitter : public Particle3DEmitter {
public:
    enum class Shape { POINT, BOX, CIRCLE, SPHERE_SURFACE, LINE };

    static PUEmitter* create(Shape shape = Shape::POINT);
    Shape getShape() const { return _shape; }

    // Particles a second, taken at the system's time before each emission
    // (see setTime); a fixed rate is kept as the emitter's emission rate.
    PURange rate{10.0f};
    Vec3 position;
    Vec3 direction{0, 1, 0};
    PURange angleDegrees{20.0f};  // spread about the direction
    PURange velocity{100.0f};
    PURange timeToLive{3.0f};
    Vec4 colourStart{1, 1, 1, 1};
    Vec4 colourEnd{1, 1, 1, 1};
    // A size of 0 takes the system's default.
    PURange width{0.0f};
    PURange height{0.0f};
    PURange depth{0.0f};
    // Box: its size; circle and sphere: the radius (the circle's 100, the
    // sphere's 10 unless set); circle: its normal, step (radians between
    // emissions) and whether to pick at random; line: its end (from the
    // position), steps along it and sideways deviation.
    Vec3 boxSize{100, 100, 100};
    float radius = 100.0f;
    Vec3 normal{0, 1, 0};
    float step = 0.1f;
    bool emitRandom = true;
    Vec3 lineEnd;
    float minIncrement = 0.0f;
    float maxIncrement = 0.0f;
    float maxDeviation = 0.0f;

    // The system's seconds since start, at which the dynamic numbers are
    // taken; sets the emission rate of a rate that varies.
    void setTime(float time);
    void initParticle(ParticleSystem3D* system, Particle3D* particle) override;

private:
    Shape _shape = Shape::POINT;
    float _time = 0.0f;
    float _circleAngle = 0.0f;
    float _lineAt = 0.0f;
};

// Adds a force to every particle's velocity (or averages the two).
class PULinearForceAffector : public Particle3DAffector {
public:
    static PULinearForceAffector* create();
    Vec3 force;
    bool average = false;
    void updateAffector(ParticleSystem3D* system, float deltaTime) override;
};

// Pulls every particle toward the affector's position, as 1 / distance².
class PUGravityAffector : public Particle3DAffector {
public:
    static PUGravityAffector* create();
    Vec3 position;
    float gravity = 1.0f;
    void updateAffector(ParticleSystem3D* system, float deltaTime) override;
};

// Grows (or shrinks) particles by so much a second, taken at the system's
// seconds since start.
class PUScaleAffector : public Particle3DAffector {
public:
    static PUScaleAffector* create();
    PURange xyzScale;
    PURange xScale;
    PURange yScale;
    PURange zScale;
    void updateAffector(ParticleSystem3D* system, float deltaTime) override;
};

// Colours over a particle's life: keys at fractions of it (0 to 1), set or
// multiplied with the colour it was emitted with.
class PUColourAffector : public Particle3DAffector {
public:
    static PUColourAffector* create();
    std::vector<std::pair<float, Vec4>> keys;  // in rising time
    bool multiply = false;
    Vec4 colourAt(float lifeFraction) const;
    void updateAffector(ParticleSystem3D* system, float deltaTime) override;
};

// Steps each particle through frames of its texture sheet.
class PUTextureAnimator : public Particle3DAffector {
public:
    enum class Kind { LOOP, UP_DOWN, RANDOM };
    static PUTextureAnimator* create();
    float timeStep = 0.0f;  // seconds a frame; 0 keeps the first frame
    int first = 0;
    int last = 0;
    Kind kind = Kind::LOOP;
    bool startRandom = false;
    void updateAffector(ParticleSystem3D* system, float deltaTime) override;
};

} // namespace cc
