// Listener of focus changes between widgets.
#pragma once

#include <functional>

#include "base/EventListener.h"

namespace cc {

namespace ui {
class Widget;
} // namespace ui

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();
    EventListenerFocus() = default;
    bool init();

    // Available once the callback is set.
    bool checkAvailable() override { return onFocusChanged != nullptr; }
    EventListenerFocus* clone() override;

    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;
};

} // namespace cc
