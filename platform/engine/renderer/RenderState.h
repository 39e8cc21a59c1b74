// Stand-in types of the engine: Render state: the base of materials, techniques and passes.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class RenderState : public Ref {};

} // namespace cc
