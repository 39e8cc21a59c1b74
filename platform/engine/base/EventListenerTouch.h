// Touch listeners: one touch at a time (a began callback claims the touch,
// optionally swallowing it) and all touches at once.
#pragma once

#include <functional>
#include <vector>

#include "base/EventListener.h"
#include "base/Field.h"

namespace cc {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() = default;
    bool init();

    CC_FLAG(_needSwallow, SwallowTouches, false)

    // Available once onTouchBegan is set.
    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Touches this listener claimed at their began phase (dispatcher state).
    std::vector<Touch*> _claimedTouches;

private:
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchAllAtOnce* create();
    EventListenerTouchAllAtOnce() = default;
    bool init();

    // Available once any callback is set.
    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;
};

} // namespace cc
