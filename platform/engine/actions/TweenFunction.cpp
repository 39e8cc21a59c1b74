/*
 * Turns a tween type number and a progress from 0 to 1 into eased progress by passing both to the
 * matching curve of ActionEase. It keeps no state, so the same arguments give the same result on
 * each call.
 */
#include "actions/TweenFunction.h"

#include "actions/ActionEase.h"

namespace cc {
namespace tweenfunc {

float tweenTo(float time, TweenType type, const std::vector<float>& params)
{
    // Read ahead of the switch for all types, though just the three elastic curves use it. The
    // empty test has to come first, since params[0] on an empty vector is undefined.
    const float period = params.empty() ? 0.3f : params[0];
    switch (type) {
    case CUSTOM_EASING:
        // Three values or fewer cannot describe the curve, so the progress comes back unchanged:
        // 0.25 stays 0.25.
        return params.size() >= 4 ? bezieratFunction(params[0], params[1], params[2], params[3], time) : time;
    case Sine_EaseIn: return sineEaseIn(time);
    case Sine_EaseOut: return sineEaseOut(time);
    case Sine_EaseInOut: return sineEaseInOut(time);
    case Quad_EaseIn: return quadraticIn(time);
    case Quad_EaseOut: return quadraticOut(time);
    case Quad_EaseInOut: return quadraticInOut(time);
    case Cubic_EaseIn: return cubicEaseIn(time);
    case Cubic_EaseOut: return cubicEaseOut(time);
    case Cubic_EaseInOut: return cubicEaseInOut(time);
    case Quart_EaseIn: return quartEaseIn(time);
    case Quart_EaseOut: return quartEaseOut(time);
    case Quart_EaseInOut: return quartEaseInOut(time);
    case Quint_EaseIn: return quintEaseIn(time);
    case Quint_EaseOut: return quintEaseOut(time);
    case Quint_EaseInOut: return quintEaseInOut(time);
    case Expo_EaseIn: return expoEaseIn(time);
    case Expo_EaseOut: return expoEaseOut(time);
    case Expo_EaseInOut: return expoEaseInOut(time);
    case Circ_EaseIn: return circEaseIn(time);
    case Circ_EaseOut: return circEaseOut(time);
    case Circ_EaseInOut: return circEaseInOut(time);
    case Elastic_EaseIn: return elasticEaseIn(time, period);
    case Elastic_EaseOut: return elasticEaseOut(time, period);
    case Elastic_EaseInOut: return elasticEaseInOut(time, period);
    case Back_EaseIn: return backEaseIn(time);
    case Back_EaseOut: return backEaseOut(time);
    case Back_EaseInOut: return backEaseInOut(time);
    case Bounce_EaseIn: return bounceEaseIn(time);
    case Bounce_EaseOut: return bounceEaseOut(time);
    case Bounce_EaseInOut: return bounceEaseInOut(time);
    // Linear has no case of its own and lands here, as do TWEEN_EASING_MAX and numbers outside the
    // enum.
    default: return time;
    }
}

} // namespace tweenfunc
} // namespace cc
