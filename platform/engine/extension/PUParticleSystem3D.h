// The particle-universe variant of the 3D particle system, built from a
// particle script (docs/3d.md): its first system's techniques (the
// first configures this system, each further one a child system), their
// emitters, affectors, billboard renderer and material (texture and blend,
// from material blocks of the script or of the material files). Keywords
// the reader does not know are logged once per file. Also its stored
// settings (emitted emitter and system quotas, marked-for-emission, scale
// velocity, material name, default sizes, maximum velocity), the time since
// start, listeners, observers and behaviour templates, forced emission and
// updates, cloning with its attributes, and the derived position and scale
// in world space. The rotation offset leaves vectors as they are.
#pragma once

#include <string>

#include "extension/PUParticleParts.h"
#include "extension/PUScriptReader.h"
#include "extension/ParticleSystem3D.h"

namespace cc {

class PUBehaviour : public Ref {};
class PUListener : public Ref {};
class PUObserver : public Ref {};
// A particle record of the particle-universe system (never seen by scripts).
struct PUParticle3D {
    Vec3 position;
};

class PUParticleSystem3D : public ParticleSystem3D {
public:
    static PUParticleSystem3D* create();
    static PUParticleSystem3D* create(const std::string& filePath);
    static PUParticleSystem3D* create(const std::string& filePath, const std::string& materialPath);

    // The format's quota of a technique that sets none.
    static constexpr unsigned int kDefaultParticleQuota = 500;
    // Most particles a system keeps with all its techniques, and most
    // particles times affectors (the affectors' work in an update).
    static constexpr unsigned int kMaxParticles = 100000;
    static constexpr unsigned int kMaxAffectorSteps = 1000000;

    PUParticleSystem3D() { _particleQuota = kDefaultParticleQuota; }
    ~PUParticleSystem3D() override;

    // False, with a log line, when the file does not read as a particle
    // script with a system.
    bool initWithFilePath(const std::string& filePath);
    bool initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath);
    bool initSystem(const std::string& filePath);

    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    // This system's particles and its techniques'.
    int getAliveParticleCount() const override;
    void update(float delta) override;
    // Runs one update of `delta` seconds now.
    void forceUpdate(float delta);
    // Emits `amount` particles at once (within the quota), set up as the
    // emitter would now.
    void forceEmission(PUEmitter* emitter, unsigned int amount);
    void clearAllParticles();

    void addEmitter(PUEmitter* emitter);
    void removeAllEmitter() { _emitters.clear(); }
    void addListener(PUListener* listener);
    void removeListener(PUListener* listener);
    void removeAllListener() { _listeners.clear(); }
    void addObserver(PUObserver* observer);
    void removerAllObserver() { _observers.clear(); }
    void addBehaviourTemplate(PUBehaviour* behaviour);
    void removeAllBehaviourTemplate() { _behaviourTemplates.clear(); }
    ssize_t getEmitterCount() const { return _emitters.size(); }
    ssize_t getListenerCount() const { return _listeners.size(); }
    ssize_t getObserverCount() const { return _observers.size(); }
    ssize_t getBehaviourTemplateCount() const { return _behaviourTemplates.size(); }

    unsigned int getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedEmitterQuota(unsigned int quota) { _emittedEmitterQuota = quota; }
    unsigned int getEmittedSystemQuota() const { return _emittedSystemQuota; }
    void setEmittedSystemQuota(unsigned int quota) { _emittedSystemQuota = quota; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    void setMarkedForEmission(bool isMarked) { _isMarkedForEmission = isMarked; }
    float getParticleSystemScaleVelocity() const { return _particleSystemScaleVelocity; }
    void setParticleSystemScaleVelocity(float scaleVelocity) { _particleSystemScaleVelocity = scaleVelocity; }
    const std::string& getMaterialName() const { return _matName; }
    void setMaterialName(const std::string& name) { _matName = name; }
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }
    PUParticleSystem3D* getParentParticleSystem() const { return _parentParticleSystem; }
    void setParentParticleSystem(PUParticleSystem3D* parent) { _parentParticleSystem = parent; }

    CC_FIELD(float, _maxVelocity, MaxVelocity, 9999999.0f)

    const Vec3& getDerivedPosition();
    const Vec3& getDerivedScale();
    void calulateRotationOffset() {}
    void rotationOffset(Vec3& pos) { (void)pos; }
    void makeParticleLocal(PUParticle3D* particle) { (void)particle; }

    virtual PUParticleSystem3D* clone();
    virtual void copyAttributesTo(PUParticleSystem3D* system);

    const std::string& getFilePath() const { return _filePath; }
    PUEmitter* getEmitterAt(int index) const { return _emitters.at(index); }
    // The techniques after the first, as child systems.
    const Vector<PUParticleSystem3D*>& getTechniqueSystems() const { return _techniques; }

protected:
    void emitParticles(float delta) override;

private:
    class Builder;
    bool readScript(const std::string& fullPath, const std::string& materialPath);
    Vector<PUParticleSystem3D*> _techniques;
    std::string _filePath;
    std::string _materialPath;
    std::string _matName;
    unsigned int _emittedEmitterQuota = 50;
    unsigned int _emittedSystemQuota = 10;
    bool _isMarkedForEmission = false;
    float _particleSystemScaleVelocity = 1.0f;
    float _timeElapsedSinceStart = 0.0f;
    PUParticleSystem3D* _parentParticleSystem = nullptr;
    Vector<PUEmitter*> _emitters;
    Vector<PUListener*> _listeners;
    Vector<PUObserver*> _observers;
    Vector<PUBehaviour*> _behaviourTemplates;
    Vec3 _derivedPosition;
    Vec3 _derivedScale;
};

} // namespace cc
