// The displays of a bone: skins, the display list and the display manager
// that shows one entry of it as the bone's child.
#include "studio/Armature.h"

#include "2d/ParticleSystem.h"
#include "base/Autoreleased.h"
#include "math/AffineTransform.h"

namespace ccs {

// --- Skin ----------------------------------------------------------------

Skin* Skin::create()
{
    auto* skin = new Skin;
    return cc::autoreleasedIf(skin, skin->init());
}

Skin* Skin::create(const std::string& fileName)
{
    auto* skin = new Skin;
    if (!skin->initWithFile(fileName)) {
        skin->release();
        return nullptr;
    }
    // The name is kept because addDisplay copies it into the display data, where
    // changeDisplayWithName looks for it.
    skin->_displayName = fileName;
    skin->autorelease();
    return skin;
}

Skin* Skin::createWithSpriteFrameName(const std::string& frameName)
{
    auto* skin = new Skin;
    if (!skin->initWithSpriteFrameName(frameName)) {
        skin->release();
        return nullptr;
    }
    skin->_displayName = frameName;
    skin->autorelease();
    return skin;
}

Skin::~Skin() { Bone::link(_bone, nullptr); }

void Skin::setBone(Bone* bone) { Bone::link(_bone, bone); }

void Skin::updateArmatureTransform()
{
    setPosition(_skinData.x, _skinData.y);
    // The rotation is taken from skewX alone; skewY is not read here.
    setRotation(_skinData.skewX);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
}

// --- DisplayManager ------------------------------------------------------

DecorativeDisplay* DecorativeDisplay::create()
{
    auto* display = new DecorativeDisplay;
    display->autorelease();
    return display;
}

DisplayManager* DisplayManager::create(Bone* bone)
{
    auto* manager = new DisplayManager;
    return cc::autoreleasedIf(manager, manager->init(bone));
}

DisplayManager::~DisplayManager() { Bone::link(_bone, nullptr); }

bool DisplayManager::init(Bone* bone)
{
    Bone::link(_bone, bone);
    return true;
}

// The bone holds every display kept in its list, shown or not.
void DisplayManager::keep(DecorativeDisplay* deco)
{
    if (_bone && deco && deco->getDisplay())
        _bone->holdNode(deco->getDisplay());
}

void DisplayManager::letGo(DecorativeDisplay* deco)
{
    // Mirrors keep with the same conditions, so an entry without a node is skipped on both sides.
    if (_bone && deco && deco->getDisplay())
        _bone->letGoNode(deco->getDisplay());
}

void DisplayManager::place(DecorativeDisplay* deco, int index)
{
    // The new node is held before the old one is let go, so replacing an entry by one with the
    // same node does not drop it in between.
    keep(deco);
    // An index outside the list appends. With two entries, index 5 puts the display at 2 and
    // leaves no gap, and -1 is the usual way to ask for the end.
    if (index >= 0 && index < _decoDisplayList.size()) {
        letGo(_decoDisplayList.at(index));
        _decoDisplayList.replace(index, deco);
    } else {
        _decoDisplayList.pushBack(deco);
    }
}

void DisplayManager::initDisplayList(BoneData* boneData)
{
    // The nodes are let go before the list is cleared, as the entries are what leads to them. The
    // new entries are appended one by one, so display indexes follow the order of displayDataList.
    for (DecorativeDisplay* deco : _decoDisplayList)
        letGo(deco);
    _decoDisplayList.clear();
    if (boneData)
        for (DisplayData* data : boneData->displayDataList)
            place(makeDisplay(data), -1);
}

// Gives an entry even when no node could be made, so the indexes of the displays after it do not
// shift. Such an entry holds a null node, which keep and letGo skip and which shows as nothing.
DecorativeDisplay* DisplayManager::makeDisplay(DisplayData* displayData) const
{
    auto* deco = DecorativeDisplay::create();
    deco->setDisplayData(displayData);
    cc::Node* node = nullptr;
    switch (displayData->displayType) {
    case kDisplaySprite: {
        Skin* skin = Skin::createWithSpriteFrameName(displayData->displayName);
        // A missing sprite frame gives an empty skin that still carries the name, so the entry can
        // be found by name and shown.
        if (!skin) {
            skin = Skin::create();
            skin->setDisplayName(displayData->displayName);
        }
        // The skin data has to be set before updateArmatureTransform, which copies it into the
        // node's position, rotation and scale.
        if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData))
            skin->setSkinData(sprite->skinData);
        skin->setBone(_bone);
        skin->updateArmatureTransform();
        node = skin;
        break;
    }
    case kDisplayArmature:
        node = Armature::create(displayData->displayName, _bone);
        break;
    case kDisplayParticle: node = cc::ParticleSystemQuad::create(displayData->displayName); break;
    default: break;
    }
    deco->setDisplay(node);
    return deco;
}

void DisplayManager::addDisplay(DisplayData* displayData, int index)
{
    if (!displayData)
        return;
    place(makeDisplay(displayData), index);
    if (index == _displayIndex) {
        // The index already equals the wanted one, so changeDisplayWithIndex would return early
        // and leave the old node on the bone. Setting -1 first gets past that test.
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

bool DisplayManager::holdsBone(const cc::Node* node, const char* call) const
{
    // A shown display becomes a child of the bone, so a node that itself holds the bone would
    // close a loop in the tree.
    if (!node || !_bone || !holdsThroughBones(node, _bone))
        return false;
    cc::log("DisplayManager::%s - the display holds the bone: refused", call);
    return true;
}

void DisplayManager::addDisplay(cc::Node* display, int index)
{
    if (!display || holdsBone(display, "addDisplay"))
        return;
    DisplayData* data = nullptr;
    // The data is made to fit the node's class, because getDisplayRenderNodeType answers from the
    // data and not from the node. Only skins and armatures pass on a name here.
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        auto* sprite = SpriteDisplayData::create();
        sprite->displayName = skin->getDisplayName();
        skin->setBone(_bone);
        data = sprite;
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        data = ArmatureDisplayData::create();
        data->displayName = armature->getName();
    } else if (dynamic_cast<cc::ParticleSystem*>(display)) {
        data = ParticleDisplayData::create();
    } else {
        data = DisplayData::create();
    }
    auto* deco = DecorativeDisplay::create();
    deco->setDisplayData(data);
    deco->setDisplay(display);
    place(deco, index);
    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || index >= _decoDisplayList.size())
        return;
    // The shown display is taken off the bone while its entry still holds it. This also sets
    // _displayIndex to -1, so the shift below does not apply.
    if (index == _displayIndex)
        changeDisplayWithIndex(-1, false);
    letGo(_decoDisplayList.at(index));
    _decoDisplayList.erase(index);
    // The entries behind the removed one move down by one: with 3 shown, removing 1 makes it 2,
    // still the same node.
    if (_displayIndex > index)
        --_displayIndex;
}

void DisplayManager::show(cc::Node* node)
{
    if (_shown == node)
        return;
    // Passing false keeps the node's actions and scheduled callbacks, so it can go on when it is
    // shown again.
    if (_shown && _shown->getParent())
        _shown->removeFromParentAndCleanup(false);
    // The bone must not keep an armature that is no longer shown. When the new node is an armature
    // it is set again below.
    if (_bone && _bone->getChildArmature() && _bone->getChildArmature() != node)
        _bone->setChildArmature(nullptr);
    _shown = node;
    if (!node)
        return;
    // Visibility belongs to the manager, so a node shown after setVisible(false) starts hidden.
    node->setVisible(_visible);
    if (_bone) {
        // addChild expects a node without a parent, and a caller's display may still sit under
        // another one.
        if (node->getParent())
            node->removeFromParentAndCleanup(false);
        _bone->addChild(node);
        if (auto* armature = dynamic_cast<Armature*>(node))
            _bone->setChildArmature(armature);
    }
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    // -1 is valid and means that nothing is shown; any other index outside the list is ignored.
    if (index < -1 || index >= _decoDisplayList.size())
        return;
    // Force only gets past this test. When the node is the one already shown, show still returns
    // without attaching it again.
    if (index == _displayIndex && !force && !_forceChangeDisplay)
        return;
    // A display kept before its node came to hold the bone is not shown.
    cc::Node* node = index < 0 ? nullptr : _decoDisplayList.at(index)->getDisplay();
    // A refusal leaves both the index and the shown node as they were. The node already on the
    // bone is not checked again.
    if (node != _shown && holdsBone(node, "changeDisplayWithIndex"))
        return;
    _displayIndex = index;
    show(node);
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force)
{
    // The first entry of that name wins, and an unknown name leaves the current display as it is.
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

cc::Node* DisplayManager::getDisplayRenderNode() const { return _shown; }

DisplayType DisplayManager::getDisplayRenderNodeType() const
{
    DecorativeDisplay* deco = getCurrentDecorativeDisplay();
    return deco && deco->getDisplayData() ? deco->getDisplayData()->displayType : kDisplayNone;
}

void DisplayManager::setVisible(bool visible)
{
    // Remembered even when nothing is shown, for show to apply to the next node.
    _visible = visible;
    if (_shown)
        _shown->setVisible(visible);
}

cc::Size DisplayManager::getContentSize() const { return _shown ? _shown->getContentSize() : cc::Size::ZERO; }

cc::Rect DisplayManager::getBoundingBox() const { return _shown ? _shown->getBoundingBox() : cc::Rect::ZERO; }

cc::Vec2 DisplayManager::getAnchorPoint() const { return _shown ? _shown->getAnchorPoint() : cc::Vec2::ZERO; }

cc::Vec2 DisplayManager::getAnchorPointInPoints() const
{
    return _shown ? _shown->getAnchorPointInPoints() : cc::Vec2::ZERO;
}

bool DisplayManager::containPoint(const cc::Vec2& point)
{
    if (!_shown || !_visible)
        return false;
    const cc::Size size = _shown->getContentSize();
    // The point is in world coordinates and is tested against the upright box around the
    // transformed rectangle. A square of 100 turned by 45 degrees gets a box about 141 wide, so
    // points near the box's corners count as inside although the square does not cover them.
    const cc::Rect box = cc::RectApplyTransform(cc::Rect(0, 0, size.width, size.height),
                                                _shown->getNodeToWorldTransform());
    return box.containsPoint(point);
}

bool DisplayManager::containPoint(float x, float y)
{
    cc::Vec2 point(x, y);
    return containPoint(point);
}

} // namespace ccs
