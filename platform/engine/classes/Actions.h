// Stand-in types of the engine: Actions: the action bases, the instant and interval actions and the action manager.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/Action.h"
#include "actions/ActionInstant.h"

namespace cc {

class Hide : public ActionInstant {};
class ActionInterval : public FiniteTimeAction {};
class ActionCamera : public ActionInterval {};
class ProgressFromTo : public ActionInterval {};
class MoveBy : public ActionInterval {};
class MoveTo : public MoveBy {};
class JumpBy : public ActionInterval {};
class StopGrid : public ActionInstant {};
class SkewTo : public ActionInterval {};
class SkewBy : public SkewTo {};
class FadeTo : public ActionInterval {};
class FadeIn : public FadeTo {};
class Show : public ActionInstant {};
class FadeOut : public FadeTo {};
class CardinalSplineTo : public ActionInterval {};
class CatmullRomTo : public CardinalSplineTo {};
class DelayTime : public ActionInterval {};
class ActionTween : public ActionInterval {};
class FlipX : public ActionInstant {};
class FlipY : public ActionInstant {};
class RepeatForever : public ActionInterval {};
class Place : public ActionInstant {};
class TintBy : public ActionInterval {};
class ActionFloat : public ActionInterval {};
class Blink : public ActionInterval {};
class JumpTo : public JumpBy {};
class CardinalSplineBy : public CardinalSplineTo {};
class CatmullRomBy : public CardinalSplineBy {};
class ToggleVisibility : public ActionInstant {};
class Repeat : public ActionInterval {};
class TintTo : public ActionInterval {};
class TargetedAction : public ActionInterval {};
class RotateTo : public ActionInterval {};
class ScaleTo : public ActionInterval {};
class BezierBy : public ActionInterval {};
class BezierTo : public BezierBy {};
class Spawn : public ActionInterval {};
class Follow : public Action {};
class Animate : public ActionInterval {};
class ScaleBy : public ScaleTo {};
class ReuseGrid : public ActionInstant {};
class OrbitCamera : public ActionCamera {};
class RemoveSelf : public ActionInstant {};
class RotateBy : public ActionInterval {};
class ProgressTo : public ActionInterval {};
class Sequence : public ActionInterval {};
class Speed : public Action {};

} // namespace cc
