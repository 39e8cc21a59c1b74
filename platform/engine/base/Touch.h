// One touch point: id, location in view coordinates (y down) with its start
// and previous positions; the GL-coordinate getters convert through the
// director's window height. The force of a touch is kept as given.
#pragma once

#include "base/Ref.h"
#include "math/Math.h"

namespace cc {

class Touch : public Ref {
public:
    enum class DispatchMode { ALL_AT_ONCE, ONE_BY_ONE };

    Touch() = default;

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // The first call sets the start point; later calls move the touch.
    void setTouchInfo(int id, float x, float y);
    // The same with the touch's force and the greatest force it can have.
    void setTouchInfo(int id, float x, float y, float force, float maxForce);
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }
    int getId() const { return _id; }
    int getID() const { return _id; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

} // namespace cc
