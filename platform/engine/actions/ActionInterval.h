// Stand-in types of the engine: Interval actions: actions that run over a duration.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/Action.h"

namespace cc {

class ActionInterval : public FiniteTimeAction {};
class MoveBy : public ActionInterval {};
class MoveTo : public MoveBy {};
class JumpBy : public ActionInterval {};
class JumpTo : public JumpBy {};
class SkewTo : public ActionInterval {};
class SkewBy : public SkewTo {};
class FadeTo : public ActionInterval {};
class FadeIn : public FadeTo {};
class FadeOut : public FadeTo {};
class DelayTime : public ActionInterval {};
class RepeatForever : public ActionInterval {};
class Repeat : public ActionInterval {};
class TintBy : public ActionInterval {};
class TintTo : public ActionInterval {};
class ActionFloat : public ActionInterval {};
class Blink : public ActionInterval {};
class TargetedAction : public ActionInterval {};
class RotateTo : public ActionInterval {};
class RotateBy : public ActionInterval {};
class ScaleTo : public ActionInterval {};
class ScaleBy : public ScaleTo {};
class BezierBy : public ActionInterval {};
class BezierTo : public BezierBy {};
class Spawn : public ActionInterval {};
class Sequence : public ActionInterval {};
class Animate : public ActionInterval {};

} // namespace cc
