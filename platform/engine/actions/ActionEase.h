// Stand-in types of the engine: Ease actions: an inner interval action run along an easing curve.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

class ActionEase : public ActionInterval {};
class EaseElastic : public ActionEase {};
class EaseElasticOut : public EaseElastic {};
class EaseQuadraticActionInOut : public ActionEase {};
class EaseBackOut : public ActionEase {};
class EaseQuadraticActionOut : public ActionEase {};
class EaseSineInOut : public ActionEase {};
class EaseElasticInOut : public EaseElastic {};
class EaseBounce : public ActionEase {};
class EaseBezierAction : public ActionEase {};
class EaseRateAction : public ActionEase {};
class EaseIn : public EaseRateAction {};
class EaseExponentialInOut : public ActionEase {};
class EaseExponentialOut : public ActionEase {};
class EaseCircleActionOut : public ActionEase {};
class EaseElasticIn : public EaseElastic {};
class EaseCircleActionInOut : public ActionEase {};
class EaseQuarticActionOut : public ActionEase {};
class EaseCubicActionIn : public ActionEase {};
class EaseBounceOut : public ActionEase {};
class EaseCircleActionIn : public ActionEase {};
class EaseSineIn : public ActionEase {};
class EaseBounceIn : public ActionEase {};
class EaseQuinticActionIn : public ActionEase {};
class EaseBackInOut : public ActionEase {};
class EaseQuinticActionInOut : public ActionEase {};
class EaseQuarticActionInOut : public ActionEase {};
class EaseCubicActionInOut : public ActionEase {};
class EaseBackIn : public ActionEase {};
class EaseQuarticActionIn : public ActionEase {};
class EaseInOut : public EaseRateAction {};
class EaseExponentialIn : public ActionEase {};
class EaseQuinticActionOut : public ActionEase {};
class EaseCubicActionOut : public ActionEase {};
class EaseOut : public EaseRateAction {};
class EaseSineOut : public ActionEase {};
class EaseBounceInOut : public ActionEase {};
class EaseQuadraticActionIn : public ActionEase {};

} // namespace cc
