// The key frames of a studio timeline: a frame sits at a frame index of its
// timeline and sets one property of the timeline's node when the timeline
// enters it; a tweened frame then eases the property towards the next key
// frame's value as the timeline moves between the two. Real: all fifteen
// kinds apply their property. Simplified: a playable frame starts and stops
// particle systems only; a blend-function frame reaches nodes that expose a
// blend function (sprites, bone nodes).
#pragma once

#include <string>
#include <vector>

#include "actions/TweenFunction.h"
#include "base/Field.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Math.h"

namespace cc {
class Node;
}

namespace ccs {
namespace timeline {

class Timeline;

class Frame : public cc::Ref {
public:
    ~Frame() override = default;

    CC_FIELD(unsigned int, _frameIndex, FrameIndex, 0)
    CC_FLAG(_tween, Tween, true)
    // Frames whose event must not be skipped when a step passes over them.
    bool isEnterWhenPassed() const { return _enterWhenPassed; }

    void setTweenType(const cc::tweenfunc::TweenType& type) { _tweenType = type; }
    cc::tweenfunc::TweenType getTweenType() const { return _tweenType; }
    void setEasingParams(const std::vector<float>& params) { _easingParams = params; }
    const std::vector<float>& getEasingParams() const { return _easingParams; }

    // The timeline is not retained: it owns its frames and clears this link
    // when it lets them go. A timeline that does not list the frame is
    // refused (logged).
    void setTimeline(Timeline* timeline);
    Timeline* getTimeline() const { return _timeline; }
    virtual void setNode(cc::Node* node);
    cc::Node* getNode() const { return _node; }

    // Entered by the timeline at `currentFrameIndex`, with the key frame that
    // follows (null for the last one).
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
    // Eases `percent` (0 to 1 between this key frame and the next) and
    // applies it; a frame without tween applies nothing.
    virtual void apply(float percent);
    virtual Frame* clone() = 0;

protected:
    virtual void onApply(float /*percent*/) {}
    // Copies the settings every frame kind shares.
    void cloneProperty(Frame* frame);
    // A new frame of the kind with those settings; the kind copies its own.
    template <class T>
    T* cloneAs()
    {
        T* copy = T::create();
        copy->cloneProperty(this);
        return copy;
    }
    float tweenPercent(float percent) const;

    bool _enterWhenPassed = false;
    cc::tweenfunc::TweenType _tweenType = cc::tweenfunc::Linear;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;
    cc::RefPtr<cc::Node> _node;

    friend class Timeline; // links a frame it has just listed
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    CC_FLAG(_visible, Visible, true)
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
};

// The texture of a sprite, by file or sprite frame name.
class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    void setTextureName(std::string name) { _textureName = std::move(name); }
    std::string getTextureName() const { return _textureName; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    std::string _textureName;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    CC_FIELD(float, _rotation, Rotation, 0.0f)
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
    float _between = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    CC_FIELD(float, _skewX, SkewX, 0.0f)
    CC_FIELD(float, _skewY, SkewY, 0.0f)
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
    virtual void set(float x, float y);
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

// The same pair as a skew frame, applied as the node's two rotations.
class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    Frame* clone() override;

protected:
    void set(float x, float y) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void setPosition(const cc::Vec2& position) { _position = position; }
    const cc::Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
    cc::Vec2 _position;
    cc::Vec2 _between;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    CC_FIELD(float, _scaleX, ScaleX, 1.0f)
    CC_FIELD(float, _scaleY, ScaleY, 1.0f)
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void setAnchorPoint(const cc::Vec2& point) { _anchorPoint = point; }
    const cc::Vec2& getAnchorPoint() const { return _anchorPoint; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    cc::Vec2 _anchorPoint{0.5f, 0.5f};
};

// Drives the timeline that runs on the frame's node: looping or playing once
// over a range (or the named clip), or holding one frame.
class InnerActionFrame : public Frame {
public:
    enum InnerActionType { LoopAction, NoLoopAction, SingleFrame };

    static InnerActionFrame* create();
    CC_FIELD(int, _innerActionType, InnerActionType, LoopAction)
    CC_FIELD(int, _startFrameIndex, StartFrameIndex, 0)
    CC_FIELD(int, _endFrameIndex, EndFrameIndex, 0)
    CC_FIELD(int, _singleFrameIndex, SingleFrameIndex, 0)
    void setEnterWithName(bool value) { _enterWithName = value; }
    bool isEnterWithName() const { return _enterWithName; }
    void setAnimationName(const std::string& name) { _animationName = name; }
    const std::string& getAnimationName() const { return _animationName; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    bool _enterWithName = false;
    std::string _animationName;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void setColor(const cc::Color3B& color) { _color = color; }
    const cc::Color3B& getColor() const { return _color; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
    cc::Color3B _color = cc::Color3B::WHITE;
    float _between[3] = {0, 0, 0};
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();
    CC_FIELD(unsigned char, _alpha, Alpha, 255)
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
    float _between = 0.0f;
};

// Reports its event text to the frame-event callable of the timeline's
// action when entered or passed over.
class EventFrame : public Frame {
public:
    static EventFrame* create();
    EventFrame() { _enterWhenPassed = true; }
    void init() { _event.clear(); }
    void setEvent(std::string event) { _event = std::move(event); }
    std::string getEvent() const { return _event; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    std::string _event;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    CC_FIELD(int, _zOrder, ZOrder, 0)
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
};

class BlendFuncFrame : public Frame {
public:
    static BlendFuncFrame* create();
    void setBlendFunc(cc::BlendFunc blendFunc) { _blendFunc = blendFunc; }
    cc::BlendFunc getBlendFunc() const { return _blendFunc; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    cc::BlendFunc _blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
};

// "start" or "stop" for a node that plays by itself (a particle system).
class PlayableFrame : public Frame {
public:
    static const std::string START_ACT;
    static const std::string STOP_ACT;

    static PlayableFrame* create();
    void setPlayableAct(std::string act) { _playableAct = std::move(act); }
    std::string getPlayableAct() const { return _playableAct; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    std::string _playableAct;
};

} // namespace timeline
} // namespace ccs
