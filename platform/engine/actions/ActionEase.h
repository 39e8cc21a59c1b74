// Ease actions of the engine stand-in: an inner interval action run along an
// easing curve of its progress. The curves are the standard formulas of
// namespace tweenfunc.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

namespace tweenfunc {
// The curves map progress from 0 to 1 onto eased progress. With a positive rate, these three start
// at 0 and end at 1.
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);
float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);
float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);
// A smaller period packs more swings into the same time. Results leave the 0 to 1 range on the
// way, as they do for the back curves.
float elasticEaseIn(float time, float period);
float elasticEaseOut(float time, float period);
float elasticEaseInOut(float time, float period);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);
float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);
float quadraticIn(float time);
float quadraticOut(float time);
float quadraticInOut(float time);
float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);
float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);
float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);
float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);
// Unlike the other curves, this one starts at a and ends at d, whatever they are.
float bezieratFunction(float a, float b, float c, float d, float t);
} // namespace tweenfunc

// Stands in for the inner action towards whoever runs it: start and stop are forwarded, and each
// update reaches the inner action with its progress bent by the subclass's curve. The inner action
// therefore must not be run separately at the same time, since both would drive its state.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    // Must succeed before the ease is of use; it returns false for a null action or a refused
    // nesting.
    bool initWithAction(ActionInterval* action);
    // The ease keeps its own reference, so the caller gets a borrowed pointer, null before a
    // successful init.
    ActionInterval* getInnerAction() const { return _inner.get(); }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;
    // True for this ease, its inner action and whatever that one nests.
    bool nests(const Action* action) const override;
    // Pure here because only a concrete class knows which curve and parameter its copy needs; this
    // also keeps ActionEase from being created itself.
    ActionEase* clone() const override = 0;
    ActionEase* reverse() const override = 0;

protected:
    // The inner action's update at an eased time.
    void updateInner(float time)
    {
        // Without an inner action an update does nothing.
        if (_inner)
            _inner->update(time);
    }
    // The reversed inner action, or null.
    ActionInterval* reversedInner() const { return _inner ? _inner->reverse() : nullptr; }

    // Holds a reference for as long as the ease lives or until another init replaces it.
    RefPtr<ActionInterval> _inner;
};

// Adds the exponent that the in, out and in-out rate eases read on each update.
class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* action, float rate);
    bool initWithAction(ActionInterval* action, float rate);
    using ActionEase::initWithAction;
    // Takes effect at the next update, even while the action is running.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }
    EaseRateAction* clone() const override;
    ActionEase* reverse() const override;

protected:
    // Used when only the inherited one-argument initWithAction runs, which leaves the rate
    // untouched.
    float _rate = 2.0f;
};

// Holds the period for the elastic eases; it has no create, clone or reverse, so it stays
// abstract.
class EaseElastic : public ActionEase {
public:
    // Called with just an action, this sets the period back to 0.3, because the default argument
    // is stored too.
    bool initWithAction(ActionInterval* action, float period = 0.3f);
    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    // Measured in progress, not seconds: 0.3 is three tenths of the whole run.
    float _period = 0.3f;
};

// The base of the three bounce eases in the engine.
class EaseBounce : public ActionEase {};

// Declares an ease class with its create, clone, reverse and update.
#define CC_EASE_CLASS(Name, Base, ...)                                                                           \
    class Name : public Base {                                                                                   \
    public:                                                                                                      \
        static Name* create(ActionInterval* action __VA_ARGS__);                                                 \
        Name* clone() const override;                                                                            \
        ActionEase* reverse() const override;                                                                    \
        void update(float time) override;                                                                        \
    };

// Carries the comma in front of the extra parameter, so that create reads (ActionInterval* action,
// float rate). Classes without a parameter omit the argument and get create(ActionInterval*
// action). It has to stay defined until the last class that uses it.
#define CC_COMMA ,
CC_EASE_CLASS(EaseIn, EaseRateAction, CC_COMMA float rate)
CC_EASE_CLASS(EaseOut, EaseRateAction, CC_COMMA float rate)
CC_EASE_CLASS(EaseInOut, EaseRateAction, CC_COMMA float rate)
CC_EASE_CLASS(EaseElasticIn, EaseElastic, CC_COMMA float period = 0.3f)
CC_EASE_CLASS(EaseElasticOut, EaseElastic, CC_COMMA float period = 0.3f)
CC_EASE_CLASS(EaseElasticInOut, EaseElastic, CC_COMMA float period = 0.3f)
#undef CC_COMMA
CC_EASE_CLASS(EaseExponentialIn, ActionEase)
CC_EASE_CLASS(EaseExponentialOut, ActionEase)
CC_EASE_CLASS(EaseExponentialInOut, ActionEase)
CC_EASE_CLASS(EaseSineIn, ActionEase)
CC_EASE_CLASS(EaseSineOut, ActionEase)
CC_EASE_CLASS(EaseSineInOut, ActionEase)
CC_EASE_CLASS(EaseBounceIn, EaseBounce)
CC_EASE_CLASS(EaseBounceOut, EaseBounce)
CC_EASE_CLASS(EaseBounceInOut, EaseBounce)
CC_EASE_CLASS(EaseBackIn, ActionEase)
CC_EASE_CLASS(EaseBackOut, ActionEase)
CC_EASE_CLASS(EaseBackInOut, ActionEase)
CC_EASE_CLASS(EaseQuadraticActionIn, ActionEase)
CC_EASE_CLASS(EaseQuadraticActionOut, ActionEase)
CC_EASE_CLASS(EaseQuadraticActionInOut, ActionEase)
CC_EASE_CLASS(EaseCubicActionIn, ActionEase)
CC_EASE_CLASS(EaseCubicActionOut, ActionEase)
CC_EASE_CLASS(EaseCubicActionInOut, ActionEase)
CC_EASE_CLASS(EaseQuarticActionIn, ActionEase)
CC_EASE_CLASS(EaseQuarticActionOut, ActionEase)
CC_EASE_CLASS(EaseQuarticActionInOut, ActionEase)
CC_EASE_CLASS(EaseQuinticActionIn, ActionEase)
CC_EASE_CLASS(EaseQuinticActionOut, ActionEase)
CC_EASE_CLASS(EaseQuinticActionInOut, ActionEase)
CC_EASE_CLASS(EaseCircleActionIn, ActionEase)
CC_EASE_CLASS(EaseCircleActionOut, ActionEase)
CC_EASE_CLASS(EaseCircleActionInOut, ActionEase)
#undef CC_EASE_CLASS

// Eases along a cubic Bezier curve from p0 to p3 with p1 and p2 as controls.
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    // Order matters: p0 is the progress at the start and p3 at the end. For a run from beginning
    // to end pass 0 and 1 there, with p1 and p2 shaping the way between.
    void setBezierParamer(float p0, float p1, float p2, float p3);
    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;
    void update(float time) override;

protected:
    // All zero until setBezierParamer is called.
    float _p0 = 0.0f, _p1 = 0.0f, _p2 = 0.0f, _p3 = 0.0f;
};

} // namespace cc
