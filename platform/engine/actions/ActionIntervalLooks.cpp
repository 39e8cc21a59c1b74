// Interval actions that change how their target looks (see ActionInterval.h):
// Blink, the fades, the tints, ActionFloat and Animate.
#include "actions/ActionInterval.h"

#include "2d/Animation.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "actions/IntervalSupport.h"
#include "math/CheckedNumbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

using interval::isExactly;
using interval::make;
using interval::makeWith;

// Blink ----------------------------------------------------------------------

Blink* Blink::create(float duration, int blinks)
{
    return makeWith<Blink, float, int>(&Blink::initWithDuration, duration, blinks);
}

bool Blink::initWithDuration(float duration, int blinks)
{
    // A negative count is refused before any field is set. Zero is accepted, and update then
    // leaves the visibility alone.
    if (blinks < 0)
        return false;
    ActionInterval::initWithDuration(duration);
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return create(_duration, _times); }
Blink* Blink::reverse() const { return create(_duration, _times); }

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The visibility from before the first blink is kept here, because update overwrites it and
    // stop has to put it back.
    if (target)
        _originalState = target->isVisible();
}

void Blink::stop()
{
    // The restore needs _target, so it comes before the base class ends the action. A node that
    // was hidden at the start ends hidden, whatever the last blink showed.
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    // With _times at 0 the slice below would be a division by zero.
    if (!_target || isDone() || _times <= 0)
        return;
    // Each blink takes an equal slice of the run, hidden in its first half and visible in its
    // second. With 2 blinks a slice is 0.5: time 0.6 leaves 0.1 and hides the node, time 0.8
    // leaves 0.3, which is over 0.25, and shows it.
    const float slice = 1.0f / static_cast<float>(_times);
    const float within = std::fmod(time, slice);
    _target->setVisible(within > slice / 2);
}

// FadeTo, FadeIn, FadeOut ----------------------------------------------------

FadeTo* FadeTo::create(float duration, GLubyte opacity)
{
    return makeWith<FadeTo, float, GLubyte>(&FadeTo::initWithDuration, duration, opacity);
}

bool FadeTo::initWithDuration(float duration, GLubyte opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The start opacity is read when the action starts, not when it is created, so one action can
    // be run again from whatever opacity the target then has.
    if (target)
        _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time)
{
    // The bytes are promoted to int before the subtraction, so a downward fade gets a negative
    // difference: 200 to 100 at time 0.25 gives 175. The limits matter when time goes past 1: 200
    // to 250 at 1.2 would be 260, too large for a GLubyte.
    if (_target)
        _target->setOpacity(static_cast<GLubyte>(clampedInt(_fromOpacity + (_toOpacity - _fromOpacity) * time, 0, 255)));
}

namespace {

// A FadeIn or FadeOut that fades to `opacity`.
template <class T>
T* createFade(float duration, GLubyte opacity)
{
    auto* action = new T();
    // The opacity set here is provisional, since FadeIn and FadeOut choose _toOpacity again in
    // startWithTarget.
    action->FadeTo::initWithDuration(duration, opacity);
    action->autorelease();
    return action;
}

// The Opposite fade of `fade`, ending where `fade` started.
template <class Opposite, class T>
FadeTo* reverseFade(const T* fade)
{
    auto* action = Opposite::create(fade->getDuration());
    // The link gives the opposite fade its end value later, when it starts. The const_cast is
    // needed because reverse is const while setReverseAction takes a mutable action.
    action->setReverseAction(const_cast<T*>(fade));
    return action;
}

} // namespace

FadeIn::~FadeIn() = default;

FadeIn* FadeIn::create(float duration) { return createFade<FadeIn>(duration, 255); }

void FadeIn::setReverseAction(FadeTo* action) { _reverseAction = action; }

FadeIn* FadeIn::clone() const { return create(_duration); }

FadeTo* FadeIn::reverse() const { return reverseFade<FadeOut>(this); }

void FadeIn::startWithTarget(Node* target)
{
    // A fade made by reverse ends at the opacity its partner started from. If a FadeOut began at
    // 180, its reverse fades back to 180 and not to 255. The value is read now, so the partner
    // must have started before this fade does.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

FadeOut::~FadeOut() = default;

FadeOut* FadeOut::create(float duration) { return createFade<FadeOut>(duration, 0); }

void FadeOut::setReverseAction(FadeTo* action) { _reverseAction = action; }

FadeOut* FadeOut::clone() const { return create(_duration); }

FadeTo* FadeOut::reverse() const { return reverseFade<FadeIn>(this); }

void FadeOut::startWithTarget(Node* target)
{
    // Mirrors FadeIn: the end is the opacity at which the linked FadeIn began, or 0 when there is
    // no link.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

// TintTo, TintBy -------------------------------------------------------------

TintTo* TintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    return makeWith<TintTo, float, GLubyte, GLubyte, GLubyte>(&TintTo::initWithDuration, duration, red, green, blue);
}

TintTo* TintTo::create(float duration, const Color3B& color) { return create(duration, color.r, color.g, color.b); }

bool TintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return create(_duration, _to); }

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _from = target->getColor();
}

void TintTo::update(float time)
{
    if (!_target)
        return;
    // Each channel is interpolated on its own in int and float arithmetic, so it can fall as well
    // as rise: 255 to 55 at time 0.5 gives 155.
    auto channel = [time](GLubyte from, GLubyte to) {
        return static_cast<GLubyte>(clampedInt(from + (to - from) * time, 0, 255));
    };
    _target->setColor(Color3B(channel(_from.r, _to.r), channel(_from.g, _to.g), channel(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, short deltaRed, short deltaGreen, short deltaBlue)
{
    return makeWith<TintBy, float, short, short, short>(&TintBy::initWithDuration, duration, deltaRed, deltaGreen,
                                                        deltaBlue);
}

bool TintBy::initWithDuration(float duration, short deltaRed, short deltaGreen, short deltaBlue)
{
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const
{
    // Negating a short yields an int, hence the casts back.
    return create(_duration, static_cast<short>(-_deltaR), static_cast<short>(-_deltaG), static_cast<short>(-_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The start channels are held as shorts, the type of the deltas, and the sums are cut to a
    // byte only in update.
    const Color3B color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float time)
{
    if (!_target)
        return;
    auto channel = [time](short from, short delta) {
        // The sum can leave the byte range even at a normal time: 200 with a delta of 100 ends at
        // 255, not 300. A reverse run from there ends at 155, because the part cut off is not
        // remembered.
        return static_cast<GLubyte>(clampedInt(from + delta * time, 0, 255));
    };
    _target->setColor(Color3B(channel(_fromR, _deltaR), channel(_fromG, _deltaG), channel(_fromB, _deltaB)));
}

// ActionFloat ----------------------------------------------------------------

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback)
{
    auto* action = new ActionFloat();
    action->initWithDuration(duration, from, to, std::move(callback));
    action->autorelease();
    return action;
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback)
{
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const { return create(_duration, _from, _to, _callback); }
// Swapping the ends is enough, since startWithTarget derives _delta from them.
ActionFloat* ActionFloat::reverse() const { return create(_duration, _to, _from, _callback); }

void ActionFloat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // _delta is set on start, whether or not there is a target, and update depends on it.
    _delta = _to - _from;
}

void ActionFloat::update(float time)
{
    // The value goes only to the callback and no node is touched, so this works without a target.
    // An empty callback is skipped, as calling an empty std::function throws.
    if (_callback)
        _callback(_from + _delta * time);
}

// Animate --------------------------------------------------------------------

Animate::Animate() = default;
Animate::~Animate() = default;

Animate* Animate::create(Animation* animation) { return makeWith(&Animate::initWithAnimation, animation); }

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation)
        return false;
    const float single = animation->getDuration();
    // The action spans all loops: an animation of 0.5 seconds with 3 loops lasts 1.5 seconds.
    // Setting another animation later does not recompute this.
    ActionInterval::initWithDuration(single * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    _currentFrameIndex = 0;
    _executedLoops = 0;
    setAnimation(animation);
    return true;
}

void Animate::setAnimation(Animation* animation)
{
    _animation = animation;
    _splitTimes.clear();
    if (!animation)
        return;
    // Without delay units every frame starts at once.
    const float total = animation->getTotalDelayUnits();
    float accumulated = 0;
    for (AnimationFrame* frame : animation->getFrames()) {
        // Each entry is the start of a frame as a share of one loop, taken before the frame's own
        // delay is added. Delay units 1, 1 and 2 give 0, 0.25 and 0.5.
        _splitTimes.push_back(total > 0 ? accumulated / total : 0.0f);
        accumulated += frame->getDelayUnits();
    }
}

Animate* Animate::clone() const { return _animation ? create(_animation->clone()) : nullptr; }

Animate* Animate::reverse() const
{
    if (!_animation)
        return nullptr;
    // The frames are cloned in reverse order, so the new animation does not share frame objects
    // with this one. The restore flag is not an argument of Animation::create and is carried over
    // separately.
    Vector<AnimationFrame*> frames;
    const auto& original = _animation->getFrames();
    for (auto it = original.rbegin(); it != original.rend(); ++it)
        frames.pushBack((*it)->clone());
    auto* reversed = Animation::create(frames, _animation->getDelayPerUnit(), _animation->getLoops());
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    // Assigning nullptr in the other cases also drops a frame kept from an earlier run, so stop
    // cannot bring back an outdated one.
    _originalFrame = sprite && _animation && _animation->getRestoreOriginalFrame() ? sprite->getSpriteFrame() : nullptr;
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _originalFrame && _animation && _animation->getRestoreOriginalFrame())
        sprite->setSpriteFrame(_originalFrame.get());
    ActionInterval::stop();
}

void Animate::update(float time)
{
    if (!_animation)
        return;
    // Written as a negated comparison so that NaN is caught along with negative numbers; neither
    // may reach the unsigned cast below.
    if (!(time >= 0.0f))
        time = 0.0f;  // a script's own call may pass any number
    // The last update (time 1) shows the last frame of the last loop.
    if (time < 1.0f) {
        // Time is stretched over the loops and split into a loop number and a position within it.
        // With 3 loops, time 0.5 becomes 1.5: loop 1, position 0.5.
        time *= static_cast<float>(_animation->getLoops());
        const auto loop = static_cast<unsigned int>(time);
        if (loop > _executedLoops) {
            // A new loop scans from the first frame again.
            _nextFrame = 0;
            ++_executedLoops;
        }
        time = std::fmod(time, 1.0f);
    }
    const auto& frames = _animation->getFrames();
    // The smaller size is used so that a frame list changed since setAnimation cannot cause a read
    // past either container.
    const int count = static_cast<int>(std::min(frames.size(), static_cast<ssize_t>(_splitTimes.size())));
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // The scan resumes after the last frame shown and sets every frame that has come due, so after
    // a long step the latest one stays visible. With starts 0, 0.25 and 0.5, a first update at 0.6
    // passes through all three. Stopping at the first later start relies on the starts being in
    // ascending order.
    for (int i = _nextFrame; i < count; ++i) {
        if (_splitTimes[static_cast<size_t>(i)] > time)
            break;
        _currentFrameIndex = i;
        if (sprite)
            sprite->setSpriteFrame(frames.at(i)->getSpriteFrame());
        _nextFrame = i + 1;
    }
}

} // namespace cc
