// Stand-in types of the engine: The menu: a layer that routes touches to its items.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Layer.h"

namespace cc {

class Menu : public Layer {};

} // namespace cc
