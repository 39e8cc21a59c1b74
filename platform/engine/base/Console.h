// Stand-in types of the engine: The console: the engine's development command server.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class Console : public Ref {};

} // namespace cc
