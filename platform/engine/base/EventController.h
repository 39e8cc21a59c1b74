// A game-controller event: its kind, the controller (none in this stand-in,
// which has no controller input), the connection state and the key code.
#pragma once

#include "base/Event.h"
#include "base/Field.h"

namespace cc {

// A game controller; this stand-in has no controller input, so none exists.
class Controller {};

class EventController : public Event {
public:
    enum class ControllerEventType { CONNECTION, BUTTON_STATUS_CHANGED, AXIS_STATUS_CHANGED };

    EventController(ControllerEventType type, Controller* controller, int keyCode)
        : Event(Type::GAME_CONTROLLER), _controllerEventType(type), _controller(controller)
    {
        _keyCode = keyCode;
    }
    EventController(ControllerEventType type, Controller* controller, bool isConnected)
        : Event(Type::GAME_CONTROLLER), _controllerEventType(type), _controller(controller), _isConnected(isConnected)
    {
    }

    ControllerEventType getControllerEventType() const { return _controllerEventType; }
    Controller* getController() const { return _controller; }
    CC_FIELD(int, _keyCode, KeyCode, 0)
    void setConnectStatus(bool isConnected) { _isConnected = isConnected; }
    bool isConnected() const { return _isConnected; }

protected:
    ControllerEventType _controllerEventType;
    Controller* _controller;
    bool _isConnected = true;
};

} // namespace cc
