/*
 * Puts a dragonBones armature on screen with engine nodes. A display node and its armature point
 * at each other, and attaching or detaching moves the slots' nodes into or out of that display. A
 * slot chooses one node to show for its display index, a child armature's display, a triangle mesh
 * or a sprite, then hides the others and writes pose, colour, blend and z order to them. Mesh
 * poses are baked into the vertices, while the other nodes are placed by the bone's matrix. The
 * atlas data cuts a texture into the sprite frames that slots are given, and sprites and meshes
 * both rely on its convention for rotated regions.
 */
#include "CCArmatureDisplay.h"

#include "2d/EventDispatcher.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace dragonBones {

CCArmatureDisplay* CCArmatureDisplay::create()
{
    auto* display = new CCArmatureDisplay();
    if (!display->init()) {
        delete display;
        return nullptr;
    }
    // Slots' colours multiply down the tree as node colours do.
    display->setCascadeOpacityEnabled(true);
    display->setCascadeColorEnabled(true);
    // The caller gets no reference of its own: it must add the node to a parent or retain it
    // before the autorelease pool drains.
    display->autorelease();
    return display;
}

CCArmatureDisplay::CCArmatureDisplay()
{
    auto* dispatcher = new cc::EventDispatcher();
    _dispatcher = dispatcher;
    // The new dispatcher starts with one reference and the RefPtr adds another; dropping the first
    // leaves the RefPtr as sole owner.
    dispatcher->release();
}

CCArmatureDisplay::~CCArmatureDisplay()
{
    dispose(false);
}

// An armature shows on one display: the one it showed on lets it go, and
// its slots' nodes come into this one.
void CCArmatureDisplay::dbInit(Armature* armature)
{
    // Initialising again with the same armature skips the detach, so its slots' nodes stay where
    // they are.
    if (_armature != nullptr && _armature != armature)
        dbClear();
    _armature = armature;
    if (armature == nullptr || armature->getProxy() == this)
        return;
    if (IArmatureProxy* previous = armature->getProxy())
        previous->dbClear();
    // The proxy is set before the slots move, because CCSlot::_moveDisplay takes its container
    // from the armature's display proxy.
    armature->setProxy(this);
    for (Slot* slot : armature->getSlots())
        slot->_moveDisplay(armature);
}

// The armature forgets this display and its slots' nodes leave it, so
// nothing names the display when it goes.
void CCArmatureDisplay::dbClear()
{
    Armature* armature = _armature;
    _armature = nullptr;
    // An armature that has since gone to another display is left alone; clearing its proxy here
    // would detach it from that one.
    if (armature == nullptr || armature->getProxy() != this)
        return;
    armature->setProxy(nullptr);
    for (Slot* slot : armature->getSlots())
        slot->_moveDisplay(nullptr);
}

void CCArmatureDisplay::dbUpdate() {}

void CCArmatureDisplay::dispose(bool)
{
    if (_armature != nullptr) {
        Armature* armature = _armature;
        // The pointer is cleared before the armature is disposed, so a nested call to dispose or
        // dbClear finds null and does nothing.
        _armature = nullptr;
        armature->dispose();
    }
}

Animation* CCArmatureDisplay::getAnimation() const
{
    return _armature != nullptr ? _armature->getAnimation() : nullptr;
}

bool CCArmatureDisplay::hasDBEventListener(const std::string& type) const
{
    return _dispatcher->hasEventListener(type);
}

void CCArmatureDisplay::dispatchDBEvent(const std::string& type, EventObject* value)
{
    // A listener may remove this display, whose dispatcher is running.
    cc::RefPtr<CCArmatureDisplay> self(this);
    _dispatcher->dispatchCustomEvent(type, value);
}

void CCArmatureDisplay::addDBEventListener(const std::string& type,
                                           const std::function<void(EventObject*)>& listener)
{
    if (!listener)
        return;
    // The cast relies on the event's user data being an EventObject, as dispatchDBEvent passes it.
    // Events sent straight through getDBEventDispatcher must keep to that too.
    _dispatcher->addCustomEventListener(
        type, [listener](cc::EventCustom* event) { listener(static_cast<EventObject*>(event->getUserData())); });
}

// Removes all listeners of the type. The second argument is not read, since std::function objects
// cannot be compared with each other.
void CCArmatureDisplay::removeDBEventListener(const std::string& type, const std::function<void(EventObject*)>&)
{
    _dispatcher->removeCustomEventListeners(type);
}

namespace {

// The blend function of a slot's blend mode for a texture.
cc::BlendFunc blendOf(const std::string& mode, bool premultiplied)
{
    constexpr unsigned kOne = 1, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303, kDstColor = 0x0306,
                       kOneMinusSrcColor = 0x0301;
    // A premultiplied texel already carries its alpha, so it is added as it is; otherwise the
    // blend has to scale it by alpha.
    if (mode == "add")
        return {premultiplied ? kOne : kSrcAlpha, kOne};
    if (mode == "multiply")
        return {kDstColor, kOneMinusSrcAlpha};
    if (mode == "screen")
        return {kOne, kOneMinusSrcColor};
    // A mode that matches none of the names above, "normal" among them, gets ordinary alpha
    // blending.
    return premultiplied ? cc::BlendFunc::ALPHA_PREMULTIPLIED : cc::BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

}  // namespace

MeshDisplay* MeshDisplay::create()
{
    auto* mesh = new MeshDisplay();
    if (!mesh->init()) {
        delete mesh;
        return nullptr;
    }
    mesh->autorelease();
    return mesh;
}

// The corners already built keep the old region's texture coordinates, so setMesh must follow a
// change of region. A null frame leaves no texture, and draw then does nothing.
void MeshDisplay::setRegion(cc::SpriteFrame* frame)
{
    _frame = frame;
}

cc::Texture2D* MeshDisplay::getTexture() const
{
    return _frame != nullptr ? _frame->getTexture() : nullptr;
}

void MeshDisplay::setMesh(const std::vector<float>& positions, const std::vector<float>& uvs,
                          const std::vector<unsigned short>& triangles)
{
    // Cleared before the checks, so a missing texture leaves an empty mesh rather than the last
    // triangles. The size check also guards the divisions below.
    _corners.clear();
    cc::Texture2D* texture = getTexture();
    if (texture == nullptr || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0)
        return;
    // The picture's size; a rotated one stands turned a quarter clockwise in
    // the image, its left edge along the region's top.
    const cc::Rect& region = _frame->getRectInPixels();
    const bool rotated = _frame->isRotated();
    const float width = static_cast<float>(texture->getPixelsWide());
    const float height = static_cast<float>(texture->getPixelsHigh());
    // A vertex needs both a position and a uv pair: 8 position floats with 6 uv floats give 3
    // usable vertices.
    const std::size_t count = std::min(positions.size(), uvs.size()) / 2;
    _corners.reserve(triangles.size());
    for (unsigned short index : triangles) {
        // Indices come from the data; one at or past the count would read beyond the arrays.
        if (index >= count)
            continue;
        cc::V3F_C4B_T2F corner;
        corner.vertices = cc::Vec3(positions[index * 2], positions[index * 2 + 1], 0.0f);
        const float u = uvs[index * 2], v = uvs[index * 2 + 1];
        // The region's size is that of the upright picture. For a 40 by 20 picture stored rotated
        // at (100, 50), uv (0, 0) lands on texel (120, 50) and uv (0, 1) on (100, 50), so the left
        // edge runs along the top.
        const float x = rotated ? (1.0f - v) * region.size.height : u * region.size.width;
        const float y = rotated ? u * region.size.width : v * region.size.height;
        corner.texCoords = cc::Tex2F((region.origin.x + x) / width, (region.origin.y + y) / height);
        _corners.push_back(corner);
    }
    // Cuts the list to whole triangles: 7 corners become 6.
    _corners.resize(_corners.size() / 3 * 3);
}

void MeshDisplay::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t)
{
    cc::Texture2D* texture = getTexture();
    if (renderer == nullptr || texture == nullptr || _corners.empty())
        return;
    const bool premultiplied = texture->hasPremultipliedAlpha();
    const float alpha = getDisplayedOpacity() / 255.0f;
    const cc::Color3B& rgb = getDisplayedColor();
    // Premultiplied texels need the tint scaled by opacity as well: red 200 at opacity 128 becomes
    // 100. Otherwise the blend function applies the alpha and the tint stays whole.
    const float shade = premultiplied ? alpha : 1.0f;
    const cc::Color4B color(static_cast<cc::GLubyte>(rgb.r * shade), static_cast<cc::GLubyte>(rgb.g * shade),
                            static_cast<cc::GLubyte>(rgb.b * shade), getDisplayedOpacity());
    // The tint goes on a copy, which is then handed to the command; _corners stays as setMesh
    // built it for the next draw.
    std::vector<cc::V3F_C4B_T2F> corners(_corners);
    for (cc::V3F_C4B_T2F& corner : corners)
        corner.colors = color;
    // The command is a member because the renderer queues its address and reads it after draw has
    // returned.
    if (_command == nullptr)
        _command = std::make_unique<cc::TrianglesCommand>();
    _command->init(_globalZOrder, texture, blendOf(_blendMode, premultiplied), std::move(corners), transform);
    renderer->addCommand(_command.get(), this);
}

void CCSlot::setFrames(std::vector<cc::RefPtr<cc::SpriteFrame>> frames)
{
    _frames = std::move(frames);
    _updateDisplay();
}

// Does not give the nodes a parent; _moveDisplay puts them in the container.
void CCSlot::setChildDisplays(std::vector<cc::RefPtr<cc::Node>> nodes)
{
    _childDisplays = std::move(nodes);
    _updateDisplay();
}

cc::Node* CCSlot::getShownNode() const
{
    const int index = getDisplayIndex();
    if (index < 0)
        return nullptr;
    const std::size_t at = static_cast<std::size_t>(index);
    // A child display at the index wins over whatever type the template names.
    if (at < _childDisplays.size() && _childDisplays[at] != nullptr)
        return _childDisplays[at].get();
    const DisplayTemplate* data = currentDisplayData();
    if (data != nullptr && data->type == "mesh")
        return _mesh.get();
    // Without a template the slot is treated as an image, so a frame alone is enough to show the
    // sprite.
    if (data != nullptr && data->type != "image")
        return nullptr;
    return at < _frames.size() && _frames[at] != nullptr ? _display.get() : nullptr;
}

void CCSlot::_updateDisplay()
{
    const int index = getDisplayIndex();
    // An index of -1 wraps to a huge value here, so the sign is tested before this is used to look
    // up a frame.
    const std::size_t at = static_cast<std::size_t>(index);
    cc::SpriteFrame* frame = index >= 0 && at < _frames.size() ? _frames[index].get() : nullptr;
    const DisplayTemplate* data = currentDisplayData();
    // The mesh node is made on first need, and only once there is a container to hold it. Until
    // then getShownNode returns null for a mesh.
    if (data != nullptr && data->type == "mesh" && _mesh == nullptr && _container != nullptr) {
        _mesh = MeshDisplay::create();
        if (_mesh != nullptr) {
            _container->addChild(_mesh.get(), getZOrder());
            // Earlier colour changes never reached the new node, so the slot's present colour is
            // applied now.
            _updateColor();
        }
    }
    if (_mesh != nullptr)
        _mesh->setRegion(data != nullptr && data->type == "mesh" ? frame : nullptr);
    // Asked only after the mesh may have been created, or the first mesh shown would count as
    // nothing shown.
    cc::Node* shown = getShownNode();
    if (auto* sprite = dynamic_cast<cc::Sprite*>(_display.get())) {
        if (shown == sprite) {
            // Anchors count up from the bottom while pivots count down: a pivotY of 0.25 gives an
            // anchor y of 0.75.
            sprite->setSpriteFrame(frame);
            // The pivot is a fraction of the region from its top left.
            sprite->setAnchorPoint(data != nullptr ? cc::Vec2(data->pivotX, 1.0f - data->pivotY) : cc::Vec2(0.5f, 0.5f));
        }
        sprite->setVisible(shown == sprite && getVisible());
    }
    if (_mesh != nullptr)
        _mesh->setVisible(shown == _mesh.get() && getVisible());
    for (const auto& node : _childDisplays)
        if (node != nullptr)
            node->setVisible(node.get() == shown && getVisible());
    // Follows the frame change, since the sprite's blend depends on whether its new texture is
    // premultiplied. The transform comes last because it rebuilds the mesh's texture coordinates
    // from the region set above.
    _updateBlendMode();
    _updateTransform();
}

void CCSlot::_updateBlendMode()
{
    if (auto* sprite = dynamic_cast<cc::Sprite*>(_display.get()))
        if (cc::Texture2D* texture = sprite->getTexture())
            sprite->setBlendFunc(blendOf(blendMode, texture->hasPremultipliedAlpha()));
    // The mesh takes just the mode's name and works out the blend function at each draw.
    if (_mesh != nullptr)
        _mesh->setBlendMode(blendMode);
}

namespace {

// A node placed by a map of the data's space (y down) into its parent's (y up).
void place(cc::Node* node, const Matrix& matrix)
{
    const Transform pose = matrix.decompose(node->getRotationSkewY());
    // Only y changes sign. Angles keep theirs, because a positive node rotation turns clockwise on
    // screen, as a positive angle does in a y-down space.
    node->setPosition(pose.x, -pose.y);
    // With no skew both values are equal, which is a plain rotation; the skew goes on the X side
    // alone.
    node->setRotationSkewX(pose.rotation + pose.skew);
    node->setRotationSkewY(pose.rotation);
    node->setScaleX(pose.scaleX);
    node->setScaleY(pose.scaleY);
}

}  // namespace

void CCSlot::_updateTransform()
{
    cc::Node* shown = getShownNode();
    if (shown == nullptr)
        return;
    updateGlobalMatrix();
    // The mesh node itself is never placed: the bones' motion is already in its vertices, and
    // placing it too would apply the pose twice.
    if (shown != _mesh.get()) {
        if (getParent() != nullptr)
            place(shown, getGlobalMatrix());
        return;
    }
    const DisplayTemplate* data = currentDisplayData();
    // When no vertices can be had, the mesh keeps the triangles it had.
    if (data == nullptr || !meshVertices(_positions))
        return;
    // Odd entries are the y values, turned from y down to y up: (10, 5) becomes (10, -5). This
    // works in place, so meshVertices has to write fresh values on each call.
    for (std::size_t i = 1; i < _positions.size(); i += 2)
        _positions[i] = -_positions[i];
    _mesh->setMesh(_positions, data->uvs, data->triangles);
}

void CCSlot::_updateColor()
{
    const ColorTransform& color = getColor();
    auto channel = [](float multiplier, float offset) {
        // Clamped before the cast, as a float outside a byte's range has no defined conversion. A
        // multiplier of 0.5 with offset 20 gives 147.5, rounded to 148; 1.2 with no offset gives
        // 306, held at 255.
        return static_cast<cc::GLubyte>(std::min(255.0f, std::max(0.0f, std::round(255.0f * multiplier + offset))));
    };
    // Offsets are added to a full channel: exact on white texels.
    const cc::GLubyte opacity = channel(color.alphaMultiplier, color.alphaOffset);
    const cc::Color3B tint(channel(color.redMultiplier, color.redOffset),
                           channel(color.greenMultiplier, color.greenOffset),
                           channel(color.blueMultiplier, color.blueOffset));
    for (cc::Node* node : displayNodes()) {
        node->setOpacity(opacity);
        node->setColor(tint);
    }
}

void CCSlot::_updateZOrder()
{
    for (cc::Node* node : displayNodes())
        node->setLocalZOrder(getZOrder());
}

// Hidden nodes are included, so colour, z order and parent are already right when one is shown
// later. The pointers are borrowed from the slot's own references.
std::vector<cc::Node*> CCSlot::displayNodes() const
{
    std::vector<cc::Node*> nodes;
    for (cc::Node* node : {_display.get(), static_cast<cc::Node*>(_mesh.get())})
        if (node != nullptr)
            nodes.push_back(node);
    for (const auto& node : _childDisplays)
        if (node != nullptr)
            nodes.push_back(node.get());
    return nodes;
}

void CCSlot::setCCDisplay(cc::Node* value)
{
    // Climbs from the slot's armature through each parent slot's armature, checking each display
    // and the nodes above it. Holding one of those would close a loop of ownership. A null value
    // skips the walk and clears the display.
    for (const Armature* above = getArmature(); value != nullptr && above != nullptr;
         above = above->getParent() != nullptr ? above->getParent()->getArmature() : nullptr)
        for (const cc::Node* holder = above->getDisplayProxy(); holder != nullptr; holder = holder->getParent())
            if (holder == value) {
                cc::log("CCSlot::setCCDisplay - the node holds the slot's armature: refused");
                return;
            }
    _display = value;
}

void CCSlot::_moveDisplay(Armature* armature)
{
    cc::Node* container = armature != nullptr ? armature->getDisplayProxy() : nullptr;
    _container = container;
    for (cc::Node* node : displayNodes()) {
        // Nodes already in the right place keep their parent. The others are removed without
        // cleanup, so their running actions and schedules survive the move.
        if (node->getParent() == container)
            continue;
        // The node is held by the slot while it changes parents.
        node->removeFromParentAndCleanup(false);
        if (container != nullptr)
            container->addChild(node, getZOrder());
    }
}

// Only a visible sprite can be hit; a shown mesh or child armature gives false. The bounding box
// is in the parent's space, so the point must be in the container's coordinates.
bool CCSlot::containsPoint(float x, float y)
{
    cc::Node* shown = getShownNode();
    return shown != nullptr && shown == _display.get() && shown->isVisible() &&
           shown->getBoundingBox().containsPoint(cc::Vec2(x, y));
}

// Frames are built from the regions present at this moment, so the atlas must be parsed first, and
// parsed again only with another call here.
void CCTextureAtlasData::setRenderTexture(cc::Texture2D* value)
{
    _frames.clear();
    _texture = value;
    if (value == nullptr)
        return;
    for (const auto& [textureName, texture] : textures) {
        // The frame's rectangle is the picture's size at the region's corner;
        // a trimmed one sits off the whole picture's centre (y up).
        cc::Rect rect = texture.region;
        // A rotated region is listed as it lies in the image: 20 by 40 there is a 40 by 20
        // picture. MeshDisplay::setMesh counts on this upright size.
        if (texture.rotated)
            std::swap(rect.size.width, rect.size.height);
        cc::Size whole = rect.size;
        cc::Vec2 offset;
        if (texture.frame.size.width > 0.0f && texture.frame.size.height > 0.0f) {
            whole = texture.frame.size;
            // A 40 by 20 region with frame origin (-10, -5) in a 60 by 40 picture gives x = 10 -
            // 10 = 0 and y = -5 + 10 = 5: centred across, 5 above the middle.
            offset.x = -texture.frame.origin.x + (rect.size.width - whole.width) / 2.0f;
            offset.y = texture.frame.origin.y + (whole.height - rect.size.height) / 2.0f;
        }
        if (cc::SpriteFrame* frame = cc::SpriteFrame::createWithTexture(value, rect, texture.rotated, offset, whole))
            _frames.emplace(textureName, frame);
    }
}

// An unknown name gives null, which a slot takes as no sprite to show at that index.
cc::SpriteFrame* CCTextureAtlasData::getFrame(const std::string& textureName) const
{
    auto found = _frames.find(textureName);
    return found != _frames.end() ? found->second.get() : nullptr;
}

cc::Texture2D* CCTextureAtlasData::getRenderTexture() const
{
    return _texture.get();
}

}  // namespace dragonBones
