#include "CCArmatureDisplay.h"

#include "2d/EventDispatcher.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "renderer/Texture2D.h"

namespace dragonBones {

CCArmatureDisplay* CCArmatureDisplay::create()
{
    auto* display = new CCArmatureDisplay();
    if (!display->init()) {
        delete display;
        return nullptr;
    }
    display->autorelease();
    return display;
}

CCArmatureDisplay::CCArmatureDisplay()
{
    auto* dispatcher = new cc::EventDispatcher();
    _dispatcher = dispatcher;
    dispatcher->release();
}

CCArmatureDisplay::~CCArmatureDisplay()
{
    dispose(false);
}

// An armature shows on one display: the one it showed on lets it go.
void CCArmatureDisplay::dbInit(Armature* armature)
{
    if (_armature != nullptr && _armature != armature && _armature->getProxy() == this)
        _armature->setProxy(nullptr);
    _armature = armature;
    if (armature == nullptr)
        return;
    if (IArmatureProxy* previous = armature->getProxy(); previous != nullptr && previous != this)
        previous->dbClear();
    armature->setProxy(this);
}

void CCArmatureDisplay::dbClear()
{
    _armature = nullptr;
}

void CCArmatureDisplay::dbUpdate() {}

void CCArmatureDisplay::dispose(bool)
{
    if (_armature != nullptr) {
        Armature* armature = _armature;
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
    _dispatcher->addCustomEventListener(
        type, [listener](cc::EventCustom* event) { listener(static_cast<EventObject*>(event->getUserData())); });
}

void CCArmatureDisplay::removeDBEventListener(const std::string& type, const std::function<void(EventObject*)>&)
{
    _dispatcher->removeCustomEventListeners(type);
}

void CCSlot::setFrames(std::vector<cc::RefPtr<cc::SpriteFrame>> frames)
{
    _frames = std::move(frames);
    _updateDisplay();
}

void CCSlot::_updateDisplay()
{
    auto* sprite = dynamic_cast<cc::Sprite*>(_display.get());
    if (sprite == nullptr)
        return;
    const int index = getDisplayIndex();
    cc::SpriteFrame* frame =
        index >= 0 && static_cast<std::size_t>(index) < _frames.size() ? _frames[index].get() : nullptr;
    if (frame != nullptr)
        sprite->setSpriteFrame(frame);
    sprite->setVisible(frame != nullptr && getVisible());
}

void CCSlot::_updateTransform()
{
    const Bone* bone = getParent();
    if (_display == nullptr || bone == nullptr)
        return;
    _display->setPosition(bone->global.x, -bone->global.y);
    _display->setRotation(bone->global.rotation);
    _display->setScaleX(bone->global.scaleX);
    _display->setScaleY(bone->global.scaleY);
}

bool CCSlot::containsPoint(float x, float y)
{
    return _display != nullptr && _display->isVisible() && _display->getBoundingBox().containsPoint(cc::Vec2(x, y));
}

void CCTextureAtlasData::setRenderTexture(cc::Texture2D* value)
{
    _frames.clear();
    _texture = value;
    if (value == nullptr)
        return;
    for (const auto& [textureName, texture] : textures)
        if (cc::SpriteFrame* frame = cc::SpriteFrame::createWithTexture(value, texture.region))
            _frames.emplace(textureName, frame);
}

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
