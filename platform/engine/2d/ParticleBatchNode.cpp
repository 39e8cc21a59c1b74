/*
 * Groups particle systems so that they draw with one texture and one blend function, which
 * ParticleSystemQuad::draw reads through each system's batch link. Adding filters out other nodes,
 * lets the base class attach the child and only then sets the link, because a system refuses a
 * batch node that does not list it yet. Removal and destruction clear the link, so that no system
 * goes on pointing at a batch node that has gone.
 */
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
    // The capacity is forced into range instead of being refused: -5 becomes 0 and 100000 becomes
    // 65536.
    _textureAtlas = TextureAtlas::createWithTexture(texture, std::clamp(capacity, 0, kMaxCapacity));
    setTexture(texture);
    return true;
}

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas)
        _textureAtlas->setTexture(texture);
    // Only the premultiplied default gives way to a texture with straight alpha; a blend function
    // chosen by the caller stays.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

ParticleBatchNode::~ParticleBatchNode()
{
    // A system held elsewhere can outlive this node, so its link is cleared here.
    for (Node* child : _children)
        letGo(child);
}

bool ParticleBatchNode::accepts(Node* child) { return dynamic_cast<ParticleSystem*>(child) != nullptr; }

void ParticleBatchNode::adopt(Node* child)
{
    if (!child || child->getParent() != this)
        return; // refused by the node's addChild
    // The static cast relies on accepts having run first, as it does in each addChild.
    auto* system = static_cast<ParticleSystem*>(child);
    // The child is already in the list, so a size of 1 means it is the first.
    if (_children.size() == 1)
        _blendFunc = system->getBlendFunc();
    system->setBatchNode(this);
}

void ParticleBatchNode::letGo(Node* child)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (system && system->getBatchNode() == this)
        system->setBatchNode(nullptr);
}

void ParticleBatchNode::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }
void ParticleBatchNode::addChild(Node* child, int localZOrder)
{
    if (!accepts(child))
        return;
    RefPtr<Node> self(this); // the child's enter handlers may remove this node
    Node::addChild(child, localZOrder);
    adopt(child);
}
void ParticleBatchNode::addChild(Node* child, int localZOrder, int tag)
{
    if (!accepts(child))
        return;
    RefPtr<Node> self(this); // the child's enter handlers may remove this node
    Node::addChild(child, localZOrder, tag);
    adopt(child);
}
void ParticleBatchNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!accepts(child))
        return;
    RefPtr<Node> self(this); // the child's enter handlers may remove this node
    Node::addChild(child, localZOrder, name);
    adopt(child);
}

void ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    if (!system)
        return;
    // The index is only handed to the system; its place among the children comes from its local z
    // order.
    system->setAtlasIndex(index);
    addChild(system);
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup)
{
    // Unlinked before the base call, which may free the child.
    if (listsChild(child))
        letGo(child);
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
        letGo(child);
    Node::removeAllChildrenWithCleanup(doCleanup);
}

void ParticleBatchNode::disableParticle(int) {}

} // namespace cc
