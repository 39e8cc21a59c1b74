// The bone tree of a studio skeleton. A bone node holds skins (nodes it
// shows, one or several at a time) and child bones, a blend function for
// its sprite skins and debug-drawing settings; the skeleton node is the root
// bone, finds its bones by name and switches named groups of skins.
// Real: skins, bones, groups, visibility, the visible skins' rectangle, and
// with debug drawing on each bone's rack: a kite along the bone's x axis of
// the debug length and width in the debug colour, beneath its skins.
#pragma once

#include <map>
#include <string>

#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "base/Field.h"
#include "base/Map.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "renderer/TrianglesCommand.h"

namespace ccs {
namespace timeline {

class SkeletonNode;

class BoneNode : public cc::Node, public cc::BlendProtocol {
public:
    static BoneNode* create();
    // `length` is the debug-drawing length.
    static BoneNode* create(int length);

    // A child that is a bone node is also a child bone.
    using cc::Node::addChild;
    void addChild(cc::Node* child, int localZOrder, const std::string& name) override;
    void addChild(cc::Node* child, int localZOrder, int tag) override;
    void removeChild(cc::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Adds the skin as a child; shown when `display` (hiding the others when
    // `hideOthers`), else hidden. A skin already held is not added again.
    virtual void addSkin(cc::Node* skin, bool display, bool hideOthers);
    virtual void addSkin(cc::Node* skin, bool display);
    virtual void removeFromBoneSkins(cc::Node* skin);
    // Shows the skin (or the skins of that name); hides the others when
    // `hideOthers`. A skin the bone does not hold changes nothing.
    virtual void displaySkin(cc::Node* skin, bool hideOthers);
    virtual void displaySkin(const std::string& skinName, bool hideOthers);
    virtual cc::Vector<cc::Node*> getVisibleSkins() const;
    const cc::Vector<cc::Node*>& getSkins() const { return _boneSkins; }
    // The skins of this bone and of every bone below it.
    virtual cc::Vector<cc::Node*> getAllSubSkins() const;
    // The union of the visible skins' boxes, in this bone's space.
    virtual cc::Rect getVisibleSkinsRect() const;

    const cc::Vector<BoneNode*>& getChildBones() const { return _childBones; }
    // Every bone below this one, depth first.
    virtual cc::Vector<BoneNode*> getAllSubBones() const;
    // The outermost skeleton node among the ancestors; null outside one.
    virtual SkeletonNode* getRootSkeletonNode() const;

    // Passed on to the skins that are sprites.
    void setBlendFunc(const cc::BlendFunc& blendFunc) override;
    const cc::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The rack, while debug drawing is on.
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;

    CC_FLAG(_debugDrawEnabled, DebugDrawEnabled, false)
    CC_FIELD(float, _debugDrawLength, DebugDrawLength, 50.0f)
    CC_FIELD(float, _debugDrawWidth, DebugDrawWidth, 4.0f)
    CC_FIELD_REF(cc::Color4F, _debugDrawColor, DebugDrawColor, cc::Color4F(0.4f, 0.4f, 0.4f, 1.0f))

protected:
    cc::Vector<cc::Node*> _boneSkins;
    cc::Vector<BoneNode*> _childBones;
    cc::BlendFunc _blendFunc = cc::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    cc::TrianglesCommand _rackCommand;
};

class SkeletonNode : public BoneNode {
public:
    static SkeletonNode* create();

    // The bone of that name anywhere below the skeleton; null when none.
    BoneNode* getBoneNode(const std::string& boneName);
    // Every bone below the skeleton by name (the first one of a name).
    cc::Map<std::string, BoneNode*> getAllSubBonesMap() const;
    // Shows, for each bone name, the skin of that name, hiding the bone's
    // other skins.
    void changeSkins(const std::map<std::string, std::string>& boneSkinNameMap);
    // The same for a group added before; an unknown group changes nothing.
    void changeSkins(const std::string& skinGroupName);
    void addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap);

private:
    std::map<std::string, std::map<std::string, std::string>> _skinGroups;
};

} // namespace timeline
} // namespace ccs
