/*
 * Gathers sprites of one texture into a flat list and draws them from a single atlas with one
 * command. Ordinary adding and removing keeps three things in step: the list of descendants, the
 * atlas index stored in the sprite and the atlas's quad total. A change of order is only marked;
 * the next visit sorts the children, refiles the marked batch and then draws. Drawing walks the
 * child tree, lets the sprites write their quads into the slots their indexes name, and queues the
 * command. The list holds bare pointers, so a sprite has to leave it before its last reference
 * goes.
 */
#include "2d/SpriteBatchNode.h"

#include <algorithm>

#include "2d/Camera.h"
#include "2d/Director.h"
#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    auto* batch = new SpriteBatchNode();
    return autoreleasedIf(batch, batch->initWithFile(fileImage, capacity));
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* tex, ssize_t capacity)
{
    auto* batch = new SpriteBatchNode();
    return autoreleasedIf(batch, batch->initWithTexture(tex, capacity));
}

namespace {

// A script may set a null atlas: the operations that fill or grow it start a
// new empty one instead of calling through null.
TextureAtlas* atlasOf(RefPtr<TextureAtlas>& atlas)
{
    // The pointer comes in by reference, so a new atlas lands in the member itself; callers can go
    // on using _textureAtlas directly after one call.
    if (!atlas)
        atlas = TextureAtlas::createWithTexture(nullptr, SpriteBatchNode::DEFAULT_CAPACITY);
    return atlas.get();
}

} // namespace

SpriteBatchNode::SpriteBatchNode() { _textureAtlas = TextureAtlas::createWithTexture(nullptr, DEFAULT_CAPACITY); }

SpriteBatchNode::~SpriteBatchNode()
{
    // Sprites retained elsewhere can outlive the batch, and their link to it is not retained, so
    // it is cleared here before it dangles.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
}

bool SpriteBatchNode::init() { return initWithTexture(nullptr, 0); }

bool SpriteBatchNode::initWithTexture(Texture2D* tex, ssize_t capacity)
{
    if (!Node::init())
        return false;
    // A capacity of zero or less, such as the 0 from init(), becomes the default of 29.
    _textureAtlas = TextureAtlas::createWithTexture(tex, capacity > 0 ? capacity : DEFAULT_CAPACITY);
    updateBlendFunc();
    // Capped so that a very large capacity does not reserve as much here: 10000 reserves 4096
    // pointers, and the vector still grows past that when needed.
    _descendants.reserve(static_cast<size_t>(std::min<ssize_t>(_textureAtlas->getCapacity(), 4096)));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    // Without a cache or a loaded texture this fails before the node or its atlas is initialized.
    return texture && initWithTexture(texture, capacity);
}

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        _textureAtlas = TextureAtlas::createWithTexture(texture, DEFAULT_CAPACITY);
    else
        _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    // Runs on init and on setTexture, and overwrites what setBlendFunc chose, so a custom blend
    // function has to be set after the texture. No texture counts as premultiplied.
    Texture2D* texture = getTexture();
    _blendFunc = texture && !texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                              : BlendFunc::ALPHA_PREMULTIPLIED;
}

bool SpriteBatchNode::accepts(Node* child) const
{
    // Sprites that draw themselves (a tile layer's) may have any texture.
    auto* sprite = dynamic_cast<Sprite*>(child);
    // Textures are compared by pointer, so a sprite without a texture fits a batch without one. A
    // null child fails the cast and is refused.
    return sprite && (!_drawsQuads || sprite->getTexture() == getTexture());
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    if (!accepts(child))
        return;
    RefPtr<Node> self(this); // the child's enter handlers may remove this node
    Node::addChild(child, zOrder, tag);
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!accepts(child))
        return;
    RefPtr<Node> self(this); // the child's enter handlers may remove this node
    Node::addChild(child, zOrder, name);
    appendChild(static_cast<Sprite*>(child));
}

bool SpriteBatchNode::listsDescendant(const Sprite* sprite) const
{
    // From the back: a sprite being appended was listed last.
    return std::find(_descendants.rbegin(), _descendants.rend(), sprite) != _descendants.rend();
}

void SpriteBatchNode::appendChild(Sprite* sprite)
{
    // Null arrives from the loop below for children that are not sprites. A sprite already listed
    // is skipped along with its whole subtree.
    if (!sprite || listsDescendant(sprite))
        return;
    _reorderChildDirty = true;
    sprite->setDirty(true);
    // Makes room before the sprite is counted: with 29 quads in 29 slots the atlas grows first,
    // and the new sprite takes index 29.
    if (atlasOf(_textureAtlas)->getTotalQuads() == _textureAtlas->getCapacity())
        increaseAtlasCapacity();
    // The size before the push is the next free index. It is provisional, as the dirty mark above
    // has the next sort refile the batch in drawing order.
    sprite->setAtlasIndex(static_cast<ssize_t>(_descendants.size()));
    _descendants.push_back(sprite);
    // Must follow the push: setBatchNode refuses a batch that does not list the sprite.
    sprite->setBatchNode(this);
    _rewriteQuads = true;
    _textureAtlas->setTotalQuads(static_cast<ssize_t>(_descendants.size()));
    for (Node* child : sprite->getChildren())
        appendChild(dynamic_cast<Sprite*>(child));
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    if (!sprite)
        return;
    auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found == _descendants.end())
        return;
    // Leaves the list before the link is cleared. The sprites behind it then move down one index:
    // with A, B, C at 0, 1, 2, removing B puts C at 1, which is why the quads need rewriting.
    _descendants.erase(found);
    _rewriteQuads = true;
    sprite->setBatchNode(nullptr);
    for (size_t i = 0; i < _descendants.size(); ++i)
        _descendants[i]->setAtlasIndex(static_cast<ssize_t>(i));
    if (_textureAtlas)
        _textureAtlas->setTotalQuads(static_cast<ssize_t>(_descendants.size()));
    // The children hold entries of their own in the flat list, so they are taken out one by one.
    // An unlisted sprite returns above, and its children are not looked at.
    for (Node* child : sprite->getChildren())
        removeSpriteFromAtlas(dynamic_cast<Sprite*>(child));
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    // Only direct children are handled; a deeper sprite has another parent and is removed through
    // that one.
    if (!sprite || sprite->getParent() != this)
        return;
    // Comes before the node's own removal, which may release the last reference while the list
    // still points at the sprite.
    removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup)
{
    if (index < 0 || index >= getChildrenCount())
        return;
    removeChild(_children.at(index), doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // The flat list reaches nested sprites too. Links are cleared while the sprites are still
    // held, and the list is emptied before Node lets the children go.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->setTotalQuads(0);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    Node::reorderChild(child, zOrder);
    _reorderChildDirty = true;
}

void SpriteBatchNode::sortAllChildren()
{
    // Sorting comes first because refiling takes the children in the order it finds them.
    Node::sortAllChildren();
    if (_reorderChildDirty)
        updateAtlasIndexes();
}

// True asks for a refile at the next sort; false drops a pending one and leaves the indexes as
// they are.
void SpriteBatchNode::reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

// Atlas order is drawing order: children by z, each followed by its own
// sprite children.
void SpriteBatchNode::updateAtlasIndexes()
{
    // Emptied first, since fileInOrder leaves a sprite that is still listed at its old place and
    // only renumbers it.
    _descendants.clear();
    _rewriteQuads = true;
    ssize_t index = 0;
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            index = fileInOrder(sprite, index);
    _reorderChildDirty = false;
}

bool SpriteBatchNode::descendsFromThis(const Node* node) const
{
    // Climbs to the batch and checks the links both ways: a node naming a parent that does not
    // list it is rejected. The batch itself passes at once. Node must not be null, which
    // rebuildIndexInOrder checks beforehand.
    for (const Node* up = node; up != this; up = up->getParent()) {
        const Node* parent = up->getParent();
        if (!parent || !parent->listsChild(up))
            return false;
    }
    return true;
}

// The batch keeps bare pointers to what it files: a sprite it does not hold
// would be drawn, and written to, after it went.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index)
{
    if (!parent)
        return index;
    if (!descendsFromThis(parent)) {
        log("SpriteBatchNode::rebuildIndexInOrder - the sprite is not one of the batch node's: refused");
        return index;
    }
    return fileInOrder(parent, index);
}

// Numbers a subtree depth first: children of negative z, the sprite itself, then the rest. From
// index 5, a sprite with children of z -1 and 0 gives 5 to the first child, 6 to itself and 7 to
// the second, and returns 8.
ssize_t SpriteBatchNode::fileInOrder(Sprite* parent, ssize_t index)
{
    auto place = [&](Sprite* sprite) {
        sprite->setAtlasIndex(index++);
        if (std::find(_descendants.begin(), _descendants.end(), sprite) == _descendants.end())
            _descendants.push_back(sprite);
    };
    for (Node* child : parent->getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && child->getLocalZOrder() < 0)
            index = fileInOrder(sprite, index);
    if (parent != static_cast<Node*>(this))
        place(parent);
    for (Node* child : parent->getChildren())
        if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && child->getLocalZOrder() >= 0)
            index = fileInOrder(sprite, index);
    return index;
}

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    // Follows the last child down level by level. A last child that is not a sprite ends the
    // descent with the current sprite's index.
    if (!sprite)
        return 0;
    const auto& children = sprite->getChildren();
    if (children.empty())
        return sprite->getAtlasIndex();
    auto* last = dynamic_cast<Sprite*>(children.back());
    return last ? highestAtlasIndexInChild(last) : sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    if (!sprite)
        return 0;
    const auto& children = sprite->getChildren();
    if (children.empty())
        return sprite->getAtlasIndex();
    auto* first = dynamic_cast<Sprite*>(children.front());
    return first ? lowestAtlasIndexInChild(first) : sprite->getAtlasIndex();
}

// The index a new sprite of z order z would take among its siblings.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    if (!sprite)
        return 0;
    Node* parent = sprite->getParent();
    if (!parent)
        return 0;
    // Finds the nearest sprite listed before this one; siblings that are not sprites take no slot
    // and are passed over.
    Sprite* previous = nullptr;
    for (Node* sibling : parent->getChildren()) {
        if (sibling == sprite)
            break;
        if (auto* s = dynamic_cast<Sprite*>(sibling))
            previous = s;
    }
    // First among its siblings: directly under the batch it gets 0. Under a sprite at index 4, a
    // negative z gives 4, the parent's own place, and any other z gives 5, just behind it.
    if (!previous) {
        auto* parentSprite = dynamic_cast<Sprite*>(parent);
        if (parent == static_cast<Node*>(this) || !parentSprite)
            return 0;
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    }
    return highestAtlasIndexInChild(previous) + 1;
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int aTag)
{
    // Calls Node's addChild directly, so neither the texture check nor appendChild runs, and the
    // atlas's quad total stays as it was.
    if (!child || listsDescendant(child))
        return this;
    // Filed only once listed: a child addChild refuses is not the batch's.
    Node::addChild(child, z, aTag);
    if (child->getParent() != this)
        return this;
    // Here z serves as both z order and atlas index. The sprite goes in front of the first one
    // whose index is at least z: among 0, 2, 4, a z of 3 lands before 4.
    child->setAtlasIndex(z);
    _rewriteQuads = true;
    auto at = std::find_if(_descendants.begin(), _descendants.end(),
                           [&](Sprite* s) { return s->getAtlasIndex() >= z; });
    _descendants.insert(at, child);
    child->setBatchNode(this);
    return this;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (!sprite || index < 0)
        return;
    if (!listsDescendant(sprite)) {
        log("SpriteBatchNode::insertQuadFromSprite - the sprite is not one of the batch node's: refused");
        return;
    }
    // Grows until the index fits and one slot is free: index 45 takes a capacity of 29 to 40, then
    // 54. The call to atlasOf has to stay leftmost, as it replaces a null atlas before
    // _textureAtlas is used.
    while (index >= atlasOf(_textureAtlas)->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads())
        increaseAtlasCapacity();
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _rewriteQuads = true;
    _textureAtlas->setTotalQuads(_textureAtlas->getTotalQuads() + 1);
}

void SpriteBatchNode::increaseAtlasCapacity()
{
    // Grows by about a third, rounded down: 29 becomes 40. Adding one first lets even a capacity
    // of 0 grow, to 1, so loops that wait for room make progress.
    const ssize_t quantity = (atlasOf(_textureAtlas)->getCapacity() + 1) * 4 / 3;
    _textureAtlas->resizeCapacity(quantity);
}

void SpriteBatchNode::reserveCapacity(ssize_t newCapacity)
{
    // Only ever grows; a request at or below the present capacity changes nothing.
    if (newCapacity > atlasOf(_textureAtlas)->getCapacity())
        _textureAtlas->resizeCapacity(newCapacity);
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_drawsQuads) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (!_visible)
        return;
    // The node's own transform and children order as any node's visit,
    // without visiting the children: the atlas draws them.
    Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    _transformUpdated = false;
    _contentSizeDirty = false;
    // Must precede the draw, since a refile hands out the indexes that choose the atlas slots.
    sortAllChildren();
    const Camera* camera = Camera::getVisitingCamera();
    // Outside a camera's visit the batch draws regardless; otherwise its mask has to share a bit
    // with the camera's flag.
    if (!camera || (getCameraMask() & static_cast<unsigned short>(camera->getCameraFlag())) != 0)
        draw(renderer, _modelViewTransform, parentFlags);
}

void SpriteBatchNode::updateQuads(Sprite* sprite, const Mat4* parentToBatch, bool parentMoved, bool hidden,
                                  V3F_C4B_T2F_Quad* quads, size_t count)
{
    const ssize_t index = sprite->getAtlasIndex();
    const Mat4& local = sprite->getNodeToParentTransform();
    Mat4 product;
    // A null parentToBatch marks a direct child of the batch, whose local transform already leads
    // into the batch's space, so no product is needed.
    if (parentToBatch)
        Mat4::multiply(*parentToBatch, local, &product);
    const Mat4& toBatch = parentToBatch ? product : local;
    bool moved = parentMoved;
    V3F_C4B_T2F_Quad unused;
    // An index outside the atlas, such as the initial -1, writes to a scratch quad. The call is
    // still made because it reports in moved whether the children must follow.
    V3F_C4B_T2F_Quad* slot = index >= 0 && static_cast<size_t>(index) < count ? &quads[index] : &unused;
    sprite->updateQuadInBatch(slot, toBatch, &moved, _rewriteQuads, hidden);
    // Children of an invisible sprite are still walked, so that their slots are emptied too.
    const bool hideChildren = hidden || !sprite->isVisible();
    for (Node* child : sprite->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child); s && s->getBatchNode() == this)
            updateQuads(s, &toBatch, moved, hideChildren, quads, count);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    TextureAtlas* atlas = _textureAtlas.get();
    if (!renderer || !atlas || _descendants.empty())
        return;
    const size_t count = _descendants.size();
    V3F_C4B_T2F_Quad* quads = atlas->editQuads(count);
    // Returning here leaves _rewriteQuads set, so the next draw still writes the quads anew.
    if (!quads)
        return;
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && sprite->getBatchNode() == this)
            updateQuads(sprite, nullptr, false, false, quads, count);
    // Cleared only after the walk, because updateQuads reads it for the sprites it reaches.
    _rewriteQuads = false;
    _command.setMaterial(atlas->getTexture(), _blendFunc, _glProgram, _glProgramState);
    // The quads are handed over as one run of vertices, four to a quad: 10 sprites make 40.
    _command.useQuads(&quads[0].tl, count * 4);
    _command.reinit(_globalZOrder, transform);
    renderer->addCommand(&_command, this);
}

std::string SpriteBatchNode::getDescription() const
{
    return "<SpriteBatchNode | tag = " + std::to_string(_tag) + ">";
}

} // namespace cc
