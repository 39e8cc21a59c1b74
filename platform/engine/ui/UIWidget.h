// Shell of the widget base class of module ccui, so that focus events can
// name it; members are added as the widget bindings are built.
#pragma once

#include "2d/ProtectedNode.h"

namespace cc {
namespace ui {

class Widget : public ProtectedNode {};

} // namespace ui
} // namespace cc
