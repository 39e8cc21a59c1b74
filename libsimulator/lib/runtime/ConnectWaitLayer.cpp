// The wait screen (see ConnectWaitLayer.h).
#include "runtime/ConnectWaitLayer.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/GLView.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "ProjectConfig/ConfigJsonReader.h"
#include "actions/ActionInterval.h"
#include "base/EngineVersion.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "runtime/FileServer.h"
#include "runtime/RuntimeEngine.h"
#include "runtime/VisibleRect.h"
#include "runtime/WaitImages.h"

#include <cstdio>

namespace {

// Decodes a built-in picture and files its texture under the key; a cached
// texture of another size under the key is replaced.
cc::Texture2D* textureOf(const waitimages::Picture& picture, const char* key, cc::Image*& image)
{
    // The image starts with one reference and is handed out through the parameter; the layer's
    // destructor releases it.
    image = new cc::Image();
    image->initWithImageData(picture.data, ssize_t(picture.size));
    cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
    cc::Texture2D* cached = cache->getTextureForKey(key);
    // Both backgrounds share the key "play_background", so after a change of orientation the cache
    // can hold the other one. Only the sizes are compared, not the pixels.
    if (cached && (cached->getPixelsWide() != image->getWidth() || cached->getPixelsHigh() != image->getHeight()))
        cache->removeTextureForKey(key);
    return cache->addImage(image, key);
}

// The shine's pulse, a 4-second cycle: hidden, up to 200 and full, back to
// 200 and hidden again.
cc::Action* shinePulse()
{
    // The times add up to 0.4 + 4 * 0.8 + 0.4 = 4 seconds. The last fade ends at 0, the opacity
    // the constructor starts from, so the loop repeats without a jump.
    cc::Vector<cc::FiniteTimeAction*> steps;
    steps.pushBack(cc::DelayTime::create(0.4f));
    for (int opacity : {200, 255, 200, 0})
        steps.pushBack(cc::FadeTo::create(0.8f, static_cast<cc::GLubyte>(opacity)));
    steps.pushBack(cc::DelayTime::create(0.4f));
    return cc::RepeatForever::create(cc::Sequence::create(steps));
}

// The button's press: down to 0.9 of its scale and back to full size.
cc::Action* buttonPress()
{
    // ScaleBy multiplies the current scale while ScaleTo is absolute. A press that interrupts
    // another at 0.95 goes down to 0.855 and still ends at 1.0, so repeated presses never shrink
    // the button for good.
    return cc::Sequence::createWithTwoActions(cc::ScaleBy::create(0.05f, 0.9f), cc::ScaleTo::create(0.125f, 1.0f));
}

// The anchor at the lower left makes a label's position its lower-left corner, which the
// constructor's offsets count on.
cc::Label* label(const std::string& text, float size, int z, cc::Node* parent)
{
    cc::Label* made = cc::Label::createWithSystemFont(text, "", size);
    made->setAnchorPoint(cc::Vec2(0, 0));
    parent->addChild(made, z);
    return made;
}

} // namespace

ConnectWaitLayer::ConnectWaitLayer()
{
    init();
    const bool landscape = ConfigJsonReader::getInstance()->isLandscape();
    cc::GLView* view = cc::Director::getInstance()->getOpenGLView();
    // The design resolution is set before anything is placed, since the fixed coordinates below
    // are in its units. EXACT_FIT stretches both axes to the window; FIXED_HEIGHT keeps the height
    // of 1280 and adapts the width.
    if (view) {
        if (landscape)
            view->setDesignResolutionSize(1280, 800, cc::ResolutionPolicy::EXACT_FIT);
        else
            view->setDesignResolutionSize(800, 1280, cc::ResolutionPolicy::FIXED_HEIGHT);
    }

    const waitimages::Picture& background =
        landscape ? waitimages::play_background_landscape : waitimages::play_background_portrait;
    if (cc::Sprite* sprite = cc::Sprite::createWithTexture(textureOf(background, "play_background", _backgroundImage))) {
        sprite->setPosition(VisibleRectCache::center());
        addChild(sprite, 9000);
    }
    _button = cc::Sprite::createWithTexture(textureOf(waitimages::play_enable, "play_enable", _buttonImage));
    _shine = cc::Sprite::createWithTexture(textureOf(waitimages::shine, "shine", _shineImage));
    // Button and shine share one spot: half the height of 800 in landscape, half the width of 800
    // in portrait.
    const cc::Vec2 buttonAt = landscape ? cc::Vec2(902, 400) : cc::Vec2(400, 500);
    if (_button) {
        _button->setPosition(buttonAt);
        addChild(_button, 9999);
    }
    if (_shine) {
        _shine->setOpacity(0);
        _shine->runAction(shinePulse());
        _shine->setPosition(buttonAt);
        // One below the button's 9999, so the shine is drawn behind it but over the labels (9001
        // to 9003) and the background (9000).
        addChild(_shine, 9998);
    }

    char ipText[64];
    const std::string ip = getLocalIpAddress();
    // An empty address is shown as 0.0.0.0.
    std::snprintf(ipText, sizeof ipText, "IP: %s", ip.empty() ? "0.0.0.0" : ip.c_str());
    cc::Label* ipLabel = label(ipText, 72, 9001, this);
    ipLabel->setPosition(cc::Vec2(VisibleRectCache::leftTop().x + 72, VisibleRectCache::top().y - 200));

    char versions[256];
    std::snprintf(versions, sizeof versions, "runtimeVersion:%s \nengineVersion:%s",
                  RuntimeEngine::getInstance()->getRuntimeVersion().c_str(), cc::engineVersion());
    cc::Label* versionLabel = label(versions, 24, 9002, this);
    // The label is measured to put its right end at the screen's edge: with the edge at 1280 and a
    // width of 300, x becomes 980.
    const int width = int(versionLabel->getBoundingBox().size.width);
    versionLabel->setPosition(cc::Vec2(VisibleRectCache::right().x - width, VisibleRectCache::rightBottom().y));
    versionLabel->setHorizontalAlignment(cc::TextHAlignment::LEFT);

    _statusLabel = label("waiting for file transfer ...", 36, 9003, this);
    _statusLabel->setString("waiting for debugger to connect ...");
    // 72 below the IP label, which makes it 272 below the top.
    _statusLabel->setPosition(cc::Vec2(VisibleRectCache::leftTop().x + 72, ipLabel->getPosition().y - 72));
    _statusLabel->setHorizontalAlignment(cc::TextHAlignment::LEFT);

    if (_button) {
        auto* listener = cc::EventListenerTouchOneByOne::create();
        // Returning true claims the touch, and only a claimed touch reaches onTouchEnded.
        listener->onTouchBegan = [this](cc::Touch* touch, cc::Event*) {
            if (!isOnButton(touch))
                return false;
            // Ends a press animation still running, so that two of them don't change the scale at
            // once.
            _button->stopAllActions();
            _button->runAction(buttonPress());
            return true;
        };
        // The position is tested again, so sliding off the button before letting go cancels the
        // start.
        listener->onTouchEnded = [this](cc::Touch* touch, cc::Event*) {
            if (!isOnButton(touch))
                return;
            RuntimeEngine::getInstance()->selectRuntimeByEntry();
            RuntimeEngine::getInstance()->runEntryScript("");
        };
        _button->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _button);
    }
    scheduleUpdate();
}

ConnectWaitLayer::~ConnectWaitLayer()
{
    // Gives back the references taken by textureOf; the sprites and labels are children and go
    // with the node.
    for (cc::Image* image : {_backgroundImage, _buttonImage, _shineImage})
        if (image)
            image->release();
}

bool ConnectWaitLayer::isOnButton(cc::Touch* touch) const
{
    // In the button's own space its position and scale are already undone, so a rectangle from 0,0
    // with the content size fits even while the press animation shrinks it.
    const cc::Vec2 at = _button->convertToNodeSpace(touch->getLocation());
    const cc::Size& size = _button->getContentSize();
    return cc::Rect(0, 0, size.width, size.height).containsPoint(at);
}

void ConnectWaitLayer::update(float /*dt*/)
{
    const std::string name = FileServer::getInstance()->getTransferFileName();
    // With no file name the line keeps its last text, either the waiting message or the previous
    // file.
    if (!name.empty())
        _statusLabel->setString(name);
}
