#include "2d/ParticleBatchNode.h"

#include <algorithm>

#include "2d/Director.h"
#include "2d/ParticleSystem.h"
#include "base/Autoreleased.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

constexpr int kMaxCapacity = 1 << 16;

} // namespace

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity)
{
    auto* node = new ParticleBatchNode();
    return autoreleasedIf(node, node->initWithFile(fileImage, capacity));
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    auto* node = new ParticleBatchNode();
    return autoreleasedIf(node, node->initWithTexture(texture, capacity));
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !fileImage.empty() ? cache->addImage(fileImage) : nullptr;
    return texture && initWithTexture(texture, capacity);
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    if (!texture)
        return false;
    _textureAtlas = TextureAtlas::createWithTexture(texture, std::clamp(capacity, 0, kMaxCapacity));
    setTexture(texture);
    return true;
}

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas)
        _textureAtlas->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

bool ParticleBatchNode::accepts(Node* child)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (!system)
        return false;
    // The first system gives the batch its blend function (fires add up).
    if (_children.empty())
        _blendFunc = system->getBlendFunc();
    system->setBatchNode(this);
    return true;
}

void ParticleBatchNode::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }
void ParticleBatchNode::addChild(Node* child, int localZOrder)
{
    if (accepts(child))
        Node::addChild(child, localZOrder);
}
void ParticleBatchNode::addChild(Node* child, int localZOrder, int tag)
{
    if (accepts(child))
        Node::addChild(child, localZOrder, tag);
}
void ParticleBatchNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (accepts(child))
        Node::addChild(child, localZOrder, name);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    if (!system)
        return;
    system->setAtlasIndex(index);
    addChild(system);
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup)
{
    if (auto* system = dynamic_cast<ParticleSystem*>(child))
        if (_children.contains(child))
            system->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup)
{
    if (index >= 0 && index < _children.size())
        removeChild(_children.at(index), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup)
{
    for (Node* child : _children)
        if (auto* system = dynamic_cast<ParticleSystem*>(child))
            system->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
}

void ParticleBatchNode::disableParticle(int) {}

} // namespace cc
