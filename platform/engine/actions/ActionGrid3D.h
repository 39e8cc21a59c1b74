// Stand-in types of the engine: Grid effects on a 3D grid.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "actions/ActionGrid.h"

namespace cc {

class Waves3D : public Grid3DAction {};
class FlipX3D : public Grid3DAction {};
class FlipY3D : public FlipX3D {};
class Lens3D : public Grid3DAction {};
class Ripple3D : public Grid3DAction {};
class Shaky3D : public Grid3DAction {};
class Liquid : public Grid3DAction {};
class Waves : public Grid3DAction {};
class Twirl : public Grid3DAction {};

} // namespace cc
