// Listener of the custom events of one name.
#pragma once

#include <functional>
#include <string>

#include "base/EventListener.h"

namespace cc {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);
    EventListenerCustom() = default;
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

    // Always available: an empty callback makes a listener that does nothing.
    bool checkAvailable() override;
    EventListenerCustom* clone() override;

private:
    std::function<void(EventCustom*)> _onCustomEvent;
};

} // namespace cc
