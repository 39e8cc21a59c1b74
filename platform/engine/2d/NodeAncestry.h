// The loop checks of the setters that put one node inside another: a node
// never goes inside itself or inside a node it holds, where walks over the
// tree would never end and the two would keep each other. A node's parent
// link names the node that lists it (setParent takes a listed node from the
// list before it changes the link); a node that draws, visits or keeps nodes
// outside its child lists (a toggle's sub-items, a transition's scenes, a
// grid's target) notes them as holdings (Node::holdNode), and a node whose
// parent does not list it holds that parent. Each held node knows its
// holders, so the checks walk up.
#pragma once

#include "2d/Node.h"

namespace cc {

// True when node is other or one of other's parents, grandparents, ...
// Costs other's depth, nothing for a node nothing hangs on.
inline bool isSelfOrAncestor(const Node* node, const Node* other)
{
    if (node != other && !node->hasNodesHanging())
        return false;
    for (const Node* up = other; up; up = up->getParent())
        if (up == node)
            return true;
    return false;
}

// True when holder is node or holds it, through any chain of listing parents
// and holdings. Walks up from node: costs the holders above node (its depth
// in a plain tree), never the size of what holder holds, and nothing when
// holder lists and holds nothing.
bool holdsNode(const Node* holder, const Node* node);

// Points a slot of holder's at node, retained and noted as a holding of
// holder's (Node::holdNode); false, the slot unchanged, for a node that
// holds holder.
template <class T>
bool holdInSlot(Node* holder, RefPtr<T>& slot, T* node)
{
    if (slot.get() == node)
        return true;
    if (node && !holder->holdNode(node))
        return false;
    holder->letGoNode(slot.get());
    slot = node;
    return true;
}

} // namespace cc
