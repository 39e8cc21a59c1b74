// The easing curves by number, as studio timelines name them: a key frame
// stores a tween type and eases its progress to the next key frame with it.
#pragma once

#include <vector>

namespace cc {
namespace tweenfunc {

enum TweenType {
    CUSTOM_EASING = -1,
    Linear,
    Sine_EaseIn,
    Sine_EaseOut,
    Sine_EaseInOut,
    Quad_EaseIn,
    Quad_EaseOut,
    Quad_EaseInOut,
    Cubic_EaseIn,
    Cubic_EaseOut,
    Cubic_EaseInOut,
    Quart_EaseIn,
    Quart_EaseOut,
    Quart_EaseInOut,
    Quint_EaseIn,
    Quint_EaseOut,
    Quint_EaseInOut,
    Expo_EaseIn,
    Expo_EaseOut,
    Expo_EaseInOut,
    Circ_EaseIn,
    Circ_EaseOut,
    Circ_EaseInOut,
    Elastic_EaseIn,
    Elastic_EaseOut,
    Elastic_EaseInOut,
    Back_EaseIn,
    Back_EaseOut,
    Back_EaseInOut,
    Bounce_EaseIn,
    Bounce_EaseOut,
    Bounce_EaseInOut,
    TWEEN_EASING_MAX = 10000
};

// The eased progress of `time` (0 to 1). CUSTOM_EASING reads the curve from
// `params`: with four values or more, the cubic Bezier through the first
// four, else the time itself; the elastic curves take their period from the
// first value (0.3 without one). An unknown type is linear.
float tweenTo(float time, TweenType type, const std::vector<float>& params);

} // namespace tweenfunc
} // namespace cc
