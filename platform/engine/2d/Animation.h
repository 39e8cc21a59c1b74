// Stand-in types of the engine: Sprite-frame animations and their frames.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class AnimationFrame : public Ref {};
class Animation : public Ref {};

} // namespace cc
