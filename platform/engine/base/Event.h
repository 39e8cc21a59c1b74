// Base of every event the dispatcher routes: its type, the stop flag and the
// node whose listener is being called.
#pragma once

#include "base/Field.h"
#include "base/Ref.h"

namespace cc {

class Node;

class Event : public Ref {
public:
    enum class Type {
        TOUCH,
        KEYBOARD,
        ACCELERATION,
        MOUSE,
        FOCUS,
        GAME_CONTROLLER,
        CUSTOM,
    };

    explicit Event(Type type) : _type(type) {}

    Type getType() const { return _type; }
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // The node of the scene-graph listener being called; null for fixed ones.
    CC_FIELD(Node*, _currentTarget, CurrentTarget, nullptr)

protected:
    Type _type;
    bool _isStopped = false;
};

} // namespace cc
