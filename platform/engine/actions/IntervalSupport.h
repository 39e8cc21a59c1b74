// What the interval actions' files share: their construction helpers, the
// exact-class test that lets the common actions skip dispatch, and the
// bodies of the move and turn steps that a sequence runs inlined.
#pragma once

#include <typeinfo>
#include <utility>

#include "2d/Node.h"
#include "actions/ActionInterval.h"

namespace cc {
namespace interval {

template <class T, class... Args>
T* make(Args&&... args)
{
    auto* action = new T();
    if (!action->initWithDuration(std::forward<Args>(args)...)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

template <class T, class... Args>
T* makeWith(bool (T::*init)(Args...), Args... args)
{
    auto* action = new T();
    if (!(action->*init)(args...)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// True when the action is of exactly class T, not a subclass: its calls may
// then go to T's own members without dispatch. A false answer only costs
// the dispatch.
template <class T>
bool isExactly(const Action* action)
{
    return &typeid(*action) == &typeid(T);
}

} // namespace interval

__attribute__((always_inline)) inline void RotateBy::turn(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * time);
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        _target->setRotation(_startAngle.x + _deltaAngle.x * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * time);
    }
}

__attribute__((always_inline)) inline void MoveBy::move(float time)
{
    if (!_target)
        return;
    // The stackable step written out: built this way the new position goes
    // to setPosition3D as one pair and one float, which it reads back as
    // such; three single stores read back as a pair stall the read.
    const Vec3 current = _target->getPosition3D();
    _startPosition += current - _previousPosition;
    const Vec3 position = _startPosition + _positionDelta * time;
    _previousPosition = position;
    _target->setPosition3D(position);
}

} // namespace cc
