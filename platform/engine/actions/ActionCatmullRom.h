// Stand-in types of the engine: Spline actions: moves along cardinal and Catmull-Rom splines.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionInterval.h"

namespace cc {

class CardinalSplineTo : public ActionInterval {};
class CardinalSplineBy : public CardinalSplineTo {};
class CatmullRomTo : public CardinalSplineTo {};
class CatmullRomBy : public CardinalSplineBy {};

} // namespace cc
