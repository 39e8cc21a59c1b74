// The particle batch node: particle systems of one texture held together,
// with one texture atlas sized for their particles (500 by default). The
// first system added gives the batch its blend function.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/TextureAtlas.h"

namespace cc {

class ParticleSystem;

class ParticleBatchNode : public Node {
public:
    static constexpr int kDefaultCapacity = 500;

    static ParticleBatchNode* create(const std::string& fileImage, int capacity = kDefaultCapacity);
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = kDefaultCapacity);
    ~ParticleBatchNode() override;

    bool initWithFile(const std::string& fileImage, int capacity);
    bool initWithTexture(Texture2D* texture, int capacity);

    // Only particle systems join; each takes the batch node as its own.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup = true) override;
    void removeChildAtIndex(int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    // Does nothing: each system draws its own live particles.
    void disableParticle(int particleIndex);

    Texture2D* getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }
    void setTexture(Texture2D* texture);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

protected:
    static bool accepts(Node* child);
    // A system that became a child takes the batch node (the first one gives
    // the batch its blend function: fires add up).
    void adopt(Node* child);
    // Drops the link of a system that names this batch node.
    void letGo(Node* child);
    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace cc
