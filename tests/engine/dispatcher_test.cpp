// Event dispatcher: priority order (fixed below zero, scene graph by tree
// position, protected children included, fixed above zero), stopping, changes during a dispatch, target
// pausing and removal, and the claiming of touches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/EventDispatcher.h"
#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

using namespace cc;

namespace {

struct DispatcherFixture : ::testing::Test {
    // Each test has a dispatcher of its own instead of the director's, so no listener from the
    // engine or from another test can mix into the recorded order.
    EventDispatcher* dispatcher = new EventDispatcher();
    std::vector<std::string> calls;

    // The dispatcher goes first, while calls still exists, since the recorders' callbacks write to
    // that member through this.
    ~DispatcherFixture() override { dispatcher->release(); }

    EventListenerCustom* recorder(const std::string& label, const std::string& event = "ev")
    {
        // The label is captured by value because the argument may be a temporary that is gone long
        // before the event arrives.
        return EventListenerCustom::create(event, [this, label](EventCustom*) { calls.push_back(label); });
    }
    Node* node(Node* parent, int z, const std::string& name)
    {
        Node* n = Node::create();
        n->setName(name);
        // The dispatcher is set before the node joins its parent, so the change to the tree is
        // already reported to the test's dispatcher. Without it the node would use the director's.
        n->setEventDispatcher(dispatcher);
        if (parent)
            parent->addChild(n, z);
        return n;
    }
};

} // namespace

TEST_F(DispatcherFixture, FixedBelowZeroThenSceneGraphByDrawOrderThenFixedAboveZero)
{
    Node* root = node(nullptr, 0, "root");
    root->retain();
    // By local z the tree is drawn c (-1), root, a (0), aChild, b (1). Touches and events should
    // reach what lies on top first, so the listeners are called in reverse: b, aChild, a, root, c.
    Node* a = node(root, 0, "a");
    Node* aChild = node(a, 0, "aChild");
    Node* b = node(root, 1, "b");
    Node* c = node(root, -1, "c");
    // Listeners tied to nodes are called only while their node runs, and onEnter starts root and
    // the children below it.
    root->onEnter();

    dispatcher->addEventListenerWithFixedPriority(recorder("+3"), 3);
    // The nodes are listed in drawing order, so calling the listeners in the order of registration
    // would give the exact opposite of what is expected.
    for (Node* n : {c, root, a, aChild, b})
        dispatcher->addEventListenerWithSceneGraphPriority(recorder(n->getName()), n);
    dispatcher->addEventListenerWithFixedPriority(recorder("-1"), -1);
    dispatcher->addEventListenerWithFixedPriority(recorder("+1"), 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("-5"), -5);
    dispatcher->addEventListenerWithFixedPriority(recorder("zero"), 0); // refused: reserved

    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"-5", "-1", "b", "aChild", "a", "root", "c", "+1", "+3"}));

    // A higher global z order comes first whatever the tree says.
    calls.clear();
    // c has the lowest place in the tree and was the last of the scene graph's listeners; the
    // global z of 1 against 0 for the others puts it first among them. The fixed priorities around
    // them do not move.
    c->setGlobalZOrder(1);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"-5", "-1", "c", "b", "aChild", "a", "root", "+1", "+3"}));

    root->onExit();
    root->release();
}

// Protected children are drawn around the node's own tree: those below zero
// before it, the rest after it; listeners go the other way.
TEST_F(DispatcherFixture, ProtectedChildrenAreOrderedAsDrawn)
{
    ProtectedNode* root = ProtectedNode::create();
    root->retain();
    root->setName("root");
    root->setEventDispatcher(dispatcher);
    // The node is made without a parent and then attached as a protected child, so the z that
    // counts is the one given to addProtectedChild.
    auto guarded = [&](int z, const std::string& name) {
        Node* n = node(nullptr, 0, name);
        root->addProtectedChild(n, z);
        return n;
    };
    // Drawing order here is below, childBelow, root, child, above, inAbove. At the same z of -1
    // the protected child is drawn before the ordinary one, so its listener comes last of all.
    Node* above = guarded(1, "above");
    Node* inAbove = node(above, 0, "inAbove");
    Node* below = guarded(-1, "below");
    Node* child = node(root, 0, "child");
    Node* childBelow = node(root, -1, "childBelow");
    root->onEnter();

    // The cast gives the braced list a single element type: root is a ProtectedNode pointer, the
    // others are Node pointers.
    for (Node* n : {static_cast<Node*>(root), child, inAbove, below, childBelow, above})
        dispatcher->addEventListenerWithSceneGraphPriority(recorder(n->getName()), n);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"inAbove", "above", "child", "root", "childBelow", "below"}));

    calls.clear();
    // With z 2, below is drawn after above and its subtree, so its listener moves from last to
    // first. The earlier dispatch had already sorted the list, so the reordering must mark it as
    // out of date.
    root->reorderProtectedChild(below, 2);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"below", "inAbove", "above", "child", "root", "childBelow"}))
        << "reordered";

    root->onExit();
    root->release();
}

TEST_F(DispatcherFixture, StopPropagationEndsTheDispatch)
{
    dispatcher->addEventListenerWithFixedPriority(recorder("first"), 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("ev",
                                    [this](EventCustom* e) {
                                        calls.push_back("stopper");
                                        // The event itself carries the stop, so it ends this
                                        // dispatch only; the listener with priority 3 stays
                                        // registered.
                                        e->stopPropagation();
                                    }),
        2);
    dispatcher->addEventListenerWithFixedPriority(recorder("never"), 3);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "stopper"}));
}

TEST_F(DispatcherFixture, ListenersAddedOrRemovedDuringADispatchTakeEffectAfterIt)
{
    EventListenerCustom* later = recorder("later");
    // The callback needs its own listener, but changer cannot be named inside its own initializer.
    // The pointer is captured by reference and filled in below, before the first dispatch.
    EventListener* self = nullptr;
    auto* changer = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("changer");
        // The removed listener has priority 2 and has not had its turn yet, so the running
        // dispatch must skip it.
        dispatcher->removeEventListener(later);
        // The callback goes on using its captures after removing its own listener, so the
        // dispatcher must keep that listener alive until the callback has returned.
        dispatcher->removeEventListener(self);
        // Although its priority of 1 equals that of the running listener, the new one is not
        // called in this dispatch; the second dispatch finds it alone.
        dispatcher->addEventListenerWithFixedPriority(recorder("added"), 1);
    });
    self = changer;
    dispatcher->addEventListenerWithFixedPriority(changer, 1);
    dispatcher->addEventListenerWithFixedPriority(later, 2);

    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"changer"}));
    calls.clear();
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST_F(DispatcherFixture, UserDataAndTargetOperations)
{
    Node* root = node(nullptr, 0, "root");
    root->retain();
    Node* child = node(root, 0, "child");
    root->onEnter();

    void* seen = nullptr;
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("data", [&](EventCustom* e) { seen = e->getUserData(); }), 1);
    int marker = 0;
    dispatcher->dispatchCustomEvent("data", &marker);
    // The pointer given to dispatchCustomEvent arrives unchanged, so its target only has to live
    // as long as the call.
    EXPECT_EQ(seen, &marker);

    dispatcher->addEventListenerWithSceneGraphPriority(recorder("root"), root);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("child"), child);

    dispatcher->pauseEventListenersForTarget(root, true);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_TRUE(calls.empty());
    // The pause reached the whole subtree, but this resume is not recursive: root hears the next
    // event while child stays paused.
    dispatcher->resumeEventListenersForTarget(root, false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"root"}));

    calls.clear();
    // While disabled, events are dropped and not stored: after enabling, only the event dispatched
    // later is heard.
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_TRUE(calls.empty());
    dispatcher->setEnabled(true);

    dispatcher->resumeEventListenersForTarget(child);
    // Without the recursive flag only root's own listener is removed, so child, resumed just
    // above, still answers.
    dispatcher->removeEventListenersForTarget(root, false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"child"}));

    // Removal by name takes all listeners of that one event; the listener for "data" is left
    // alone.
    dispatcher->removeCustomEventListeners("ev");
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));
    EXPECT_TRUE(dispatcher->hasEventListener("data"));

    root->onExit();
    root->release();
}

TEST_F(DispatcherFixture, SceneGraphListenersWaitForTheirNodeToRun)
{
    Node* n = new Node(); // not autoreleased: the release below destroys it
    n->setEventDispatcher(dispatcher);
    // The node is not running yet, so the listener is registered but stays silent until onEnter.
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("n"), n);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_TRUE(calls.empty());
    n->onEnter();
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"n"}));
    n->onExit();
    n->release(); // its listeners leave with it
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls.size(), 1u);
    // The listener is not only silent but gone from the dispatcher, so no pointer to the destroyed
    // node remains behind.
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));
}

TEST_F(DispatcherFixture, ClaimedTouchesFollowTheirListenerAndSwallowedOnesStopThere)
{
    auto* claimer = EventListenerTouchOneByOne::create();
    // Swallowing applies to claimed touches only: touch 0 is kept from the listeners after this
    // one, while touch 1, which is not claimed, goes on to them.
    claimer->setSwallowTouches(true);
    // The return value is the claim. Only a touch claimed here is reported to onTouchMoved and
    // onTouchEnded later.
    claimer->onTouchBegan = [&](Touch* t, Event*) {
        calls.push_back("claim-began-" + std::to_string(t->getID()));
        return t->getID() == 0; // claims touch 0 only
    };
    claimer->onTouchMoved = [&](Touch* t, Event*) { calls.push_back("claim-moved-" + std::to_string(t->getID())); };
    claimer->onTouchEnded = [&](Touch* t, Event*) { calls.push_back("claim-ended-" + std::to_string(t->getID())); };
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        calls.push_back("all-began-" + std::to_string(ts.size()));
    };
    all->onTouchesMoved = [&](const std::vector<Touch*>& ts, Event*) {
        calls.push_back("all-moved-" + std::to_string(ts.size()));
    };
    dispatcher->addEventListenerWithFixedPriority(claimer, -1);
    dispatcher->addEventListenerWithFixedPriority(all, 1);

    Touch t0, t1;
    t0.setTouchInfo(0, 1, 1);
    t1.setTouchInfo(1, 2, 2);
    EventTouch event;
    event.setTouches({&t0, &t1});
    // One event object is sent three times with a changed code, as the same two touches begin,
    // move and end.
    for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED}) {
        event.setEventCode(code);
        dispatcher->dispatchEvent(&event);
    }
    // At BEGAN both touches are offered, touch 0 is claimed and swallowed, and touch 1 alone
    // reaches the second listener. At MOVED each hears its own touch. At ENDED only the claimer
    // logs, because the other listener has no callback set for it.
    EXPECT_EQ(calls, (std::vector<std::string>{"claim-began-0", "claim-began-1", "all-began-1", "claim-moved-0",
                                               "all-moved-1", "claim-ended-0"}));
    // The claim must be given up when the touch ends; otherwise the listener would keep a pointer
    // to a Touch that may no longer exist.
    EXPECT_TRUE(claimer->_claimedTouches.empty());
}

// The order of one id after a change somewhere in the tree, dispatched once
// before (sorted and kept) and once after: changes above a listener's node
// move it; changes that touch only nodes of another id's listeners, or no
// listeners at all, keep it.
TEST_F(DispatcherFixture, AChangeOfTheTreeReordersTheListenersItMoves)
{
    struct Case {
        const char* change;
        std::function<void(Node* root, Node* left, Node* right, Node* other)> apply;
        // The labels expected after the change. Nodes with equal local z are drawn in order of
        // arrival, so reordering left to right's own z of 1 puts it after right, and its listeners
        // move ahead of r1.
        std::vector<std::string> after;
    };
    // root: left (z 0) holding l1, l2; right (z 1) holding r1; other (z 2)
    // holding a listener of another id. Before: r1, l2, l1.
    const std::vector<Case> cases = {
        {"a parent's local z", [](Node*, Node* left, Node*, Node*) { left->setLocalZOrder(5); }, {"l2", "l1", "r1"}},
        {"a parent's order of arrival", [](Node* root, Node* left, Node*, Node*) { root->reorderChild(left, 1); },
         {"l2", "l1", "r1"}},
        {"a subtree moved to another parent",
         [](Node*, Node* left, Node* right, Node*) {
             // The parent's reference is dropped by the removal, so the node is held by hand until
             // its new parent has taken it.
             left->retain();
             left->removeFromParentAndCleanup(false);
             // Under right, left gets z 1 and r1 has 0, so the drawing order is r1, l1, l2 and the
             // listeners run l2, l1, r1.
             right->addChild(left, 1);
             left->release();
         },
         {"l2", "l1", "r1"}},
        {"a subtree moved above",
         [](Node* root, Node*, Node* right, Node*) {
             right->retain();
             right->removeFromParentAndCleanup(false);
             // A z of -1 puts right and its child behind root, so r1 is drawn before everything
             // else and hears the event last.
             root->addChild(right, -1);
             right->release();
         },
         {"l2", "l1", "r1"}},
        {"a listener's node's global z", [](Node*, Node* left, Node*, Node*) { left->getChildByName("l1")->setGlobalZOrder(1); },
         {"l1", "r1", "l2"}},
        {"a plain node added over all", [](Node* root, Node*, Node*, Node*) { root->addChild(Node::create(), 9); },
         {"r1", "l2", "l1"}},
        {"another id's node moved", [](Node*, Node*, Node*, Node* other) { other->setLocalZOrder(-3); },
         {"r1", "l2", "l1"}},
    };
    for (const Case& c : cases) {
        // Adds the name of the change to each failure message, since all cases share the same
        // checks.
        SCOPED_TRACE(c.change);
        Node* root = node(nullptr, 0, "root");
        root->retain();
        Node* left = node(root, 0, "left");
        Node* right = node(root, 1, "right");
        Node* other = node(root, 2, "other");
        // l1 and l2 share a z of 0 under left, so the later one is drawn on top and hears the
        // event first; r1 comes before both because right has z 1.
        const std::vector<std::pair<Node*, const char*>> listening = {{left, "l1"}, {left, "l2"}, {right, "r1"}};
        for (const auto& [parent, name] : listening)
            dispatcher->addEventListenerWithSceneGraphPriority(recorder(name), node(parent, 0, name));
        dispatcher->addEventListenerWithSceneGraphPriority(recorder("o", "another"), other);
        root->onEnter();
        // The other id is dispatched once as well, so its list is sorted and kept before the
        // change, and a change to its node has something to invalidate.
        dispatcher->dispatchCustomEvent("another");
        calls.clear();
        dispatcher->dispatchCustomEvent("ev");
        EXPECT_EQ(calls, (std::vector<std::string>{"r1", "l2", "l1"})) << "before";
        // The change comes after a dispatch that has already sorted the listeners, so a stale
        // order kept from then would show in the next one.
        c.apply(root, left, right, other);
        calls.clear();
        dispatcher->dispatchCustomEvent("ev");
        EXPECT_EQ(calls, c.after);
        root->onExit();
        root->release();
        // The dispatcher is shared by all cases, so what is left of this tree's listeners must go
        // before the next tree registers the same labels.
        dispatcher->removeAllEventListeners();
        calls.clear();
    }
}

TEST_F(DispatcherFixture, AListenerRemovedAndAddedAgainDuringADispatchKeepsItsPlace)
{
    EventListenerCustom* second = recorder("second");
    // The callback removes this listener and then adds it again. The test's own reference keeps it
    // alive between the two steps.
    second->retain();
    auto* first = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("first");
        // True only in the first dispatch: the second begins with three labels already recorded,
        // so the push there makes the size 4.
        if (calls.size() == 1) {
            dispatcher->removeEventListener(second);
            dispatcher->addEventListenerWithFixedPriority(second, 1);
        }
    });
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(second, 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("third"), 1);
    // Read after registration, so the count includes the dispatcher's reference as well as the one
    // taken by the test.
    const unsigned int held = second->getReferenceCount();
    dispatcher->dispatchCustomEvent("ev");
    dispatcher->dispatchCustomEvent("ev");
    // Registered again before its turn: called in the first dispatch too.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "first", "second", "third"}));
    EXPECT_EQ(second->getReferenceCount(), held) << "held once by the dispatcher";
    dispatcher->removeEventListener(second);
    // One less after a single removal: adding the listener again during the dispatch must not have
    // left a second reference behind.
    EXPECT_EQ(second->getReferenceCount(), held - 1);
    second->release();
}

// Nodes spawned and removed beside many buttons, each followed by an
// unrelated custom event: the listeners looked at per spawn must not grow
// with the buttons.
TEST_F(DispatcherFixture, SpawningNodesBesideManyButtonsLooksAtNoButton)
{
    struct Spawn {
        const char* what;
        bool ownListener; // the spawned node listens to the custom event itself
    };
    constexpr int kButtons = 300, kSpawns = 40;
    for (const Spawn& spawn : {Spawn{"a plain node", false}, Spawn{"a node listening itself", true}}) {
        SCOPED_TRACE(spawn.what);
        // Builds a scene with the given number of buttons and returns how many listeners the
        // dispatcher looked at, on average, for one spawn and removal.
        auto perSpawn = [&](int buttons) {
            Node* root = node(nullptr, 0, "root");
            root->retain();
            Node* panel = node(root, 0, "panel");
            for (int i = 0; i < buttons; ++i) {
                auto* touch = EventListenerTouchOneByOne::create();
                touch->onTouchBegan = [](Touch*, Event*) { return false; };
                // The z values cycle through 0 to 6, so the buttons' order depends on z as well as
                // on arrival and takes real sorting.
                dispatcher->addEventListenerWithSceneGraphPriority(touch, node(panel, i % 7, "button"));
            }
            // Three plain listeners with priorities 1 to 3 give the custom event something to
            // call, so the count per spawn is not zero even for a node that does not listen.
            for (int i = 0; i < 3; ++i)
                dispatcher->addEventListenerWithFixedPriority(recorder("tick", "tick"), 1 + i);
            root->onEnter();
            Touch touch;
            touch.setTouchInfo(0, 1, 1);
            EventTouch event;
            event.setTouches({&touch});
            event.setEventCode(EventTouch::EventCode::BEGAN);
            dispatcher->dispatchEvent(&event); // the buttons' order made
            dispatcher->dispatchCustomEvent("tick");
            // The counter is reset only after both lists have been sorted once, so the cost of the
            // first sort, which does grow with the buttons, is left out.
            dispatcher->resetListenersVisited();
            for (int i = 0; i < kSpawns; ++i) {
                Node* spawned = node(root, 1, "spawned");
                if (spawn.ownListener)
                    dispatcher->addEventListenerWithSceneGraphPriority(recorder("spawned", "tick"), spawned);
                // Dispatched while the spawned node is in the tree, so any list its arrival marked
                // as out of date would be sorted again here.
                dispatcher->dispatchCustomEvent("tick");
                spawned->removeFromParent();
                dispatcher->removeEventListenersForTarget(spawned); // as its destructor will
            }
            const double visited = static_cast<double>(dispatcher->getListenersVisited()) / kSpawns;
            root->onExit();
            root->release();
            dispatcher->removeAllEventListeners();
            return visited;
        };
        // 300 buttons against 4800. If each spawn looked at all buttons, the second figure would
        // be about 16 times the first.
        const double few = perSpawn(kButtons), many = perSpawn(16 * kButtons);
        // Guards the comparison below: with a counter stuck at 0 it would read 0 <= 0 and pass
        // without having measured anything.
        EXPECT_GT(few, 0.0);
        // A factor of 2 leaves room for small differences but is far below the 16 that a cost
        // growing with the buttons would give.
        EXPECT_LE(many, 2 * few) << "listeners looked at per spawn beside " << kButtons << " buttons: " << few
                                 << ", beside " << 16 * kButtons << ": " << many;
    }
}

// Priority 0 is the scene graph's: a fixed-priority listener asking for it is
// refused with the reason and the way out, and hears nothing.
TEST_F(DispatcherFixture, FixedPriorityZeroIsRefusedWithItsReason)
{
    EventListenerCustom* listener = recorder("zero");
    // The refusal is printed to stdout, so the capture starts just before the call and ends right
    // after it; nothing else can get into the compared text.
    testing::internal::CaptureStdout();
    dispatcher->addEventListenerWithFixedPriority(listener, 0);
    const std::string said = testing::internal::GetCapturedStdout();
    // The whole line is compared, its newline included, so a change to the wording in the
    // dispatcher has to be made here too.
    EXPECT_EQ(said, "EventDispatcher: invalid fixed-priority listener: priority 0 is the scene graph's "
                    "(addEventListenerWithSceneGraphPriority); use another number, below 0 to run before the "
                    "scene graph's listeners, above 0 after them\n");
    EventCustom event("ev");
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(calls.empty());
    // A refused listener is left unregistered and is not parked in some list, matching the silence
    // checked above.
    EXPECT_FALSE(listener->isRegistered());
}
