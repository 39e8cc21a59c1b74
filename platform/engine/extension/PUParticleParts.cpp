/*
 * Gives particles their starting state and then changes them step by step. An emitter's setTime
 * stores the system's clock, and initParticle then fills one particle from the shape and the
 * PURange numbers read at that clock, so setTime has to come first. The affectors walk the
 * system's particle pool on each update and alter velocity, size, colour or texture frame in
 * place. Random draws come from one shared engine, so adding or removing a draw anywhere shifts
 * the values that later draws return.
 */
#include "extension/PUParticleParts.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/Autoreleased.h"
#include "extension/PUParticleSystem3D.h"

namespace cc {

namespace {

std::mt19937& randomEngine()
{
    // The fixed seed makes a run repeatable as long as the draws come in the same order.
    static std::mt19937 engine(0x5eed);
    return engine;
}

float random01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(randomEngine()); }

// Any unit vector at right angles to v.
Vec3 perpendicular(const Vec3& v)
{
    // Crossing with a nearly parallel axis would give a vector close to zero, so a unit v lying
    // mostly along x is crossed with y instead.
    Vec3 other = std::fabs(v.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 out;
    Vec3::cross(v, other, &out);
    out.normalize();
    return out;
}

// A direction within `angle` radians of `axis`, spread evenly over the cap.
Vec3 spread(const Vec3& axis, float angle)
{
    Vec3 a = axis;
    // A zero axis has no direction to spread about; it comes back as zero, and the particle gets
    // no velocity.
    if (a.isZero())
        return a;
    a.normalize();
    if (angle <= 0)
        return a;
    // Equal steps of the cosine cover equal areas of the sphere, so the cosine is drawn and not
    // the angle. With 60 degrees, a draw of 0.5 gives 1 - 0.5 * 0.5 = 0.75, about 41 degrees off
    // the axis; with pi the cap is the whole sphere.
    const float cosAngle = 1.0f - random01() * (1.0f - std::cos(std::min(angle, 3.14159265f)));
    // Rounding may push the difference just below zero, where the root would be NaN.
    const float sinAngle = std::sqrt(std::max(0.0f, 1.0f - cosAngle * cosAngle));
    const float turn = random01() * 2 * 3.14159265f;
    const Vec3 u = perpendicular(a);
    Vec3 w;
    Vec3::cross(a, u, &w);
    return a * cosAngle + (u * std::cos(turn) + w * std::sin(turn)) * sinAngle;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

} // namespace

float PURange::pick(float time) const
{
    if (wave != Wave::NONE)
        return middle(time);
    // A fixed number makes no draw, so it leaves the random sequence untouched.
    return min == max ? min : lerp(min, max, random01());
}

float PURange::middle(float time) const
{
    if (wave == Wave::NONE)
        return (min + max) / 2;
    // The angle in double: a long time times the frequency keeps its fraction.
    const double angle = 2 * 3.141592653589793 * static_cast<double>(frequency) * time + phase;
    const double s = std::sin(angle);
    // The square wave is 1, -1, or 0 where the sine is exactly 0. Base 10, amplitude 5, frequency
    // 0.5 and phase 0 give 15 at 0.5 seconds and 5 at 1.5 seconds with either wave.
    const double shape = wave == Wave::SINE ? s : (s > 0) - (s < 0);
    return base + amplitude * static_cast<float>(shape);
}

PUEmitter* PUEmitter::create(Shape shape)
{
    auto* emitter = new PUEmitter();
    emitter->_shape = shape;
    // The sphere's own default radius.
    if (shape == Shape::SPHERE_SURFACE)
        emitter->radius = 10.0f;
    emitter->setEmissionRate(emitter->rate.min);
    return autoreleasedIf(emitter, true);
}

void PUEmitter::setTime(float time)
{
    _time = time;
    // A fixed rate is left alone here, so a rate given through setEmissionRate stays. A wave that
    // dips below zero counts as no emission.
    if (rate.varies())
        setEmissionRate(std::max(0.0f, rate.middle(time)));
}

void PUEmitter::initParticle(ParticleSystem3D* system, Particle3D* particle)
{
    // An oscillating life can go negative, hence the floor at zero.
    const float life = std::max(0.0f, timeToLive.pick(_time));
    particle->timeToLive = particle->totalTimeToLive = life;
    Vec3 at = position;
    Vec3 out = spread(direction, angleDegrees.pick(_time) * 3.14159265f / 180.0f);
    switch (_shape) {
    case Shape::POINT:
        break;
    case Shape::BOX:
        at += Vec3((random01() - 0.5f) * boxSize.x, (random01() - 0.5f) * boxSize.y, (random01() - 0.5f) * boxSize.z);
        break;
    case Shape::CIRCLE: {
        Vec3 n = normal.isZero() ? Vec3(0, 1, 0) : normal;
        n.normalize();
        const Vec3 u = perpendicular(n);
        Vec3 w;
        Vec3::cross(n, u, &w);
        // The angle advances before it is used: a step of 0.1 places particles at 0.1, 0.2, 0.3
        // and so on.
        const float angle = emitRandom ? random01() * 2 * 3.14159265f : (_circleAngle += step);
        at += (u * std::cos(angle) + w * std::sin(angle)) * radius;
        break;
    }
    case Shape::SPHERE_SURFACE: {
        // Even over the sphere; particles leave along the surface's normal.
        const Vec3 onSphere = spread(Vec3(0, 1, 0), 3.14159265f);
        at += onSphere * radius;
        out = spread(onSphere, angleDegrees.pick(_time) * 3.14159265f / 180.0f);
        break;
    }
    case Shape::LINE: {
        float fraction = random01();
        if (maxIncrement > 0 && lineEnd.length() > 0) {
            _lineAt += lerp(minIncrement, maxIncrement, random01());
            // Past the end the walk restarts at the line's beginning. On a line of length 100 with
            // increments of 10, the particle after the one at 100 sits at 0.
            if (_lineAt > lineEnd.length())
                _lineAt = 0;
            fraction = _lineAt / lineEnd.length();
        }
        at += lineEnd * fraction;
        if (maxDeviation > 0 && !lineEnd.isZero()) {
            Vec3 along = lineEnd;
            along.normalize();
            at += spread(perpendicular(along), 3.14159265f) * (random01() * maxDeviation);
        }
        break;
    }
    }
    particle->position = at;
    particle->velocity = out * velocity.pick(_time);
    // One draw serves the four channels, so the colour lies on the straight blend between the two
    // ends.
    const float t = random01();
    particle->color = Vec4(lerp(colourStart.x, colourEnd.x, t), lerp(colourStart.y, colourEnd.y, t),
                           lerp(colourStart.z, colourEnd.z, t), lerp(colourStart.w, colourEnd.w, t));
    const float w = width.pick(_time), h = height.pick(_time), d = depth.pick(_time);
    particle->width = w > 0 ? w : system->getDefaultWidth();
    particle->height = h > 0 ? h : system->getDefaultHeight();
    particle->depth = d > 0 ? d : system->getDefaultDepth();
}

PULinearForceAffector* PULinearForceAffector::create() { return autoreleasedIf(new PULinearForceAffector(), true); }

void PULinearForceAffector::updateAffector(ParticleSystem3D* system, float deltaTime)
{
    // With a force of -10 and a step of 0.1 a resting particle gains -1; averaging gives it -5
    // whatever the step's length.
    for (Particle3D& p : system->getParticlePool().getParticles())
        p.velocity = average ? (p.velocity + force) * 0.5f : p.velocity + force * deltaTime;
}

PUGravityAffector* PUGravityAffector::create() { return autoreleasedIf(new PUGravityAffector(), true); }

void PUGravityAffector::updateAffector(ParticleSystem3D* system, float deltaTime)
{
    for (Particle3D& p : system->getParticlePool().getParticles()) {
        Vec3 toward = position - p.position;
        const float distanceSquared = toward.lengthSquared();
        // Within 0.001 units the direction is unreliable and the inverse square would fling the
        // particle away.
        if (distanceSquared < 1e-6f)
            continue;
        toward.normalize();
        p.velocity += toward * (gravity / distanceSquared * deltaTime);
    }
}

PUScaleAffector* PUScaleAffector::create() { return autoreleasedIf(new PUScaleAffector(), true); }

void PUScaleAffector::updateAffector(ParticleSystem3D* system, float deltaTime)
{
    // Other kinds of system have no such clock, so an oscillating scale holds its value at time 0
    // there.
    auto* owner = dynamic_cast<PUParticleSystem3D*>(system);
    const float time = owner ? owner->getTimeElapsedSinceStart() : 0.0f;
    const float all = xyzScale.middle(time);
    // The shared and per-axis rates add up: 2 for xyz and 1 for x widen a particle by 3 a second.
    const float x = all + xScale.middle(time), y = all + yScale.middle(time), z = all + zScale.middle(time);
    for (Particle3D& p : system->getParticlePool().getParticles()) {
        p.width = std::max(0.0f, p.width + x * deltaTime);
        p.height = std::max(0.0f, p.height + y * deltaTime);
        p.depth = std::max(0.0f, p.depth + z * deltaTime);
    }
}

PUColourAffector* PUColourAffector::create() { return autoreleasedIf(new PUColourAffector(), true); }

Vec4 PUColourAffector::colourAt(float lifeFraction) const
{
    if (keys.empty())
        return Vec4(1, 1, 1, 1);
    if (lifeFraction <= keys.front().first)
        return keys.front().second;
    // Keys must rise in time. Two keys at the same time make a jump: that moment takes the first,
    // anything later blends from the second.
    for (size_t i = 1; i < keys.size(); ++i)
        if (lifeFraction <= keys[i].first) {
            const float span = keys[i].first - keys[i - 1].first;
            // Between keys at 0.2 and 0.6, a fraction of 0.3 gives t = 0.25.
            const float t = span > 0 ? (lifeFraction - keys[i - 1].first) / span : 1.0f;
            const Vec4& a = keys[i - 1].second;
            const Vec4& b = keys[i].second;
            return Vec4(lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t));
        }
    return keys.back().second;
}

void PUColourAffector::updateAffector(ParticleSystem3D* system, float /*deltaTime*/)
{
    for (Particle3D& p : system->getParticlePool().getParticles()) {
        const float fraction = p.totalTimeToLive > 0 ? p.age() / p.totalTimeToLive : 1.0f;
        const Vec4 c = colourAt(fraction);
        // Multiplying the emitted colour, not the current one, keeps the effect from compounding
        // with each update.
        p.color = multiply ? Vec4(p.originalColor.x * c.x, p.originalColor.y * c.y, p.originalColor.z * c.z,
                                  p.originalColor.w * c.w)
                           : c;
    }
}

PUTextureAnimator* PUTextureAnimator::create() { return autoreleasedIf(new PUTextureAnimator(), true); }

void PUTextureAnimator::updateAffector(ParticleSystem3D* system, float /*deltaTime*/)
{
    // The bounds may come in either order: 5 and 2 give low 2 and 4 frames, 2 to 5.
    const int low = std::min(first, last);
    const int frames = std::abs(last - first) + 1;
    for (Particle3D& p : system->getParticlePool().getParticles()) {
        // The remainder keeps the frame in range should the draw round up to 1.
        if (p.age() <= 0 && startRandom)
            p.textureFrame = low + static_cast<int>(random01() * frames) % frames;
        if (timeStep <= 0) {
            if (p.age() <= 0 && !startRandom)
                p.textureFrame = low;
            continue;
        }
        // Bounded on both sides before it becomes an integer: a tiny step over
        // a long life, or an age run backward by a negative update (NaN too).
        const float ratio = p.age() / timeStep;
        const auto steps = static_cast<long long>(ratio > 0 ? std::min(ratio, 1e9f) : 0.0f);
        switch (kind) {
        case Kind::LOOP:
            p.textureFrame = low + static_cast<int>(steps % frames);
            break;
        case Kind::UP_DOWN: {
            // Four frames have a period of 6 and run 0, 1, 2, 3, 2, 1. A single frame uses 1,
            // since a period of 0 would divide by zero.
            const long long period = frames > 1 ? 2LL * (frames - 1) : 1;
            const long long at = steps % period;
            p.textureFrame = low + static_cast<int>(at < frames ? at : period - at);
            break;
        }
        case Kind::RANDOM:
            if (p.age() > 0 && std::fmod(p.age(), timeStep) < timeStep * 0.5f)
                p.textureFrame = low + static_cast<int>(random01() * frames) % frames;
            break;
        }
    }
}

} // namespace cc
