// The 3D particle system: its state (stopped, running, paused) and the calls
// that move between states, the particle quota, the emitter that fills the
// pool up to the quota while running (each particle set up by the emitter:
// position, velocity, colour, size, lifetime), the affectors that change the
// particles in order every update, the render that draws them (billboard
// quads facing the camera through the renderer, with the system's blend
// function), and keep-local: kept particles move with the node; otherwise
// they are emitted into the world and stay where they were emitted.
#pragma once

#include <algorithm>
#include <vector>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Vec4.h"
#include "renderer/CustomCommand.h"

namespace cc {

class ParticleSystem3D;
class Texture2D;

// One particle: where it is (in the system's space when kept local, else in
// the world), how it moves, looks and how long it has left.
struct Particle3D {
    Vec3 position;
    Vec3 velocity;
    Vec4 color{1, 1, 1, 1};
    Vec4 originalColor{1, 1, 1, 1};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
    float timeToLive = 1.0f;
    float totalTimeToLive = 1.0f;
    int textureFrame = 0;
    // Seconds lived (0 at emission).
    float age() const { return totalTimeToLive - timeToLive; }
};

class Particle3DEmitter : public Ref {
public:
    // Particles emitted per second and the seconds each lives.
    CC_FIELD(float, _emissionRate, EmissionRate, 0.0f)
    CC_FIELD(float, _lifetime, Lifetime, 1.0f)
    // The whole particles due after `deltaTime` more seconds (the fraction
    // carries over).
    unsigned int takeDue(float deltaTime);
    void resetDue() { _due = 0.0f; }
    // Sets up a new particle in the system's space: by default at the
    // origin, still, white, of the system's default size, for the lifetime.
    virtual void initParticle(ParticleSystem3D* system, Particle3D* particle);

private:
    float _due = 0.0f;
};

class Particle3DAffector : public Ref {
public:
    virtual void updateAffector(ParticleSystem3D* /*system*/, float /*deltaTime*/) {}
};

class Particle3DRender : public Ref {
public:
    virtual void render(Renderer* /*renderer*/, const Mat4& /*transform*/, ParticleSystem3D* /*system*/) {}
};

// Draws each particle as a quad of its width and height turned to face the
// camera, in its colour times the texture (a frame of a grid of rows and
// columns when the texture is a sheet), with the system's blend function,
// depth tested without writing depth.
class Particle3DQuadRender : public Particle3DRender {
public:
    static Particle3DQuadRender* create(Texture2D* texture = nullptr);
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // The texture's grid of frames (at least 1 x 1).
    void setTextureGrid(int rows, int columns);
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    int getDrawCount() const { return _drawCount; }

private:
    RefPtr<Texture2D> _texture;
    int _rows = 1;
    int _columns = 1;
    std::vector<float> _vertices;  // x, y, z, u, v, r, g, b, a per corner
    std::vector<unsigned short> _indices;
    CustomCommand _command;
    BlendFunc _blend;
    int _drawCount = 0;
};

// The particles of a system.
class ParticlePool {
public:
    int getActiveCount() const { return static_cast<int>(_particles.size()); }
    // A new particle of `lifetime` seconds.
    Particle3D& add(float lifetime);
    // Ages every particle and drops those whose time is up.
    void advance(float deltaTime);
    void clear() { _particles.clear(); }
    // Keeps at most `count` particles.
    void trim(unsigned int count) { _particles.resize(std::min<size_t>(_particles.size(), count)); }
    std::vector<Particle3D>& getParticles() { return _particles; }
    const std::vector<Particle3D>& getParticles() const { return _particles; }

private:
    std::vector<Particle3D> _particles;
};

class ParticleSystem3D : public Node {
public:
    enum class State { STOP, RUNNING, PAUSE };

    ParticleSystem3D() = default;
    ~ParticleSystem3D() override;

    virtual void startParticleSystem();
    // Stops and clears the particles.
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    State getState() const { return _state; }

    void setEmitter(Particle3DEmitter* emitter) { _emitter = emitter; }
    Particle3DEmitter* getEmitter() const { return _emitter; }
    void setRender(Particle3DRender* render) { _render = render; }
    Particle3DRender* getRender() const { return _render; }
    void addAffector(Particle3DAffector* affector);
    // An index outside the list removes nothing.
    void removeAffector(int index);
    void removeAllAffector() { _affectors.clear(); }
    Particle3DAffector* getAffector(int index) const { return _affectors.at(index); }
    ssize_t getAffectorCount() const { return _affectors.size(); }

    unsigned int getParticleQuota() const { return _particleQuota; }
    void setParticleQuota(unsigned int quota);
    virtual int getAliveParticleCount() const { return _particlePool.getActiveCount(); }
    ParticlePool& getParticlePool() { return _particlePool; }

    CC_FLAG(_keepLocal, KeepLocal, false)
    CC_FLAG(_isEnabled, Enabled, true)
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // The size new particles take unless their emitter sets one.
    CC_FIELD(float, _defaultWidth, DefaultWidth, 50.0f)
    CC_FIELD(float, _defaultHeight, DefaultHeight, 50.0f)
    CC_FIELD(float, _defaultDepth, DefaultDepth, 50.0f)

    void update(float delta) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Adds up to `count` particles set up by the emitter (null: still white
    // particles at the origin), never beyond the quota.
    void emit(unsigned int count, Particle3DEmitter* emitter);
    // Emits what is due this update.
    virtual void emitParticles(float delta);
    // Runs the affectors over the particles.
    virtual void updateParticles(float delta);

    State _state = State::STOP;
    RefPtr<Particle3DEmitter> _emitter;
    RefPtr<Particle3DRender> _render;
    Vector<Particle3DAffector*> _affectors;
    ParticlePool _particlePool;
    unsigned int _particleQuota = 0;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace cc
