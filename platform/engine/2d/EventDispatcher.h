// Routes events to listeners. Order of a dispatch: fixed priorities below 0
// (lowest first), then scene-graph listeners by their node's place in the
// tree (drawn last, called first), then fixed priorities above 0. Listeners
// added or removed during a dispatch take effect when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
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

private:
    void addListener(EventListener* listener);
    void removeListeners(const std::function<bool(EventListener*)>& match);
    void forEachTargetListener(Node* target, bool recursive, const std::function<void(EventListener*)>& action);
    // The listeners of one id, in dispatch order; kept until a listener is
    // added, removed or reprioritised or the scene graph's order changes. A
    // dispatch holds the list it walks: a new order makes a new list.
    using SortedList = std::shared_ptr<const std::vector<EventListener*>>;
    SortedList sortedListeners(const EventListener::ListenerID& listenerID) const;
    std::vector<EventListener*> sortListeners(const EventListener::ListenerID& listenerID) const;
    void dispatchTouchEvent(EventTouch* event);
    void finishDispatch();

    std::vector<EventListener*> _listeners; // retained, in order of addition
    std::vector<EventListener*> _toAdd;     // retained, added during a dispatch
    int _inDispatch = 0;

    struct Sorted {
        SortedList listeners;
        uint64_t listenersRevision = 0;
        uint64_t sceneGraphRevision = 0;
    };
    uint64_t _listenersRevision = 1; // grows with each change of the listeners or their priorities
    mutable std::unordered_map<EventListener::ListenerID, Sorted> _sorted;
};

} // namespace cc
