/*
 * Builds the two kinds of touch listener, which differ in id, type and callback signature. Both
 * register with an empty generic callback and expose one public callback per touch phase, filled
 * in after create(). Because the base availability test looks at the generic callback, each class
 * replaces it with a test on its own phase callbacks.
 */
#include "base/EventListenerTouch.h"

namespace cc {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__cc_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__cc_touch_all_at_once";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto* listener = new EventListenerTouchOneByOne();
    listener->init();
    listener->autorelease();
    return listener;
}

// The dispatcher calls the phase callbacks itself; the generic callback stays empty.
bool EventListenerTouchOneByOne::init() { return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr); }

// The began callback is the one that claims a touch, so the moved, ended and cancelled callbacks
// alone do not make the listener available.
bool EventListenerTouchOneByOne::checkAvailable() { return onTouchBegan != nullptr; }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = onTouchBegan;
    listener->onTouchMoved = onTouchMoved;
    listener->onTouchEnded = onTouchEnded;
    listener->onTouchCancelled = onTouchCancelled;
    // The swallow setting is part of the configuration and is copied, while _claimedTouches is
    // not: the clone starts with no touch claimed.
    listener->_needSwallow = _needSwallow;
    return listener;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    auto* listener = new EventListenerTouchAllAtOnce();
    listener->init();
    listener->autorelease();
    return listener;
}

bool EventListenerTouchAllAtOnce::init() { return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr); }

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // One callback of any phase is enough, unlike the one-by-one listener, because no claim at the
    // began phase is needed here.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = onTouchesBegan;
    listener->onTouchesMoved = onTouchesMoved;
    listener->onTouchesEnded = onTouchesEnded;
    listener->onTouchesCancelled = onTouchesCancelled;
    return listener;
}

} // namespace cc
