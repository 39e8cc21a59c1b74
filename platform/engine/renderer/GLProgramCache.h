// Stand-in types of the engine: The shader program cache.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class GLProgramCache : public Ref {};

} // namespace cc
