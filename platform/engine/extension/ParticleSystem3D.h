// The 3D particle system. Real: its state (stopped, running, paused) and the
// calls that move between states, the particle quota, an emitter with a
// rate that fills the pool up to the quota while running (each particle
// lives for the emitter's lifetime), the pool's alive count, affectors in
// order, the render, keep-local and enabled flags and the blend function.
// Simplified: particles have no positions and nothing is drawn.
#pragma once

#include <algorithm>
#include <vector>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace cc {

class ParticleSystem3D;

class Particle3DEmitter : public Ref {
public:
    // Particles emitted per second and the seconds each lives.
    CC_FIELD(float, _emissionRate, EmissionRate, 0.0f)
    CC_FIELD(float, _lifetime, Lifetime, 1.0f)
};

class Particle3DAffector : public Ref {
public:
    virtual void updateAffector(ParticleSystem3D* /*system*/, float /*deltaTime*/) {}
};

class Particle3DRender : public Ref {
public:
    virtual void render(ParticleSystem3D* /*system*/) {}
};

// The particles of a system: their remaining lifetimes.
class ParticlePool {
public:
    int getActiveCount() const { return static_cast<int>(_lifetimes.size()); }
    void add(float lifetime) { _lifetimes.push_back(lifetime); }
    void advance(float deltaTime);
    void clear() { _lifetimes.clear(); }
    // Keeps at most `count` particles.
    void trim(unsigned int count) { _lifetimes.resize(std::min<size_t>(_lifetimes.size(), count)); }

private:
    std::vector<float> _lifetimes;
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

    void update(float delta) override;

protected:
    // Adds up to `count` particles, never beyond the quota.
    void emit(unsigned int count, float lifetime);

    State _state = State::STOP;
    RefPtr<Particle3DEmitter> _emitter;
    RefPtr<Particle3DRender> _render;
    Vector<Particle3DAffector*> _affectors;
    ParticlePool _particlePool;
    unsigned int _particleQuota = 0;
    float _pendingEmission = 0.0f;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace cc
