// The loop checks of the setters that put one node inside another: a node
// never goes inside itself or inside a node it holds, where walks over the
// tree would never end and the two would keep each other. A node's parent
// link names the node that lists it (setParent takes a listed node from the
// list before it changes the link), so the walk up the links passes every
// child list that holds the node; a node that draws, visits or keeps nodes
// through a list of its own (a toggle's sub-items, a transition's scenes)
// holds them too, which only the walk down the lists sees.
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

// True when holder is node or holds it, through any chain of the nodes each
// one holds (Node::appendHeldNodes). Costs the nodes holder holds.
bool holdsNode(const Node* holder, const Node* node);

} // namespace cc
