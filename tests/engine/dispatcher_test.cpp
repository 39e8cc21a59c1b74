// Event dispatcher: priority order (fixed below zero, scene graph by tree
// position, protected children included, fixed above zero), stopping, changes during a dispatch, target
// pausing and removal, and the claiming of touches.
#include <gtest/gtest.h>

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
    EventDispatcher* dispatcher = new EventDispatcher();
    std::vector<std::string> calls;

    ~DispatcherFixture() override { dispatcher->release(); }

    EventListenerCustom* recorder(const std::string& label, const std::string& event = "ev")
    {
        return EventListenerCustom::create(event, [this, label](EventCustom*) { calls.push_back(label); });
    }
    Node* node(Node* parent, int z, const std::string& name)
    {
        Node* n = Node::create();
        n->setName(name);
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
    Node* a = node(root, 0, "a");
    Node* aChild = node(a, 0, "aChild");
    Node* b = node(root, 1, "b");
    Node* c = node(root, -1, "c");
    root->onEnter();

    dispatcher->addEventListenerWithFixedPriority(recorder("+3"), 3);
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
    auto guarded = [&](int z, const std::string& name) {
        Node* n = node(nullptr, 0, name);
        root->addProtectedChild(n, z);
        return n;
    };
    Node* above = guarded(1, "above");
    Node* inAbove = node(above, 0, "inAbove");
    Node* below = guarded(-1, "below");
    Node* child = node(root, 0, "child");
    Node* childBelow = node(root, -1, "childBelow");
    root->onEnter();

    for (Node* n : {static_cast<Node*>(root), child, inAbove, below, childBelow, above})
        dispatcher->addEventListenerWithSceneGraphPriority(recorder(n->getName()), n);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"inAbove", "above", "child", "root", "childBelow", "below"}));

    calls.clear();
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
    EventListener* self = nullptr;
    auto* changer = EventListenerCustom::create("ev", [&](EventCustom*) {
        calls.push_back("changer");
        dispatcher->removeEventListener(later);
        dispatcher->removeEventListener(self);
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
    EXPECT_EQ(seen, &marker);

    dispatcher->addEventListenerWithSceneGraphPriority(recorder("root"), root);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("child"), child);

    dispatcher->pauseEventListenersForTarget(root, true);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_TRUE(calls.empty());
    dispatcher->resumeEventListenersForTarget(root, false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"root"}));

    calls.clear();
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_TRUE(calls.empty());
    dispatcher->setEnabled(true);

    dispatcher->resumeEventListenersForTarget(child);
    dispatcher->removeEventListenersForTarget(root, false);
    dispatcher->dispatchCustomEvent("ev");
    EXPECT_EQ(calls, (std::vector<std::string>{"child"}));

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
    EXPECT_FALSE(dispatcher->hasEventListener("ev"));
}

TEST_F(DispatcherFixture, ClaimedTouchesFollowTheirListenerAndSwallowedOnesStopThere)
{
    auto* claimer = EventListenerTouchOneByOne::create();
    claimer->setSwallowTouches(true);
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
    for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED}) {
        event.setEventCode(code);
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"claim-began-0", "claim-began-1", "all-began-1", "claim-moved-0",
                                               "all-moved-1", "claim-ended-0"}));
    EXPECT_TRUE(claimer->_claimedTouches.empty());
}
