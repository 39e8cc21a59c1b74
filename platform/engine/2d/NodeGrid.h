// Stand-in types of the engine: The grid node: children drawn through a grid
// that grid actions deform. Each class exists with its engine base so that
// registrations, type maps and bindings can name it; members are added as
// their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class NodeGrid : public Node {};

} // namespace cc
