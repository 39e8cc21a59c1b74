// Small node helpers shared by the extension classes.
#pragma once

#include "2d/Node.h"
#include "base/RefPtr.h"

namespace cc::extension {

// Whether every ancestor of the node is visible.
inline bool hasVisibleAncestors(const Node* node)
{
    for (const Node* parent = node->getParent(); parent; parent = parent->getParent())
        if (!parent->isVisible())
            return false;
    return true;
}

// Puts the node in the slot and among the parent's children, in place of
// the slot's previous node.
template <class T>
void replaceChild(Node* parent, RefPtr<T>& slot, T* node, int localZOrder = 0)
{
    if (slot == node)
        return;
    if (slot)
        parent->removeChild(slot, true);
    slot = node;
    if (node)
        parent->addChild(node, localZOrder);
}

} // namespace cc::extension
