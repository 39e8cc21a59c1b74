// Sprite-frame animations of the engine stand-in (see Animation.h).
#include "2d/Animation.h"

#include "2d/Director.h"
#include "2d/SpriteFrame.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

// AnimationFrame ---------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    auto* frame = new AnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

AnimationFrame::AnimationFrame() = default;
AnimationFrame::~AnimationFrame() = default;

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    _spriteFrame = spriteFrame;
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) { _spriteFrame = frame; }

AnimationFrame* AnimationFrame::clone() const
{
    // The sprite frame is cloned as well, so the copy does not share it with this frame. A frame
    // without a sprite frame clones to one without.
    SpriteFrame* frame = _spriteFrame ? _spriteFrame->clone() : nullptr;
    return create(frame, _delayUnits, _userInfo);
}

// Animation --------------------------------------------------------------------

Animation* Animation::create()
{
    auto* animation = new Animation();
    animation->init();
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    auto* animation = new Animation();
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    auto* animation = new Animation();
    animation->initWithSpriteFrames(frames, delay, loops);
    animation->autorelease();
    return animation;
}

// An empty animation with zero delay that plays once; frames can be added afterwards.
bool Animation::init() { return initWithSpriteFrames(Vector<SpriteFrame*>(), 0.0f, 1); }

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    // The list and its total are reset together, so a second init replaces the earlier frames
    // instead of adding to them.
    _frames.clear();
    _totalDelayUnits = 0;
    for (SpriteFrame* frame : frames)
        addSpriteFrame(frame);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    // Going through setFrames() keeps the total of delay units in step with the list.
    setFrames(frames);
    return true;
}

void Animation::setFrames(const Vector<AnimationFrame*>& frames)
{
    _frames.clear();
    _totalDelayUnits = 0;
    for (AnimationFrame* frame : frames) {
        // Null entries are left out, so the code that walks _frames, such as clone(), can use each
        // one without a check.
        if (!frame)
            continue;
        _frames.pushBack(frame);
        // The units are summed at this moment; a later setDelayUnits() on a frame does not reach
        // the total. Frames of 1, 2 and 0.5 units give 3.5, which at 0.1 seconds per unit makes
        // getDuration() 0.35.
        _totalDelayUnits += frame->getDelayUnits();
    }
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return;
    // Each sprite frame counts as one unit, so the delay per unit is also its time on screen:
    // three frames at 0.2 seconds last 0.6.
    _frames.pushBack(AnimationFrame::create(frame, 1.0f, ValueMap()));
    _totalDelayUnits += 1;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    // The image comes through the director's texture cache. When that yields no texture, the list
    // and the total stay unchanged.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return;
    const Size& size = texture->getContentSize();
    // The rectangle starts at the origin and takes the texture's content size, so the frame shows
    // the whole image.
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    if (texture)
        addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const
{
    Vector<AnimationFrame*> frames;
    // Each frame is cloned, so changing a frame of the copy leaves this animation alone. The
    // create() below then sums the total anew from the cloned frames.
    for (AnimationFrame* frame : _frames)
        frames.pushBack(frame->clone());
    auto* animation = create(frames, _delayPerUnit, _loops);
    // The create() call takes no restore flag, so it is carried over separately; without this the
    // copy would fall back to false.
    animation->setRestoreOriginalFrame(_restoreOriginalFrame);
    return animation;
}

} // namespace cc
