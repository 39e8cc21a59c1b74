// Routes events to listeners. Order of a dispatch: fixed priorities below 0
// (lowest first), then scene-graph listeners by their node's place in the
// tree (drawn last, called first), then fixed priorities above 0. Listeners
// added or removed during a dispatch take effect when it ends.
//
// Costs: listeners are kept by id and by node, so a node's enter, exit and
// removal look at its own listeners only. An id's listeners are sorted when
// it is dispatched after one of them was added, removed or reprioritised, or
// after a node of one of them (or an ancestor) changed its place in the
// tree; a node without listeners below it changes no order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/EventListener.h"
#include "base/Field.h"
#include "base/Ref.h"

namespace cc {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // The node decides the order; the listener is paused while the node is not running.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is the scene graph's and is refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    void setPriority(EventListener* listener, int fixedPriority);
    CC_FLAG(_isEnabled, Enabled, true)

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    // The node's place in the draw order changed: its parent, local z order
    // or order of arrival (`withDescendants`: the places of the nodes below
    // it too), or its global z order. The ids of listeners on those nodes
    // are sorted again before their next dispatch.
    void nodeOrderChanged(Node* node, bool withDescendants);
    // Listeners looked at since the last reset, by dispatches and by the
    // keeping of the lists by node and the sorted ids (read by tests).
    size_t getListenersVisited() const { return _visited; }
    void resetListenersVisited() { _visited = 0; }

private:
    // The listeners of one id; a dispatch holds the sorted list it walks.
    using SortedList = std::shared_ptr<const std::vector<EventListener*>>;
    struct Kind {
        std::vector<EventListener*> listeners; // retained, in order of addition
        SortedList sorted;                     // dispatch order; null until sorted again
        size_t registered = 0;
        size_t onNodes = 0; // registered with scene-graph priority
    };

    void addListener(EventListener* listener);
    void removeListener(EventListener* listener);
    void removeListeners(const std::vector<EventListener*>& listeners);
    // Registered listeners on the target (and below it).
    std::vector<EventListener*> targetListeners(Node* target, bool recursive);
    // Drops the kind's sorted list.
    void unsort(Kind& kind);
    SortedList sortedListeners(const EventListener::ListenerID& listenerID);
    std::vector<EventListener*> sortListeners(const Kind& kind);
    void dispatchTouchEvent(EventTouch* event);
    void finishDispatch();

    std::unordered_map<EventListener::ListenerID, Kind> _kinds;
    std::unordered_set<EventListener*> _registered;                     // here, listed or to be added
    std::unordered_map<const Node*, std::vector<EventListener*>> _onNode; // registered, by their node
    std::vector<EventListener*> _toAdd;                                 // retained, added during a dispatch
    std::unordered_set<EventListener*> _removedInDispatch;              // listed, removed during a dispatch
    std::unordered_set<Kind*> _sortedOnNodes; // kinds with listeners on nodes and a sorted list
    std::vector<Node*> _moved; // the nodes nodeOrderChanged has still to look at
    int _inDispatch = 0;
    size_t _visited = 0;
};

} // namespace cc
