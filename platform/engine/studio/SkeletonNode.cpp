/*
 * Keeps two lists beside a bone's ordinary children: its child bones and its skins. The overrides
 * for adding and removing children hold these lists in step with the scene tree. Walks over the
 * child bones gather the bones and skins below, while switching skins changes only their
 * visibility and detaches nothing. The skeleton resolves bone names by such a walk on each
 * request, and a skin group is just a stored map from bone name to skin name. With debug drawing
 * on, a bone also submits two triangles for its rack.
 */
#include "studio/SkeletonNode.h"

#include "2d/Sprite.h"
#include "base/Autoreleased.h"
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace ccs {
namespace timeline {

BoneNode* BoneNode::create()
{
    auto* bone = new BoneNode();
    return cc::autoreleasedIf(bone, bone->init());
}

BoneNode* BoneNode::create(int length)
{
    BoneNode* bone = create();
    if (bone)
        bone->setDebugDrawLength(float(length));
    return bone;
}

// The bone is listed only after the base call and only if its parent is now this node, so an add
// that did not take effect leaves no entry. The contains test keeps an entry from appearing twice.
void BoneNode::addChild(cc::Node* child, int localZOrder, const std::string& name)
{
    Node::addChild(child, localZOrder, name);
    if (auto* bone = dynamic_cast<BoneNode*>(child); bone && bone->getParent() == this && !_childBones.contains(bone))
        _childBones.pushBack(bone);
}

void BoneNode::addChild(cc::Node* child, int localZOrder, int tag)
{
    Node::addChild(child, localZOrder, tag);
    if (auto* bone = dynamic_cast<BoneNode*>(child); bone && bone->getParent() == this && !_childBones.contains(bone))
        _childBones.pushBack(bone);
}

// The cast reads the child, so it has to come before the base call, which may drop the last
// reference to it. Erasing from the skins as well means a removed skin can no longer be displayed
// here.
void BoneNode::removeChild(cc::Node* child, bool cleanup)
{
    if (auto* bone = dynamic_cast<BoneNode*>(child))
        _childBones.eraseObject(bone);
    _boneSkins.eraseObject(child);
    Node::removeChild(child, cleanup);
}

void BoneNode::removeAllChildrenWithCleanup(bool cleanup)
{
    _childBones.clear();
    _boneSkins.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void BoneNode::addSkin(cc::Node* skin, bool display, bool hideOthers)
{
    // For a skin already held, the display and hideOthers arguments are ignored too; use
    // displaySkin to change what is shown.
    if (!skin || _boneSkins.contains(skin))
        return;
    // A skin that already has a parent is listed but stays where it is in the tree.
    if (!skin->getParent())
        addChild(skin);
    _boneSkins.pushBack(skin);
    // Brings a new sprite in line with the skins that received the blend function through
    // setBlendFunc earlier.
    if (auto* sprite = dynamic_cast<cc::Sprite*>(skin))
        sprite->setBlendFunc(_blendFunc);
    if (display)
        displaySkin(skin, hideOthers);
    else
        skin->setVisible(false);
}

void BoneNode::addSkin(cc::Node* skin, bool display) { addSkin(skin, display, false); }

// Takes the skin off the list only. It remains a child with its present visibility, unlike after
// removeChild.
void BoneNode::removeFromBoneSkins(cc::Node* skin) { _boneSkins.eraseObject(skin); }

void BoneNode::displaySkin(cc::Node* skin, bool hideOthers)
{
    // Without the membership test, an unknown skin with hideOthers would hide everything the bone
    // shows.
    if (!skin || !_boneSkins.contains(skin))
        return;
    for (cc::Node* each : _boneSkins)
        if (each == skin)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
}

void BoneNode::displaySkin(const std::string& skinName, bool hideOthers)
{
    // The name is looked for before anything changes, because the second loop hides as it goes.
    // With skins "sword", "sword" and "axe", showing "sword" alone shows both swords and hides the
    // axe, while "bow" changes nothing.
    bool found = false;
    for (cc::Node* each : _boneSkins)
        found = found || each->getName() == skinName;
    if (!found)
        return;
    for (cc::Node* each : _boneSkins)
        if (each->getName() == skinName)
            each->setVisible(true);
        else if (hideOthers)
            each->setVisible(false);
}

cc::Vector<cc::Node*> BoneNode::getVisibleSkins() const
{
    cc::Vector<cc::Node*> visible;
    for (cc::Node* skin : _boneSkins)
        if (skin->isVisible())
            visible.pushBack(skin);
    return visible;
}

cc::Vector<cc::Node*> BoneNode::getAllSubSkins() const
{
    cc::Vector<cc::Node*> skins = _boneSkins;
    // getAllSubBones is already flat, so each bone gives only its own skins; asking for their
    // sub-skins would list deeper ones repeatedly.
    for (BoneNode* bone : getAllSubBones())
        skins.pushBack(bone->getSkins());
    return skins;
}

cc::Rect BoneNode::getVisibleSkinsRect() const
{
    cc::Rect rect;
    // The first visible box replaces the empty rectangle instead of being joined to it. Otherwise
    // a box from (10, 10) to (20, 20) would be stretched to the origin. With no visible skin the
    // empty rectangle is returned.
    bool first = true;
    for (cc::Node* skin : _boneSkins) {
        if (!skin->isVisible())
            continue;
        rect = first ? skin->getBoundingBox() : rect.unionWithRect(skin->getBoundingBox());
        first = false;
    }
    return rect;
}

// A bone comes before the bones below it: children A, with A1 under it, and B give A, A1, B. The
// walk follows child bones only, so a bone placed under a plain node is not found.
cc::Vector<BoneNode*> BoneNode::getAllSubBones() const
{
    cc::Vector<BoneNode*> bones;
    for (BoneNode* bone : _childBones) {
        bones.pushBack(bone);
        bones.pushBack(bone->getAllSubBones());
    }
    return bones;
}

SkeletonNode* BoneNode::getRootSkeletonNode() const
{
    SkeletonNode* root = nullptr;
    // Goes up to the top and keeps overwriting the result, so the last, outermost skeleton
    // remains. The search starts at the parent, so a topmost skeleton gets null for itself.
    for (cc::Node* node = getParent(); node; node = node->getParent())
        if (auto* skeleton = dynamic_cast<SkeletonNode*>(node))
            root = skeleton;
    return root;
}

// The rack's widest point lies a quarter of the way from the joint.
void BoneNode::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || !_debugDrawEnabled || _debugDrawLength <= 0 || _debugDrawWidth <= 0)
        return;
    const float length = _debugDrawLength, half = _debugDrawWidth / 2;
    // Clamps before scaling so that values outside 0 .. 1 cannot wrap in a byte; 0.4 becomes 102.
    auto byte = [](float v) { return static_cast<cc::GLubyte>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    const cc::Color4F& c = _debugDrawColor;
    const cc::Color4B color(byte(c.r), byte(c.g), byte(c.b), byte(c.a * _displayedOpacity / 255.0f));
    auto corner = [&color](float x, float y) {
        cc::V3F_C4B_T2F v;
        v.vertices = cc::Vec3(x, y, 0);
        v.colors = color;
        return v;
    };
    // With the default length 50 and width 4 the corners are (0, 0), (12.5, 2), (50, 0) and (12.5,
    // -2). The two triangles share the edge from joint to tip.
    const cc::V3F_C4B_T2F joint = corner(0, 0), upper = corner(length / 4, half), tip = corner(length, 0),
                          lower = corner(length / 4, -half);
    // The command is a member because the renderer is given its address; a local one would be gone
    // when the queue is drawn.
    _rackCommand.init(_globalZOrder, nullptr, cc::BlendFunc::ALPHA_NON_PREMULTIPLIED,
                      {joint, lower, tip, joint, tip, upper}, transform);
    renderer->addCommand(&_rackCommand, this);
}

void BoneNode::setBlendFunc(const cc::BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    for (cc::Node* skin : _boneSkins)
        if (auto* sprite = dynamic_cast<cc::Sprite*>(skin))
            sprite->setBlendFunc(blendFunc);
}

SkeletonNode* SkeletonNode::create()
{
    auto* skeleton = new SkeletonNode();
    return cc::autoreleasedIf(skeleton, skeleton->init());
}

// Collects the bones anew on each call, so renamed or moved bones need no upkeep. The first match
// in depth-first order wins, and the skeleton itself is not among the candidates.
BoneNode* SkeletonNode::getBoneNode(const std::string& boneName)
{
    for (BoneNode* bone : getAllSubBones())
        if (bone->getName() == boneName)
            return bone;
    return nullptr;
}

cc::Map<std::string, BoneNode*> SkeletonNode::getAllSubBonesMap() const
{
    cc::Map<std::string, BoneNode*> bones;
    // The test keeps the first bone of a name, in agreement with getBoneNode.
    for (BoneNode* bone : getAllSubBones())
        if (!bones.at(bone->getName()))
            bones.insert(bone->getName(), bone);
    return bones;
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap)
{
    // Entries with an unknown bone are skipped and the rest still apply. A bone that lacks the
    // named skin, or is not in the map, keeps what it shows.
    for (const auto& entry : boneSkinNameMap)
        if (BoneNode* bone = getBoneNode(entry.first))
            bone->displaySkin(entry.second, true);
}

void SkeletonNode::changeSkins(const std::string& skinGroupName)
{
    auto group = _skinGroups.find(skinGroupName);
    if (group != _skinGroups.end())
        changeSkins(group->second);
}

void SkeletonNode::addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap)
{
    // Replaces an earlier group of the same name as a whole. Names are resolved only in
    // changeSkins, so a group may be added before its bones exist.
    _skinGroups[std::move(groupName)] = std::move(boneSkinNameMap);
}

} // namespace timeline
} // namespace ccs
