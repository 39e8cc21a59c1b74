// The drawing order of a node's children: by local z order, then by order of
// arrival. Node and ProtectedNode sort their lists with it.
#pragma once

#include "2d/Node.h"

namespace cc {

// Sorts the list stably into drawing order; the caller tells the walks over
// the list first (Node::ChildrenWalk::willChange).
void sortInDrawingOrder(Vector<Node*>& children);

} // namespace cc
