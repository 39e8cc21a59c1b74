/*
 * Applies key frames to nodes in two steps. Entering a frame writes its own value to the node and,
 * for kinds that can be eased, stores the distance to the following frame's value. Each later
 * apply call eases the percentage and writes start plus distance times percentage, so onEnter must
 * run before apply has a meaningful distance to work with. Kinds without an onApply of their own
 * act only on entry. Clones carry the settings but neither the node nor the timeline.
 */
#include "studio/TimelineFrames.h"

#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "2d/ParticleSystem.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/Autoreleased.h"
#include "studio/ActionTimeline.h"

namespace ccs {
namespace timeline {

namespace {

// The new frame goes to the autorelease pool, so a caller that wants to keep it must retain it or
// hand it to an owner that does.
template <class T>
T* make()
{
    return cc::autoreleasedIf(new T(), true);
}

// The distance from a frame's value to the next frame's, 0 without a next
// frame of the same kind.
template <class T, class Get>
float distanceTo(Frame* nextFrame, float from, Get get)
{
    // With a value of 30 here and 90 in the next frame the distance is 60. The cast gives null
    // both for a null frame and for another kind, so one test covers both, and the resulting 0
    // makes onApply leave the node alone.
    auto* next = dynamic_cast<T*>(nextFrame);
    return next ? get(next) - from : 0.0f;
}

} // namespace

void Frame::setTimeline(Timeline* timeline)
{
    // Null passes this test and clears the link. For any other timeline the frame must already be
    // in its list, so listing comes before linking.
    if (timeline && !timeline->getFrames().contains(this)) {
        cc::log("Frame::setTimeline - the timeline does not hold the frame: refused");
        return;
    }
    _timeline = timeline;
}

void Frame::setNode(cc::Node* node) { _node = node; }

void Frame::apply(float percent)
{
    // Without tween the node keeps the value written by onEnter until something else sets it,
    // although the distance was still computed.
    if (!_tween)
        return;
    onApply(tweenPercent(percent));
}

float Frame::tweenPercent(float percent) const { return cc::tweenfunc::tweenTo(percent, _tweenType, _easingParams); }

// Leaves out _timeline and _node on purpose of the link rule: a copy isn't listed in any timeline
// yet, so it has to be added to one and given a node before it can act.
void Frame::cloneProperty(Frame* frame)
{
    _frameIndex = frame->_frameIndex;
    _tween = frame->_tween;
    _tweenType = frame->_tweenType;
    _easingParams = frame->_easingParams;
    _enterWhenPassed = frame->_enterWhenPassed;
}

// Visible -----------------------------------------------------------------

VisibleFrame* VisibleFrame::create() { return make<VisibleFrame>(); }

// Visibility has no in-between values, so there is no onApply and the state holds from this frame
// on.
void VisibleFrame::onEnter(Frame*, int)
{
    if (_node)
        _node->setVisible(_visible);
}

Frame* VisibleFrame::clone()
{
    auto* copy = cloneAs<VisibleFrame>();
    copy->setVisible(_visible);
    return copy;
}

// Texture -----------------------------------------------------------------

TextureFrame* TextureFrame::create() { return make<TextureFrame>(); }

void TextureFrame::onEnter(Frame*, int)
{
    auto* sprite = dynamic_cast<cc::Sprite*>(_node.get());
    if (!sprite || _textureName.empty())
        return;
    // A sprite frame in the cache wins over a texture file of the same name; the name is used as a
    // file only when the cache has no such frame.
    if (cc::SpriteFrame* frame = cc::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName))
        sprite->setSpriteFrame(frame);
    else
        sprite->setTexture(_textureName);
}

Frame* TextureFrame::clone()
{
    auto* copy = cloneAs<TextureFrame>();
    copy->setTextureName(_textureName);
    return copy;
}

// Rotation ----------------------------------------------------------------

RotationFrame* RotationFrame::create() { return make<RotationFrame>(); }

void RotationFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setRotation(_rotation);
    // The distance is taken once, on entry. Changing either frame's rotation later doesn't update
    // it until this frame is entered again.
    _between = distanceTo<RotationFrame>(nextFrame, _rotation, [](RotationFrame* f) { return f->getRotation(); });
}

void RotationFrame::onApply(float percent)
{
    // From 30 with a distance of 60, an eased percentage of 0.5 gives 60. The result is always
    // worked out from the key value, not from the node's current rotation, so rounding errors
    // don't add up from step to step.
    if (_node && _between != 0)
        _node->setRotation(_rotation + _between * percent);
}

Frame* RotationFrame::clone()
{
    auto* copy = cloneAs<RotationFrame>();
    copy->setRotation(_rotation);
    return copy;
}

// Skew and rotation skew --------------------------------------------------

SkewFrame* SkewFrame::create() { return make<SkewFrame>(); }

// Writes without a null test, so callers must check _node first, as onEnter and onApply do. Being
// virtual, it is the one point where RotationSkewFrame changes what the pair drives.
void SkewFrame::set(float x, float y)
{
    _node->setSkewX(x);
    _node->setSkewY(y);
}

void SkewFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    set(_skewX, _skewY);
    // The next frame's pair is read through SkewFrame, which a RotationSkewFrame also is, so the
    // inherited onEnter works for both kinds.
    _betweenX = distanceTo<SkewFrame>(nextFrame, _skewX, [](SkewFrame* f) { return f->getSkewX(); });
    _betweenY = distanceTo<SkewFrame>(nextFrame, _skewY, [](SkewFrame* f) { return f->getSkewY(); });
}

void SkewFrame::onApply(float percent)
{
    // One axis that differs is enough to write both; the other has a distance of 0 and simply gets
    // its key value again.
    if (_node && (_betweenX != 0 || _betweenY != 0))
        set(_skewX + _betweenX * percent, _skewY + _betweenY * percent);
}

Frame* SkewFrame::clone()
{
    auto* copy = cloneAs<SkewFrame>();
    copy->setSkewX(_skewX);
    copy->setSkewY(_skewY);
    return copy;
}

RotationSkewFrame* RotationSkewFrame::create() { return make<RotationSkewFrame>(); }

void RotationSkewFrame::set(float x, float y)
{
    _node->setRotationSkewX(x);
    _node->setRotationSkewY(y);
}

// Needed although the fields are the same: the inherited clone would create a plain SkewFrame, and
// the copy would skew the node instead of rotating it.
Frame* RotationSkewFrame::clone()
{
    auto* copy = cloneAs<RotationSkewFrame>();
    copy->setSkewX(_skewX);
    copy->setSkewY(_skewY);
    return copy;
}

// Position ----------------------------------------------------------------

PositionFrame* PositionFrame::create() { return make<PositionFrame>(); }

void PositionFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setPosition(_position);
    // x and y are measured separately but share one eased percentage in onApply, so the node moves
    // along the straight line between the two positions.
    _between.x = distanceTo<PositionFrame>(nextFrame, _position.x, [](PositionFrame* f) { return f->getX(); });
    _between.y = distanceTo<PositionFrame>(nextFrame, _position.y, [](PositionFrame* f) { return f->getY(); });
}

void PositionFrame::onApply(float percent)
{
    if (_node && (_between.x != 0 || _between.y != 0))
        _node->setPosition(_position.x + _between.x * percent, _position.y + _between.y * percent);
}

Frame* PositionFrame::clone()
{
    auto* copy = cloneAs<PositionFrame>();
    copy->setPosition(_position);
    return copy;
}

// Scale -------------------------------------------------------------------

ScaleFrame* ScaleFrame::create() { return make<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    _betweenX = distanceTo<ScaleFrame>(nextFrame, _scaleX, [](ScaleFrame* f) { return f->getScaleX(); });
    _betweenY = distanceTo<ScaleFrame>(nextFrame, _scaleY, [](ScaleFrame* f) { return f->getScaleY(); });
}

void ScaleFrame::onApply(float percent)
{
    // When both scales equal those of the next frame, nothing is written, and a scale set on the
    // node from elsewhere meanwhile is left as it is.
    if (!_node || (_betweenX == 0 && _betweenY == 0))
        return;
    _node->setScaleX(_scaleX + _betweenX * percent);
    _node->setScaleY(_scaleY + _betweenY * percent);
}

Frame* ScaleFrame::clone()
{
    auto* copy = cloneAs<ScaleFrame>();
    copy->setScaleX(_scaleX);
    copy->setScaleY(_scaleY);
    return copy;
}

// Anchor point ------------------------------------------------------------

AnchorPointFrame* AnchorPointFrame::create() { return make<AnchorPointFrame>(); }

// Takes effect at once and isn't eased, even when the tween flag is set.
void AnchorPointFrame::onEnter(Frame*, int)
{
    if (_node)
        _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone()
{
    auto* copy = cloneAs<AnchorPointFrame>();
    copy->setAnchorPoint(_anchorPoint);
    return copy;
}

// Inner action ------------------------------------------------------------

InnerActionFrame* InnerActionFrame::create() { return make<InnerActionFrame>(); }

void InnerActionFrame::onEnter(Frame*, int)
{
    if (!_node)
        return;
    // The inner timeline is found by the node's own tag, so it must be running on the node with
    // that same tag. With no such action, or one of another type, the frame does nothing.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (!inner)
        return;
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    // A name that the inner timeline doesn't know falls back to the frame's own start and end
    // indices.
    if (_enterWithName && inner->IsAnimationInfoExists(_animationName)) {
        const AnimationInfo info = inner->getAnimationInfo(_animationName);
        start = info.startIndex;
        end = info.endIndex;
    }
    // A single frame ignores the range worked out above, named clip included. Otherwise any type
    // but LoopAction plays the range once.
    if (_innerActionType == SingleFrame)
        inner->gotoFrameAndPause(_singleFrameIndex);
    else
        inner->gotoFrameAndPlay(start, end, _innerActionType == LoopAction);
}

Frame* InnerActionFrame::clone()
{
    auto* copy = cloneAs<InnerActionFrame>();
    copy->setInnerActionType(_innerActionType);
    copy->setStartFrameIndex(_startFrameIndex);
    copy->setEndFrameIndex(_endFrameIndex);
    copy->setSingleFrameIndex(_singleFrameIndex);
    copy->setEnterWithName(_enterWithName);
    copy->setAnimationName(_animationName);
    return copy;
}

// Colour ------------------------------------------------------------------

ColorFrame* ColorFrame::create() { return make<ColorFrame>(); }

void ColorFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setColor(_color);
    auto* next = dynamic_cast<ColorFrame*>(nextFrame);
    // Without a following colour frame the target is the frame's own colour, so all three
    // distances become 0 and onApply writes nothing.
    const cc::Color3B to = next ? next->getColor() : _color;
    _between[0] = float(to.r) - _color.r;
    _between[1] = float(to.g) - _color.g;
    _between[2] = float(to.b) - _color.b;
}

void ColorFrame::onApply(float percent)
{
    if (!_node || (_between[0] == 0 && _between[1] == 0 && _between[2] == 0))
        return;
    // A channel going from 200 to 100 has a distance of -100, so 0.25 gives 175. The distances are
    // floats because they can be negative, which a colour byte can't hold.
    auto channel = [percent](cc::GLubyte from, float between) { return cc::GLubyte(from + between * percent); };
    _node->setColor(cc::Color3B(channel(_color.r, _between[0]), channel(_color.g, _between[1]),
                                channel(_color.b, _between[2])));
}

Frame* ColorFrame::clone()
{
    auto* copy = cloneAs<ColorFrame>();
    copy->setColor(_color);
    return copy;
}

// Alpha -------------------------------------------------------------------

AlphaFrame* AlphaFrame::create() { return make<AlphaFrame>(); }

void AlphaFrame::onEnter(Frame* nextFrame, int)
{
    if (!_node)
        return;
    _node->setOpacity(_alpha);
    _between = distanceTo<AlphaFrame>(nextFrame, _alpha, [](AlphaFrame* f) { return float(f->getAlpha()); });
}

void AlphaFrame::onApply(float percent)
{
    // The cast drops the fraction: from 255 to 0 the distance is -255, and halfway 127.5 becomes
    // 127.
    if (_node && _between != 0)
        _node->setOpacity(cc::GLubyte(_alpha + _between * percent));
}

Frame* AlphaFrame::clone()
{
    auto* copy = cloneAs<AlphaFrame>();
    copy->setAlpha(_alpha);
    return copy;
}

// Event -------------------------------------------------------------------

EventFrame* EventFrame::create() { return make<EventFrame>(); }

void EventFrame::onEnter(Frame*, int)
{
    // Works through the timeline instead of the node, so it needs no node, but a frame not linked
    // to a timeline with an action stays silent. The frame itself is passed on, which lets the
    // receiver read its event text.
    if (_timeline && _timeline->getActionTimeline())
        _timeline->getActionTimeline()->emitFrameEvent(this);
}

Frame* EventFrame::clone()
{
    auto* copy = cloneAs<EventFrame>();
    copy->setEvent(_event);
    return copy;
}

// Z order -----------------------------------------------------------------

ZOrderFrame* ZOrderFrame::create() { return make<ZOrderFrame>(); }

void ZOrderFrame::onEnter(Frame*, int)
{
    if (_node)
        _node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone()
{
    auto* copy = cloneAs<ZOrderFrame>();
    copy->setZOrder(_zOrder);
    return copy;
}

// Blend function ----------------------------------------------------------

BlendFuncFrame* BlendFuncFrame::create() { return make<BlendFuncFrame>(); }

void BlendFuncFrame::onEnter(Frame*, int)
{
    // A null node fails both casts, so no separate test is needed. The sprite branch serves
    // sprites that don't implement BlendProtocol.
    if (auto* blending = dynamic_cast<cc::BlendProtocol*>(_node.get()))
        blending->setBlendFunc(_blendFunc);
    else if (auto* sprite = dynamic_cast<cc::Sprite*>(_node.get()))
        sprite->setBlendFunc(_blendFunc);
}

Frame* BlendFuncFrame::clone()
{
    auto* copy = cloneAs<BlendFuncFrame>();
    copy->setBlendFunc(_blendFunc);
    return copy;
}

// Playable ----------------------------------------------------------------

const std::string PlayableFrame::START_ACT = "start";
const std::string PlayableFrame::STOP_ACT = "stop";

PlayableFrame* PlayableFrame::create() { return make<PlayableFrame>(); }

void PlayableFrame::onEnter(Frame*, int)
{
    auto* particles = dynamic_cast<cc::ParticleSystem*>(_node.get());
    if (!particles)
        return;
    // Each entry with "start" resets the system again, so a looping timeline restarts the
    // particles on every pass through this frame. Any other text than the two acts is ignored.
    if (_playableAct == START_ACT)
        particles->resetSystem();
    else if (_playableAct == STOP_ACT)
        particles->stopSystem();
}

Frame* PlayableFrame::clone()
{
    auto* copy = cloneAs<PlayableFrame>();
    copy->setPlayableAct(_playableAct);
    return copy;
}

} // namespace timeline
} // namespace ccs
