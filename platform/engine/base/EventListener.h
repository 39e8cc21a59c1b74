// Base of the event listeners: the listener id that events are matched by,
// the callback the dispatcher runs, and the dispatcher's bookkeeping (fixed
// or scene-graph priority, paused, registered, enabled).
#pragma once

#include <functional>
#include <string>

#include "base/Field.h"
#include "base/Ref.h"

namespace cc {

class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type {
        UNKNOWN,
        TOUCH_ONE_BY_ONE,
        TOUCH_ALL_AT_ONCE,
        KEYBOARD,
        MOUSE,
        ACCELERATION,
        FOCUS,
        GAME_CONTROLLER,
        CUSTOM,
    };
    using ListenerID = std::string;

    // True when the listener has what it needs to be added to a dispatcher.
    virtual bool checkAvailable();
    virtual EventListener* clone() = 0;

    CC_FLAG(_isEnabled, Enabled, true)

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    // Dispatcher bookkeeping.
    CC_FLAG(_paused, Paused, true)
    CC_FLAG(_isRegistered, Registered, false)
    CC_FIELD(int, _fixedPriority, FixedPriority, 0)
    CC_FIELD(Node*, _node, SceneGraphPriority, nullptr)
    const std::function<void(Event*)>& getCallback() const { return _onEvent; }

protected:
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
};

} // namespace cc
