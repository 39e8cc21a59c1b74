// Ease actions of the engine stand-in (see ActionEase.h).
#include "actions/ActionEase.h"

#include <cmath>

namespace cc {

namespace tweenfunc {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

// Joins four parabolas. 7.5625 is 2.75 squared, so the first one reaches exactly 1 at time 1 /
// 2.75; the later ones each rise back to 1 at the end of their span. Expects time from 0 to 1.
float bounceTime(float time)
{
    if (time < 1 / 2.75f)
        return 7.5625f * time * time;
    if (time < 2 / 2.75f) {
        // Measures time from the middle of the span. Its ends lie 0.5 / 2.75 away, which the
        // factor turns into 0.25, so adding 0.75 makes the arc meet 1 on both sides. The next two
        // arcs work alike, with 0.0625 + 0.9375 and 0.015625 + 0.984375.
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    }
    if (time < 2.5f / 2.75f) {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}
} // namespace

// A rate of 1 leaves time unchanged; a rate of 2 turns 0.5 into 0.25.
float easeIn(float time, float rate) { return std::pow(time, rate); }
// Undoes easeIn at the same rate: with rate 2, 0.25 becomes 0.5.
float easeOut(float time, float rate) { return std::pow(time, 1 / rate); }

float easeInOut(float time, float rate)
{
    // Doubling time gives each half its own 0 to 1 stretch. With rate 2, 0.25 gives 0.125 and 0.75
    // gives 0.875; the halves meet at 0.5.
    time *= 2;
    if (time < 1)
        return 0.5f * std::pow(time, rate);
    return 1.0f - 0.5f * std::pow(2 - time, rate);
}

// Ends exactly at 1 (the formula alone would stop 0.001 short).
float expoEaseIn(float time)
{
    // At 0 the formula would give 2^-10 - 0.001, slightly below zero, so both ends are returned as
    // they are.
    if (time == 0 || time == 1)
        return time;
    return std::pow(2.0f, 10 * (time - 1)) - 0.001f;
}
// Only the end needs a special case: at 1 the power still leaves about 0.001, while at 0 the
// formula is exactly 0.
float expoEaseOut(float time) { return time == 1 ? 1 : -std::pow(2.0f, -10 * time) + 1; }

float expoEaseInOut(float time)
{
    // Without this the curve would miss both ends by about 0.0005.
    if (time == 0 || time == 1)
        return time;
    if (time < 0.5f)
        return 0.5f * std::pow(2.0f, 10 * (time * 2 - 1));
    return 0.5f * (-std::pow(2.0f, -10 * (time * 2 - 1)) + 2);
}

// The sine curves use a quarter wave for in and out and a half wave for in-out; at 0.5 they give
// about 0.293, 0.707 and 0.5.
float sineEaseIn(float time) { return -1 * std::cos(time * kHalfPi) + 1; }
float sineEaseOut(float time) { return std::sin(time * kHalfPi); }
float sineEaseInOut(float time) { return -0.5f * (std::cos(kPi * time) - 1); }

float elasticEaseIn(float time, float period)
{
    if (time == 0 || time == 1)
        return time;
    // A quarter-period shift puts the sine at -1 when the shifted time reaches 0, so the negated
    // product arrives at 1. The period is a divisor here and must not be 0.
    const float s = period / 4;
    time -= 1;
    return -std::pow(2.0f, 10 * time) * std::sin((time - s) * kTwoPi / period);
}

float elasticEaseOut(float time, float period)
{
    if (time == 0 || time == 1)
        return time;
    const float s = period / 4;
    // The swing around 1 dies away as the power shrinks. With period 0.3 the curve first crosses 1
    // at time 0.075 and peaks near 1.35 around 0.15.
    return std::pow(2.0f, -10 * time) * std::sin((time - s) * kTwoPi / period) + 1;
}

float elasticEaseInOut(float time, float period)
{
    if (time == 0 || time == 1)
        return time;
    time *= 2;
    // Replaces a zero period with 0.45 before it is used as a divisor below.
    if (period == 0)
        period = 0.3f * 1.5f;
    const float s = period / 4;
    // Time now runs from -1 to 1 with the halves meeting at 0, where both formulas give 0.5.
    time -= 1;
    if (time < 0)
        return -0.5f * std::pow(2.0f, 10 * time) * std::sin((time - s) * kTwoPi / period);
    return std::pow(2.0f, -10 * time) * std::sin((time - s) * kTwoPi / period) * 0.5f + 1;
}

// The out curve turned around in time and value, so the small bounces come first.
float bounceEaseIn(float time) { return 1 - bounceTime(1 - time); }
float bounceEaseOut(float time) { return bounceTime(time); }

float bounceEaseInOut(float time)
{
    // Each half squeezes a whole bounce curve into half the time and half the height; both reach
    // 0.5 in the middle.
    if (time < 0.5f)
        return (1 - bounceTime(1 - time * 2)) * 0.5f;
    return bounceTime(time * 2 - 1) * 0.5f + 0.5f;
}

float backEaseIn(float time)
{
    // This constant makes the curve dip about 10 percent below 0 before it rises; time 0.5 gives
    // about -0.088, so the inner action receives progress outside 0 to 1.
    const float overshoot = 1.70158f;
    return time * time * ((overshoot + 1) * time - overshoot);
}

float backEaseOut(float time)
{
    const float overshoot = 1.70158f;
    time -= 1;
    return time * time * ((overshoot + 1) * time + overshoot) + 1;
}

float backEaseInOut(float time)
{
    // Each half is scaled down by 2, which would shrink the overshoot too; the larger constant
    // keeps it near 10 percent.
    const float overshoot = 1.70158f * 1.525f;
    time *= 2;
    if (time < 1)
        return time * time * ((overshoot + 1) * time - overshoot) / 2;
    time -= 2;
    return time * time * ((overshoot + 1) * time + overshoot) / 2 + 1;
}

float quadraticIn(float time) { return time * time; }
float quadraticOut(float time) { return -time * (time - 2); }

float quadraticInOut(float time)
{
    time *= 2;
    if (time < 1)
        return time * time * 0.5f;
    // Shifts the second half to start at 0 again: 0.75 becomes 1.5, then 0.5, and the result is
    // 0.875.
    time -= 1;
    return -0.5f * (time * (time - 2) - 1);
}

float cubicEaseIn(float time) { return time * time * time; }

float cubicEaseOut(float time)
{
    // Time now runs from -1 to 0, where the cube is negative, so adding 1 gives a rise from 0 to
    // 1; 0.5 gives 0.875.
    time -= 1;
    return time * time * time + 1;
}

float cubicEaseInOut(float time)
{
    time *= 2;
    if (time < 1)
        return 0.5f * time * time * time;
    time -= 2;
    return 0.5f * (time * time * time + 2);
}

float quartEaseIn(float time) { return time * time * time * time; }

float quartEaseOut(float time)
{
    time -= 1;
    // An even power loses the sign of the shifted time, hence the negation that the cubic and
    // quintic forms do without; 0.5 gives 0.9375.
    return -(time * time * time * time - 1);
}

float quartEaseInOut(float time)
{
    time *= 2;
    if (time < 1)
        return 0.5f * time * time * time * time;
    time -= 2;
    return -0.5f * (time * time * time * time - 2);
}

float quintEaseIn(float time) { return time * time * time * time * time; }

float quintEaseOut(float time)
{
    time -= 1;
    return time * time * time * time * time + 1;
}

float quintEaseInOut(float time)
{
    time *= 2;
    if (time < 1)
        return 0.5f * time * time * time * time * time;
    time -= 2;
    return 0.5f * (time * time * time * time * time + 2);
}

// Follows a quarter circle: 0.6 gives 0.2. Time must stay within -1 to 1, or the square root has
// no real result.
float circEaseIn(float time) { return -1 * (std::sqrt(1 - time * time) - 1); }

float circEaseOut(float time)
{
    time -= 1;
    return std::sqrt(1 - time * time);
}

float circEaseInOut(float time)
{
    time *= 2;
    if (time < 1)
        return -0.5f * (std::sqrt(1 - time * time) - 1);
    // Brings the second half into -1 to 0, which keeps the value under the root from going
    // negative.
    time -= 2;
    return 0.5f * (std::sqrt(1 - time * time) + 1);
}

// The four weights add up to 1. The result is a at t = 0 and d at t = 1, while b and c only pull
// the curve between them; 0, 0, 1, 1 gives 0.5 at t = 0.5.
float bezieratFunction(float a, float b, float c, float d, float t)
{
    const float u = 1 - t;
    return a * u * u * u + 3 * b * t * u * u + 3 * c * t * t * u + d * t * t * t;
}

} // namespace tweenfunc

namespace {

// Shared by the create methods: a failed init deletes the new object and gives null, and a
// successful one hands it to the autorelease pool, so a caller that wants to keep it must retain
// it.
template <class T>
T* wrap(ActionInterval* action)
{
    auto* ease = new T();
    if (!ease->initWithAction(action)) {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

// Same ownership as above; the extra number reaches initWithAction as a rate or a period,
// depending on T.
template <class T>
T* wrap(ActionInterval* action, float parameter)
{
    auto* ease = new T();
    if (!ease->initWithAction(action, parameter)) {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

} // namespace

// ActionEase -----------------------------------------------------------------

ActionEase::~ActionEase() = default;

bool ActionEase::initWithAction(ActionInterval* action)
{
    // Both refusals come before any field changes, so a failed call leaves an earlier inner action
    // in place.
    if (!action || refusesNesting(action, "ActionEase::initWithAction"))
        return false;
    // Taking the inner action's duration makes both span the same time; easing changes only the
    // progress within it.
    ActionInterval::initWithDuration(action->getDuration());
    _inner = action;
    return true;
}

bool ActionEase::nests(const Action* action) const
{
    // Searches down the chain of wrapped actions: for an ease around an ease around a move, the
    // outer one finds all three.
    return action == this || (_inner && _inner->nests(action));
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (_inner)
        _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    // The inner action stops first, the opposite of the order in startWithTarget.
    if (_inner)
        _inner->stop();
    ActionInterval::stop();
}

// Passes progress on unchanged; subclasses override this to apply their curve. EaseRateAction does
// not, so used directly it runs linearly whatever its rate.
void ActionEase::update(float time) { updateInner(time); }

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate) { return wrap<EaseRateAction>(action, rate); }

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    if (!ActionEase::initWithAction(action))
        return false;
    _rate = rate;
    return true;
}

// Clones the inner action as well, so the copy does not share it with the original.
EaseRateAction* EaseRateAction::clone() const { return _inner ? create(_inner->clone(), _rate) : nullptr; }

ActionEase* EaseRateAction::reverse() const
{
    ActionInterval* reversed = reversedInner();
    // A rate of 2 comes back as 0.5.
    return reversed ? create(reversed, 1 / _rate) : nullptr;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    if (!ActionEase::initWithAction(action))
        return false;
    _period = period;
    return true;
}

// The families: each member's create, clone, reverse and update.

#define CC_EASE_PLAIN(Name, Reverse, curve)                                                                      \
    Name* Name::create(ActionInterval* action) { return wrap<Name>(action); }                                     \
    Name* Name::clone() const { return _inner ? create(_inner->clone()) : nullptr; }                             \
    ActionEase* Name::reverse() const                                                                            \
    {                                                                                                            \
        ActionInterval* reversed = reversedInner();                                                              \
        return reversed ? Reverse::create(reversed) : nullptr;                                                   \
    }                                                                                                            \
    void Name::update(float time) { updateInner(tweenfunc::curve(time)); }

// Pastes In, Out and InOut onto the prefix. In and out are each other's reverse because turning
// one curve around in time and value gives the other; the in-out curves are symmetric and reverse
// to their own class.
#define CC_EASE_PLAIN_FAMILY(Prefix, in, out, inOut)                                                             \
    CC_EASE_PLAIN(Prefix##In, Prefix##Out, in)                                                                   \
    CC_EASE_PLAIN(Prefix##Out, Prefix##In, out)                                                                  \
    CC_EASE_PLAIN(Prefix##InOut, Prefix##InOut, inOut)

// Each prefix must match three classes declared in the header, and each curve name a function in
// tweenfunc.
CC_EASE_PLAIN_FAMILY(EaseExponential, expoEaseIn, expoEaseOut, expoEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseSine, sineEaseIn, sineEaseOut, sineEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseBounce, bounceEaseIn, bounceEaseOut, bounceEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseBack, backEaseIn, backEaseOut, backEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseQuadraticAction, quadraticIn, quadraticOut, quadraticInOut)
CC_EASE_PLAIN_FAMILY(EaseCubicAction, cubicEaseIn, cubicEaseOut, cubicEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseQuarticAction, quartEaseIn, quartEaseOut, quartEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseQuinticAction, quintEaseIn, quintEaseOut, quintEaseInOut)
CC_EASE_PLAIN_FAMILY(EaseCircleAction, circEaseIn, circEaseOut, circEaseInOut)

// Rate eases reverse with the inverse rate (the in-out one keeps its rate);
// elastic eases keep their period.
#define CC_EASE_PARAMETER(Name, Reverse, curve, field, reversedField)                                            \
    Name* Name::create(ActionInterval* action, float value) { return wrap<Name>(action, value); }                \
    Name* Name::clone() const { return _inner ? create(_inner->clone(), field) : nullptr; }                      \
    ActionEase* Name::reverse() const                                                                            \
    {                                                                                                            \
        ActionInterval* reversed = reversedInner();                                                              \
        return reversed ? Reverse::create(reversed, reversedField) : nullptr;                                    \
    }                                                                                                            \
    void Name::update(float time) { updateInner(tweenfunc::curve(time, field)); }

CC_EASE_PARAMETER(EaseIn, EaseIn, easeIn, _rate, 1 / _rate)
CC_EASE_PARAMETER(EaseOut, EaseOut, easeOut, _rate, 1 / _rate)
CC_EASE_PARAMETER(EaseInOut, EaseInOut, easeInOut, _rate, _rate)
CC_EASE_PARAMETER(EaseElasticIn, EaseElasticOut, elasticEaseIn, _period, _period)
CC_EASE_PARAMETER(EaseElasticOut, EaseElasticIn, elasticEaseOut, _period, _period)
CC_EASE_PARAMETER(EaseElasticInOut, EaseElasticInOut, elasticEaseInOut, _period, _period)

// EaseBezierAction -----------------------------------------------------------

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) { return wrap<EaseBezierAction>(action); }

// Must follow create: the four values start at 0, and until they are set the curve stays at 0 and
// holds the inner action at its beginning.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const
{
    if (!_inner)
        return nullptr;
    auto* action = create(_inner->clone());
    // create takes no curve values, so the copy gets them afterwards.
    if (action)
        action->setBezierParamer(_p0, _p1, _p2, _p3);
    return action;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    ActionInterval* reversed = reversedInner();
    // Covers both a missing inner action and one whose reverse yields null.
    if (!reversed)
        return nullptr;
    auto* action = create(reversed);
    if (action)
        action->setBezierParamer(_p3, _p2, _p1, _p0);
    return action;
}

void EaseBezierAction::update(float time) { updateInner(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time)); }

} // namespace cc
