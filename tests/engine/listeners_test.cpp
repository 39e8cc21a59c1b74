// Every listener kind: when it is available, and that its clone keeps its
// callbacks (and the swallow flag) and is a new, unregistered listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/EventDispatcher.h"
#include "base/EventAcceleration.h"
#include "base/EventCustom.h"
#include "base/EventFocus.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerFocus.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"

using namespace cc;

namespace {

// Dispatches one event through a dispatcher holding only the listener.
void dispatchTo(EventListener* listener, Event* event)
{
    // The dispatcher starts empty, so only the listener passed in can react to the event. Its
    // creation reference is given up as soon as the dispatch returns.
    auto* dispatcher = new EventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    dispatcher->dispatchEvent(event);
    dispatcher->release();
}

// The originals are never dispatched to. Only their clones are, so each recorded name shows that
// clone() carried the callback over.
TEST(Listeners, AvailabilityAndClonesOfEveryKind)
{
    // The callbacks capture this vector and the recorder by reference, so both must stay alive
    // until the last dispatch.
    std::vector<std::string> calls;
    auto record = [&calls](const char* what) { calls.emplace_back(what); };

    auto* keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    // The release callback alone makes the keyboard listener available; no press callback is set.
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { record("key"); };
    EXPECT_TRUE(keyboard->checkAvailable());

    auto* mouse = EventListenerMouse::create();
    EXPECT_TRUE(mouse->checkAvailable()) << "a mouse listener is always available";
    mouse->onMouseScroll = [&](EventMouse*) { record("scroll"); };

    auto* oneByOne = EventListenerTouchOneByOne::create();
    EXPECT_FALSE(oneByOne->checkAvailable());
    oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
    oneByOne->setSwallowTouches(true);
    EXPECT_TRUE(oneByOne->checkAvailable());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    // Cancellation alone is enough here; no began, moved or ended callback is needed.
    allAtOnce->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    // A null callback still yields a listener object, which reports itself as unavailable.
    EXPECT_FALSE(EventListenerAcceleration::create(nullptr)->checkAvailable());
    auto* acceleration = EventListenerAcceleration::create([&](Acceleration*, Event*) { record("acc"); });
    EXPECT_TRUE(acceleration->checkAvailable());

    auto* custom = EventListenerCustom::create("name", [&](EventCustom*) { record("custom"); });
    EXPECT_TRUE(custom->checkAvailable());

    auto* focus = EventListenerFocus::create();
    EXPECT_FALSE(focus->checkAvailable());
    focus->onFocusChanged = [&](ui::Widget*, ui::Widget*) { record("focus"); };
    EXPECT_TRUE(focus->checkAvailable());

    // The touch listeners are checked through their state instead of a dispatch, so they add
    // nothing to the recorded calls.
    EXPECT_TRUE(oneByOne->clone()->isSwallowTouches());
    EXPECT_TRUE(allAtOnce->clone()->checkAvailable());

    // The false argument marks a key release, which is what reaches onKeyReleased.
    EventKeyboard key(EventKeyboard::KeyCode::KEY_ESCAPE, false);
    dispatchTo(keyboard->clone(), &key);
    EventMouse scroll(EventMouse::MouseEventType::MOUSE_SCROLL);
    dispatchTo(mouse->clone(), &scroll);
    EventAcceleration reading;
    dispatchTo(acceleration->clone(), &reading);
    // The name must match the one the custom listener was created with, or nothing is recorded.
    EventCustom named("name");
    dispatchTo(custom->clone(), &named);
    EventFocus change(nullptr, nullptr);
    dispatchTo(focus->clone(), &change);
    // Comparing the whole vector checks the order and also that each callback ran exactly once.
    EXPECT_EQ(calls, (std::vector<std::string>{"key", "scroll", "acc", "custom", "focus"}));

    EventListener* copy = keyboard->clone();
    EXPECT_NE(copy, keyboard);
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getListenerID(), keyboard->getListenerID());
    // Clearing the pool releases the autoreleased listeners, so the pointers above must not be
    // used after this.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
