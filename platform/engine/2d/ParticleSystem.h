// Particle systems. The system emits particles over frames at its emission
// rate (by default the total over the life span) until it holds its total,
// ages them, moves them in gravity mode (speed, gravity, radial and
// tangential acceleration) or radius mode (spinning from a start to an end
// radius), and stops emitting when its duration ends; a finished system with
// auto-remove leaves its parent once the last particle dies. Systems load
// the public plist emitter format (the keys read are listed in
// initWithDictionary). Quad systems draw each particle as a textured quad.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

class ParticleBatchNode;
class SpriteFrame;
class Texture2D;
class EventCustom;

// The particles of a system, one array per attribute.
class ParticleData {
public:
    ParticleData() = default;
    ~ParticleData() { release(); }
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Room for count particles; false for a count below 1 or above the cap.
    bool init(int count);
    void release();
    unsigned int getMaxCount() const { return maxCount; }
    // Copies the particle at p2 over the one at p1; indices out of range do
    // nothing.
    void copyParticle(int p1, int p2);

    static constexpr int kMaxParticles = 1 << 20;

    std::vector<float> posx, posy, startPosX, startPosY;
    std::vector<float> colorR, colorG, colorB, colorA;
    std::vector<float> deltaColorR, deltaColorG, deltaColorB, deltaColorA;
    std::vector<float> size, deltaSize, rotation, deltaRotation, timeToLive;
    std::vector<float> dirX, dirY, radialAccel, tangentialAccel;
    std::vector<float> angle, degreesPerSecond, radius, deltaRadius;
    unsigned int maxCount = 0;
};

class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY, RADIUS };
    enum class PositionType { FREE, RELATIVE, GROUPED };
    static constexpr int DURATION_INFINITY = -1;
    static constexpr int START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr int START_RADIUS_EQUAL_TO_END_RADIUS = -1;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);
    // The systems alive now.
    static Vector<ParticleSystem*> getAllParticleSystems();

    ParticleSystem();
    ~ParticleSystem() override;

    bool init() override;
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    virtual bool initWithTotalParticles(int numberOfParticles);

    void addParticles(int count);
    void stopSystem();
    void resetSystem();
    bool isFull() const { return _particleCount == static_cast<unsigned int>(_totalParticles); }
    bool isActive() const { return _isActive; }
    void start() { resetSystem(); }
    void stop() { stopSystem(); }
    void pauseEmissions() { _paused = true; }
    void resumeEmissions() { _paused = false; }
    bool isPaused() const { return _paused; }
    virtual void updateParticleQuads() {}
    virtual void postStep() {}
    void updateWithNoTime() { update(0.0f); }
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    unsigned int getParticleCount() const { return _particleCount; }
    int getTotalParticles() const { return _totalParticles; }
    // A total above the store's room makes a bigger, empty store; live
    // particles past a smaller total are dropped. Restarts emission.
    virtual void setTotalParticles(int total);
    const std::string& getResourceFile() const { return _plistFile; }

    Texture2D* getTexture() const { return _texture; }
    virtual void setTexture(Texture2D* texture);
    ParticleBatchNode* getBatchNode() const { return _batchNode; }
    // The batch node holds its systems as children: one that does not list
    // this system is refused (logged), so the link never outlives it.
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    bool isBlendAdditive() const;
    void setBlendAdditive(bool additive);

    // Gravity mode.
    CC_FIELD_REF(Vec2, _gravity, Gravity, Vec2::ZERO)
    CC_FIELD(float, _speed, Speed, 0.0f)
    CC_FIELD(float, _speedVar, SpeedVar, 0.0f)
    CC_FIELD(float, _tangentialAccel, TangentialAccel, 0.0f)
    CC_FIELD(float, _tangentialAccelVar, TangentialAccelVar, 0.0f)
    CC_FIELD(float, _radialAccel, RadialAccel, 0.0f)
    CC_FIELD(float, _radialAccelVar, RadialAccelVar, 0.0f)
    CC_FIELD(bool, _rotationIsDir, RotationIsDir, false)
    // Radius mode.
    CC_FIELD(float, _startRadius, StartRadius, 0.0f)
    CC_FIELD(float, _startRadiusVar, StartRadiusVar, 0.0f)
    CC_FIELD(float, _endRadius, EndRadius, 0.0f)
    CC_FIELD(float, _endRadiusVar, EndRadiusVar, 0.0f)
    CC_FIELD(float, _rotatePerSecond, RotatePerSecond, 0.0f)
    CC_FIELD(float, _rotatePerSecondVar, RotatePerSecondVar, 0.0f)

    CC_FIELD(int, _atlasIndex, AtlasIndex, 0)
    CC_FIELD(float, _duration, Duration, 0.0f)
    CC_FIELD_REF(Vec2, _sourcePosition, SourcePosition, Vec2::ZERO)
    CC_FIELD_REF(Vec2, _posVar, PosVar, Vec2::ZERO)
    CC_FIELD(float, _life, Life, 0.0f)
    CC_FIELD(float, _lifeVar, LifeVar, 0.0f)
    CC_FIELD(float, _angle, Angle, 0.0f)
    CC_FIELD(float, _angleVar, AngleVar, 0.0f)
    CC_FIELD(Mode, _emitterMode, EmitterMode, Mode::GRAVITY)
    CC_FIELD(float, _startSize, StartSize, 0.0f)
    CC_FIELD(float, _startSizeVar, StartSizeVar, 0.0f)
    CC_FIELD(float, _endSize, EndSize, 0.0f)
    CC_FIELD(float, _endSizeVar, EndSizeVar, 0.0f)
    CC_FIELD_REF(Color4F, _startColor, StartColor, Color4F(0, 0, 0, 0))
    CC_FIELD_REF(Color4F, _startColorVar, StartColorVar, Color4F(0, 0, 0, 0))
    CC_FIELD_REF(Color4F, _endColor, EndColor, Color4F(0, 0, 0, 0))
    CC_FIELD_REF(Color4F, _endColorVar, EndColorVar, Color4F(0, 0, 0, 0))
    CC_FIELD(float, _startSpin, StartSpin, 0.0f)
    CC_FIELD(float, _startSpinVar, StartSpinVar, 0.0f)
    CC_FIELD(float, _endSpin, EndSpin, 0.0f)
    CC_FIELD(float, _endSpinVar, EndSpinVar, 0.0f)
    CC_FIELD(float, _emissionRate, EmissionRate, 0.0f)
    CC_FIELD(PositionType, _positionType, PositionType, PositionType::FREE)
    CC_FLAG(_isAutoRemoveOnFinish, AutoRemoveOnFinish, false)
    CC_FLAG(_sourcePositionCompatible, SourcePositionCompatible, true)

    const ParticleData& getParticleData() const { return _particleData; }

protected:
    bool addParticle();
    // Decodes a picture embedded in a particle file into a texture cached
    // under key; null (with a log line) when it does not decode.
    Texture2D* embeddedTexture(const std::string& base64, const std::string& key);
    void initParticle(unsigned int index);
    float random11() { return _random11(_rng); }

    ParticleData _particleData;
    unsigned int _particleCount = 0;
    int _totalParticles = 0;
    int _allocatedParticles = 0;
    float _emitCounter = 0.0f;
    float _elapsed = 0.0f;
    bool _isActive = true;
    bool _paused = false;
    std::string _plistFile;
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ParticleBatchNode* _batchNode = nullptr;
    std::minstd_rand _rng{7};
    std::uniform_real_distribution<float> _random11{-1.0f, 1.0f};
};

class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    // The texture of the frame, and its rectangle.
    void setDisplayFrame(SpriteFrame* frame);
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void listenRendererRecreated(EventCustom* event) {}
    const Rect& getTextureRect() const { return _textureRect; }

    // One quad per live particle: its size, spin and colour, the texture
    // rectangle (the whole texture when empty); in a batch node with the
    // batch's texture and blend function. Without a texture, nothing.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Rect _textureRect;
    TrianglesCommand _trianglesCommand;
};

} // namespace cc
