#include "extension/ParticleSystem3D.h"

#include <algorithm>

namespace cc {

void ParticlePool::advance(float deltaTime)
{
    for (float& left : _lifetimes)
        left -= deltaTime;
    _lifetimes.erase(std::remove_if(_lifetimes.begin(), _lifetimes.end(), [](float left) { return left <= 0; }),
                     _lifetimes.end());
}

ParticleSystem3D::~ParticleSystem3D() = default;

void ParticleSystem3D::startParticleSystem()
{
    if (_state == State::RUNNING)
        return;
    _state = State::RUNNING;
    _pendingEmission = 0.0f;
    scheduleUpdate();
}

void ParticleSystem3D::stopParticleSystem()
{
    if (_state == State::STOP)
        return;
    _state = State::STOP;
    unscheduleUpdate();
    _particlePool.clear();
}

void ParticleSystem3D::pauseParticleSystem()
{
    if (_state == State::RUNNING)
        _state = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem()
{
    if (_state == State::PAUSE)
        _state = State::RUNNING;
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector)
{
    if (affector && !_affectors.contains(affector))
        _affectors.pushBack(affector);
}

void ParticleSystem3D::removeAffector(int index)
{
    if (Particle3DAffector* affector = _affectors.at(index))
        _affectors.eraseObject(affector);
}

void ParticleSystem3D::setParticleQuota(unsigned int quota)
{
    _particleQuota = quota;
    _particlePool.trim(quota);
}

void ParticleSystem3D::emit(unsigned int count, float lifetime)
{
    const auto alive = static_cast<unsigned int>(_particlePool.getActiveCount());
    const unsigned int room = _particleQuota > alive ? _particleQuota - alive : 0;
    for (unsigned int i = 0; i < std::min(count, room); ++i)
        _particlePool.add(lifetime);
}

void ParticleSystem3D::update(float delta)
{
    if (_state != State::RUNNING || !_isEnabled)
        return;
    _particlePool.advance(delta);
    if (_emitter) {
        _pendingEmission += _emitter->getEmissionRate() * delta;
        const auto whole = static_cast<unsigned int>(_pendingEmission);
        _pendingEmission -= static_cast<float>(whole);
        emit(whole, _emitter->getLifetime());
    }
    for (Particle3DAffector* affector : _affectors)
        affector->updateAffector(this, delta);
    if (_render)
        _render->render(this);
}

} // namespace cc
