// Stand-in types of the engine: Materials, their techniques and passes.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "renderer/RenderState.h"

namespace cc {

class Technique : public RenderState {};
class Pass : public RenderState {};
class Material : public RenderState {};

} // namespace cc
