// Small node helpers shared by the extension classes.
#pragma once

#include "2d/EventDispatcher.h"
#include "2d/Node.h"
#include "base/EventListenerTouch.h"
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

// A one-by-one touch listener calling the owner's touch functions, added to
// the owner's dispatcher with its scene-graph priority.
template <class T>
EventListenerTouchOneByOne* listenToTouches(T* owner, bool swallow)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    listener->onTouchBegan = [owner](Touch* t, Event* e) { return owner->onTouchBegan(t, e); };
    listener->onTouchMoved = [owner](Touch* t, Event* e) { owner->onTouchMoved(t, e); };
    listener->onTouchEnded = [owner](Touch* t, Event* e) { owner->onTouchEnded(t, e); };
    listener->onTouchCancelled = [owner](Touch* t, Event* e) { owner->onTouchCancelled(t, e); };
    if (EventDispatcher* dispatcher = owner->getEventDispatcher())
        dispatcher->addEventListenerWithSceneGraphPriority(listener, owner);
    return listener;
}

} // namespace cc::extension
