#include "extension/PUParticleSystem3D.h"

#include "base/Autoreleased.h"
#include "platform/FileUtils.h"

namespace cc {

PUParticleSystem3D* PUParticleSystem3D::create()
{
    auto* system = new PUParticleSystem3D();
    return autoreleasedIf(system, system->init());
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath)
{
    auto* system = new PUParticleSystem3D();
    return autoreleasedIf(system, system->initWithFilePath(filePath));
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath)
{
    auto* system = new PUParticleSystem3D();
    return autoreleasedIf(system, system->initWithFilePathAndMaterialPath(filePath, materialPath));
}

PUParticleSystem3D::~PUParticleSystem3D() = default;

bool PUParticleSystem3D::initSystem(const std::string& filePath)
{
    const std::string full = FileUtils::getInstance()->fullPathForFilename(filePath);
    if (full.empty() || !FileUtils::getInstance()->isFileExist(full))
        return false;
    _filePath = full;
    return true;
}

bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) { return init() && initSystem(filePath); }

bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath)
{
    const std::string material = FileUtils::getInstance()->fullPathForFilename(materialPath);
    if (material.empty() || !FileUtils::getInstance()->isFileExist(material))
        return false;
    return initWithFilePath(filePath);
}

void PUParticleSystem3D::startParticleSystem()
{
    if (_state != State::RUNNING)
        _timeElapsedSinceStart = 0.0f;
    ParticleSystem3D::startParticleSystem();
}

void PUParticleSystem3D::stopParticleSystem()
{
    ParticleSystem3D::stopParticleSystem();
    _timeElapsedSinceStart = 0.0f;
}

void PUParticleSystem3D::update(float delta)
{
    if (_state != State::RUNNING || !_isEnabled)
        return;
    _timeElapsedSinceStart += delta;
    ParticleSystem3D::update(delta);
}

void PUParticleSystem3D::forceUpdate(float delta)
{
    if (!_emitters.empty() || _emitter)
        update(delta);
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int amount)
{
    emit(amount, emitter ? emitter->getLifetime() : 1.0f);
}

void PUParticleSystem3D::addEmitter(PUEmitter* emitter)
{
    if (emitter && !_emitters.contains(emitter))
        _emitters.pushBack(emitter);
}

void PUParticleSystem3D::addListener(PUListener* listener)
{
    if (listener && !_listeners.contains(listener))
        _listeners.pushBack(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) { _listeners.eraseObject(listener); }

void PUParticleSystem3D::addObserver(PUObserver* observer)
{
    if (observer && !_observers.contains(observer))
        _observers.pushBack(observer);
}

void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour)
{
    if (behaviour && !_behaviourTemplates.contains(behaviour))
        _behaviourTemplates.pushBack(behaviour);
}

const Vec3& PUParticleSystem3D::getDerivedPosition()
{
    const Vec2 world = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    _derivedPosition = Vec3(world.x, world.y, getPositionZ());
    return _derivedPosition;
}

const Vec3& PUParticleSystem3D::getDerivedScale()
{
    float x = getScaleX(), y = getScaleY(), z = getScaleZ();
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        x *= parent->getScaleX();
        y *= parent->getScaleY();
        z *= parent->getScaleZ();
    }
    _derivedScale = Vec3(x, y, z);
    return _derivedScale;
}

PUParticleSystem3D* PUParticleSystem3D::clone()
{
    auto* copy = new PUParticleSystem3D();
    if (!copy->init()) {
        copy->release();
        return nullptr;
    }
    copy->autorelease();
    copyAttributesTo(copy);
    return copy;
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system)
{
    if (!system || system == this)
        return;
    system->setName(getName());
    system->_filePath = _filePath;
    system->_matName = _matName;
    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    system->_isMarkedForEmission = _isMarkedForEmission;
    system->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    system->_particleQuota = _particleQuota;
    system->_keepLocal = _keepLocal;
    system->_blendFunc = _blendFunc;
}

} // namespace cc
