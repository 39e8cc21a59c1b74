/*
 * Sets the state common to all listeners when a subclass's init passes its type, id and generic
 * callback, and supplies the default availability test.
 */
#include "base/EventListener.h"

namespace cc {

bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _type = type;
    _listenerID = listenerID;
    _onEvent = callback;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable() { return _onEvent != nullptr; }

} // namespace cc
