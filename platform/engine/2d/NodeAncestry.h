// The parent-chain check of the setters that put one node inside another: a
// node never goes inside itself or inside one of its own children, where
// walks over the tree would never end. A node's parent link names the node
// that lists it (setParent takes a listed node from the list before it
// changes the link), so the walk up the links passes every list that holds
// the node, and the parents a script linked besides.
#pragma once

#include "2d/Node.h"

namespace cc {

// True when node is other or one of other's parents, grandparents, ...
inline bool isSelfOrAncestor(const Node* node, const Node* other)
{
    for (const Node* up = other; up; up = up->getParent())
        if (up == node)
            return true;
    return false;
}

} // namespace cc
