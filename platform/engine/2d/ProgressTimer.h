// Stand-in types of the engine: The progress timer: a sprite shown in part, radially or as a bar.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class ProgressTimer : public Node {};

} // namespace cc
