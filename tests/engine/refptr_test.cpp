// Retained members: the reference counts that RefPtr and assignRetained leave
// behind, and the Ref members of Node that go through them.
#include <gtest/gtest.h>

#include <utility>

#include "2d/ActionManager.h"
#include "2d/EventDispatcher.h"
#include "2d/Node.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"

using namespace cc;

namespace {

// Counts what a holder did to it; reports its own end.
struct Probe : Ref {
    explicit Probe(bool* destroyed = nullptr) : destroyed(destroyed) {}
    ~Probe() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed;
};

// Releases the test's own reference when the test ends.
struct Owned {
    Probe* probe = new Probe();
    ~Owned() { probe->release(); }
    unsigned int count() const { return probe->getReferenceCount(); }
};

} // namespace

TEST(RefPtr, CountsThroughConstructionCopyMoveAndEnd)
{
    Owned a;
    {
        RefPtr<Probe> first(a.probe);
        EXPECT_EQ(a.count(), 2u);
        RefPtr<Probe> copy(first);
        EXPECT_EQ(a.count(), 3u);
        RefPtr<Probe> moved(std::move(copy));
        EXPECT_EQ(a.count(), 3u);
        EXPECT_EQ(copy.get(), nullptr);
        EXPECT_EQ(moved.get(), a.probe);
        RefPtr<Probe> empty;
        EXPECT_EQ(empty.get(), nullptr);
    }
    EXPECT_EQ(a.count(), 1u);
}

TEST(RefPtr, AssignmentRetainsTheNewAndReleasesTheOld)
{
    Owned a, b;
    RefPtr<Probe> slot;
    slot = a.probe;
    EXPECT_EQ(a.count(), 2u);
    slot = a.probe; // the same object again: no change
    EXPECT_EQ(a.count(), 2u);
    slot = slot; // self-assignment of the pointer itself
    EXPECT_EQ(a.count(), 2u);
    slot = b.probe;
    EXPECT_EQ(a.count(), 1u);
    EXPECT_EQ(b.count(), 2u);

    RefPtr<Probe> other(a.probe);
    slot = other; // copy-assign
    EXPECT_EQ(a.count(), 3u);
    EXPECT_EQ(b.count(), 1u);
    slot = std::move(other); // move-assign: the old reference of slot goes
    EXPECT_EQ(a.count(), 2u);
    EXPECT_EQ(other.get(), nullptr);
    slot = nullptr;
    EXPECT_EQ(a.count(), 1u);
}

TEST(RefPtr, LastReferenceEndsTheObject)
{
    bool destroyed = false;
    auto* probe = new Probe(&destroyed);
    {
        RefPtr<Probe> slot(probe);
        probe->release(); // the slot now holds the only reference
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);

    destroyed = false;
    RefPtr<Probe> slot(new Probe(&destroyed));
    slot->release(); // give up the reference of new
    slot = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST(RefPtr, ReleaseOfTheOldSeesTheNewValueInTheSlot)
{
    // The old object's end may read the slot (an owned object asking its
    // holder): it must find the new value there, not itself.
    struct Watcher : Ref {
        Ref** slot = nullptr;
        Ref** seen = nullptr;
        ~Watcher() override { *seen = *slot; }
    };
    Owned next;
    Ref* plain = nullptr;
    Ref* seen = nullptr;
    auto* old = new Watcher();
    old->slot = &plain;
    old->seen = &seen;
    assignRetained(plain, static_cast<Ref*>(old));
    old->release(); // the slot holds the only reference
    assignRetained(plain, static_cast<Ref*>(next.probe));
    EXPECT_EQ(seen, next.probe);
    EXPECT_EQ(plain, next.probe);
    EXPECT_EQ(next.count(), 2u);
    assignRetained(plain, static_cast<Ref*>(nullptr));
    EXPECT_EQ(next.count(), 1u);
}

TEST(RefPtr, NodeHoldsItsUserObjectSchedulerDispatcherAndActionManager)
{
    Owned user, replacement;
    auto* scheduler = new Scheduler();
    auto* dispatcher = new EventDispatcher();
    auto* actions = new ActionManager();

    auto* node = new Node();
    node->setUserObject(user.probe);
    node->setScheduler(scheduler);
    node->setEventDispatcher(dispatcher);
    node->setActionManager(actions);
    EXPECT_EQ(user.count(), 2u);
    EXPECT_EQ(scheduler->getReferenceCount(), 2u);
    EXPECT_EQ(dispatcher->getReferenceCount(), 2u);
    EXPECT_EQ(actions->getReferenceCount(), 2u);
    EXPECT_EQ(node->getUserObject(), user.probe);
    EXPECT_EQ(node->getScheduler(), scheduler);

    node->setUserObject(replacement.probe);
    EXPECT_EQ(user.count(), 1u);
    EXPECT_EQ(replacement.count(), 2u);

    node->release();
    EXPECT_EQ(replacement.count(), 1u);
    EXPECT_EQ(scheduler->getReferenceCount(), 1u);
    EXPECT_EQ(dispatcher->getReferenceCount(), 1u);
    EXPECT_EQ(actions->getReferenceCount(), 1u);
    scheduler->release();
    dispatcher->release();
    actions->release();
}
