// The action manager's bookkeeping: removals and additions while actions
// step, finished targets dropped and the rest still found, targets kept
// alive while their actions run.
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "base/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

void drain() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

// An action whose every step runs a function.
class Probe : public cc::ActionInterval {
public:
    explicit Probe(std::function<void()> onStep) : _onStep(std::move(onStep)) { initWithDuration(100); }
    Probe* clone() const override { return nullptr; }
    Probe* reverse() const override { return nullptr; }
    void step(float dt) override
    {
        ++steps;
        if (_onStep)
            _onStep();
        ActionInterval::step(dt);
    }
    int steps = 0;

private:
    std::function<void()> _onStep;
};

struct Fixture {
    Fixture() : manager(new cc::ActionManager()) {}
    ~Fixture()
    {
        manager->release();
        for (cc::Node* node : nodes)
            node->release();
        drain();
    }
    cc::Node* node()
    {
        nodes.push_back(new cc::Node());
        return nodes.back();
    }
    Probe* probe(cc::Node* target, std::function<void()> onStep = {})
    {
        auto* action = new Probe(std::move(onStep));
        manager->addAction(action, target, false);
        action->release();
        return action;
    }
    cc::ActionManager* manager;
    std::vector<cc::Node*> nodes;
};

TEST(ActionManager, RemovalsWhileSteppingSkipNothingAndFreeNothingEarly)
{
    Fixture f;
    cc::Node* a = f.node();
    cc::Node* b = f.node();
    Probe* second = nullptr;
    Probe* other = f.probe(b);
    // The first action removes itself, then the action after it on b's list
    // goes on; it also removes b's action before b is reached.
    Probe* first = f.probe(a);
    first->retain();
    second = f.probe(a);
    bool removed = false;
    Probe* remover = f.probe(a, [&] {
        if (!std::exchange(removed, true)) {
            f.manager->removeAction(first);
            f.manager->removeAction(other);
        }
    });
    remover->retain();
    f.manager->update(0.1f);
    EXPECT_EQ(second->steps, 1);
    EXPECT_EQ(remover->steps, 1);
    EXPECT_EQ(first->steps, 1) << "removed after its step in this frame";
    EXPECT_EQ(f.manager->getNumberOfRunningActionsInTarget(a), 2);
    EXPECT_EQ(f.manager->getNumberOfRunningActionsInTarget(b), 0);
    f.manager->update(0.1f);
    EXPECT_EQ(first->steps, 1);
    EXPECT_EQ(remover->steps, 2);

    // An action that removes every action of its own target, itself
    // included, finishes its step on a live object.
    remover->release();
    Probe* wiper = f.probe(b, [&] { f.manager->removeAllActionsFromTarget(b); });
    wiper->retain();
    f.probe(b);
    f.manager->update(0.1f);
    EXPECT_EQ(wiper->steps, 1);
    EXPECT_EQ(f.manager->getNumberOfRunningActionsInTarget(b), 0);
    EXPECT_EQ(wiper->getReferenceCount(), 1u) << "only the test holds it";
    wiper->release();
    first->release();
}

TEST(ActionManager, ActionsAddedWhileSteppingRunInTheSameUpdate)
{
    Fixture f;
    cc::Node* a = f.node();
    cc::Node* fresh = f.node();
    Probe* added = nullptr;
    f.probe(a, [&] {
        if (!added)
            added = f.probe(fresh);
    });
    f.manager->update(0.1f);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->steps, 1);
}

// A step that changes the list of its own target: the walk through that
// list goes on from the right place. Target a runs [p0, p1, p2]; p1 makes
// the change on its first step; b runs one probe after a.
TEST(ActionManager, AStepThatChangesItsOwnTargetsListSkipsNothingAndRepeatsNothing)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&, cc::Node* a, std::vector<Probe*>& probes)> change;
        std::vector<int> steps; // of p0, p1, p2 and the probes added, in order
        int bSteps;
        ssize_t runningOnA; // after the update
        int stepsOnANext; // in the update after
    };
    const std::vector<Case> cases = {
        {"adds twenty to its own target",
         [](Fixture& f, cc::Node* a, std::vector<Probe*>& probes) {
             for (int i = 0; i < 20; ++i)
                 probes.push_back(f.probe(a));
         },
         std::vector<int>(23, 1), 1, 23, 23},
        {"removes the one after it",
         [](Fixture& f, cc::Node*, std::vector<Probe*>& probes) { f.manager->removeAction(probes[2]); },
         {1, 1, 0}, 1, 2, 2},
        {"removes the one before it",
         [](Fixture& f, cc::Node*, std::vector<Probe*>& probes) { f.manager->removeAction(probes[0]); },
         {1, 1, 1}, 1, 2, 2},
        {"removes itself",
         [](Fixture& f, cc::Node*, std::vector<Probe*>& probes) { f.manager->removeAction(probes[1]); },
         {1, 1, 1}, 1, 2, 2},
        {"removes itself and the one before, then adds one",
         [](Fixture& f, cc::Node* a, std::vector<Probe*>& probes) {
             f.manager->removeAction(probes[1]);
             f.manager->removeAction(probes[0]);
             probes.push_back(f.probe(a));
         },
         {1, 1, 1, 1}, 1, 2, 2},
        {"removes every action of its target, then adds one",
         [](Fixture& f, cc::Node* a, std::vector<Probe*>& probes) {
             f.manager->removeAllActionsFromTarget(a);
             probes.push_back(f.probe(a));
         },
         {1, 1, 0, 1}, 1, 1, 1},
        {"pauses its own target: the rest of this update still runs",
         [](Fixture& f, cc::Node* a, std::vector<Probe*>&) { f.manager->pauseTarget(a); }, {1, 1, 1}, 1, 3, 0},
        {"runs an update of its own: each update steps each action once",
         [](Fixture& f, cc::Node*, std::vector<Probe*>&) { f.manager->update(0.1f); }, {2, 2, 2}, 2, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        cc::Node* a = f.node();
        cc::Node* b = f.node();
        std::vector<Probe*> probes;
        bool changed = false;
        probes.push_back(f.probe(a));
        probes.push_back(f.probe(a, [&] {
            if (!std::exchange(changed, true))
                c.change(f, a, probes);
        }));
        probes.push_back(f.probe(a));
        Probe* other = f.probe(b);
        for (Probe* probe : probes)
            probe->retain();
        f.manager->update(0.1f);
        for (size_t i = 3; i < probes.size(); ++i)
            probes[i]->retain(); // added in the step
        EXPECT_EQ(probes.size(), c.steps.size());
        for (size_t i = 0; i < probes.size(); ++i) {
            if (i < c.steps.size())
                EXPECT_EQ(probes[i]->steps, c.steps[i]) << "probe " << i;
            probes[i]->setTag(static_cast<int>(i));
        }
        EXPECT_EQ(other->steps, c.bSteps);
        EXPECT_EQ(f.manager->getNumberOfRunningActionsInTarget(a), c.runningOnA);
        // A removed probe is held by nothing but the test; a running one by
        // the manager too.
        for (size_t i = 0; i < probes.size(); ++i) {
            const bool running = f.manager->getActionByTag(static_cast<int>(i), a) != nullptr;
            EXPECT_EQ(probes[i]->getReferenceCount(), running ? 2u : 1u) << "probe " << i;
        }
        std::vector<int> before;
        for (Probe* probe : probes)
            before.push_back(probe->steps);
        f.manager->update(0.1f);
        int stepsOnA = 0;
        for (size_t i = 0; i < probes.size(); ++i)
            stepsOnA += probes[i]->steps - before[i];
        EXPECT_EQ(stepsOnA, c.stepsOnANext);
        for (Probe* probe : probes)
            probe->release();
    }
}

TEST(ActionManager, FinishedTargetsAreDroppedAndTheRestStillFound)
{
    Fixture f;
    std::vector<cc::Node*> targets;
    for (int i = 0; i < 200; ++i) {
        targets.push_back(f.node());
        auto* action = i % 2 ? static_cast<cc::Action*>(cc::DelayTime::create(0.05f))
                             : static_cast<cc::Action*>(cc::DelayTime::create(10));
        action->setTag(i);
        f.manager->addAction(action, targets.back(), false);
    }
    drain();
    f.manager->update(0);
    f.manager->update(0.1f);
    EXPECT_EQ(f.manager->getNumberOfRunningActions(), 100);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(f.manager->getActionByTag(i, targets[i]) != nullptr, i % 2 == 0) << i;
    // Removal outside an update, one target after another.
    for (int i = 0; i < 200; i += 2)
        f.manager->removeAllActionsFromTarget(targets[i]);
    EXPECT_EQ(f.manager->getNumberOfRunningActions(), 0);
    for (cc::Node* target : targets)
        EXPECT_EQ(target->getReferenceCount(), 1u) << "the manager released every target";
}

TEST(ActionManager, TargetsLiveWhileTheirActionsRun)
{
    auto* manager = new cc::ActionManager();
    auto* node = new cc::Node();
    manager->addAction(cc::RepeatForever::create(cc::RotateBy::create(1, 90)), node, false);
    drain();
    node->release();
    manager->update(0);
    manager->update(0.5f);
    // Only the manager and the running action hold the node now.
    EXPECT_FLOAT_EQ(node->getRotation(), 45);
    manager->release();
}

TEST(ActionManager, RepeatRunsAnInstantActionItsCountAndASequenceInOrder)
{
    Fixture f;
    cc::Node* a = f.node();
    std::vector<char> calls;
    f.manager->addAction(cc::Repeat::create(cc::CallFunc::create([&] { calls.push_back('r'); }), 3), a, false);
    f.manager->addAction(cc::Sequence::createWithTwoActions(cc::CallFunc::create([&] { calls.push_back('1'); }),
                                                            cc::CallFunc::create([&] { calls.push_back('2'); })),
                         a, false);
    drain();
    f.manager->update(0);
    f.manager->update(0.1f);
    EXPECT_EQ(std::string(calls.begin(), calls.end()), "rrr12");
    EXPECT_EQ(f.manager->getNumberOfRunningActions(), 0);
}


// A move of a class of its own: its update halves the progress, and it says
// it is done once the progress has passed a half.
class HalfMove : public cc::MoveBy {
public:
    HalfMove() { initWithDuration(1, cc::Vec2(100, 0)); }
    void update(float time) override
    {
        progress = time;
        MoveBy::update(time / 2);
    }
    bool isDone() const override { return progress > 0.5f; }
    float progress = 0;
};

// Moves and sequences are stepped without dispatch when their class is
// exactly the engine's: a subclass, alone or inside a sequence, still gets
// its own update and its own end.
TEST(ActionManager, ASubclassOfAMoveKeepsItsOwnUpdateAndEnd)
{
    Fixture f;
    cc::Node* alone = f.node();
    cc::Node* inner = f.node();
    auto* move = new HalfMove();
    f.manager->addAction(move, alone, false);
    move->release();
    auto* nested = new HalfMove();
    // The sequence's second half never comes: the move alone is watched.
    f.manager->addAction(cc::Sequence::createWithTwoActions(nested, cc::DelayTime::create(1)), inner, false);
    nested->release();
    drain();
    f.manager->update(0);
    f.manager->update(0.4f);
    EXPECT_FLOAT_EQ(alone->getPositionX(), 20);
    EXPECT_EQ(f.manager->getNumberOfRunningActionsInTarget(alone), 1);
    // Inside the sequence the move's progress is 0.4 too (0.2 of the whole).
    EXPECT_FLOAT_EQ(inner->getPositionX(), 20);
    f.manager->update(0.2f);
    EXPECT_FLOAT_EQ(alone->getPositionX(), 30);
    EXPECT_EQ(f.manager->getNumberOfRunningActionsInTarget(alone), 0);
    EXPECT_FLOAT_EQ(inner->getPositionX(), 30);
    // Done by its own word: the sequence steps it no more.
    f.manager->update(0.1f);
    EXPECT_FLOAT_EQ(inner->getPositionX(), 30);
}

} // namespace
