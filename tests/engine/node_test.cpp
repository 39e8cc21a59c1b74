// Scene-graph nodes: transforms against hand-computed values, child order,
// enter/exit order with callbacks and script events, components, and null
// arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "RecordingScriptEngine.h"
#include "base/RefPtr.h"
#include "base/Component.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "thread_time.h"

using namespace cc;

namespace {

Vec2 apply(const Mat4& m, float x, float y)
{
    Vec3 v(x, y, 0);
    m.transformPoint(&v);
    return Vec2(v.x, v.y);
}

void expectNear(const Vec2& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
}

// Nodes made with new: destroyed at the end of the test whatever the pool does.
struct NodeFixture : ::testing::Test {
    std::vector<Node*> owned;
    Node* make()
    {
        owned.push_back(new Node());
        return owned.back();
    }
    ~NodeFixture() override
    {
        for (Node* n : owned)
            n->release();
    }
};

} // namespace

TEST_F(NodeFixture, NodeToParentTransformMatchesHandComputedPoints)
{
    struct Case {
        const char* what;
        Vec2 position, anchor;
        Size size;
        float rotation, scaleX, scaleY, skewX, skewY;
        bool ignoreAnchor;
        Vec2 local, expected;
    };
    const Case cases[] = {
        // (0,0) - anchor (50,25) = (-50,-25), scaled (-100,-50), 90° clockwise (-50,100), + (10,20)
        {"anchor, scale and rotation", {10, 20}, {0.5f, 0.5f}, {100, 50}, 90, 2, 2, 0, 0, false, {0, 0}, {-40, 120}},
        {"translation only", {5, -7}, {0, 0}, {10, 10}, 0, 1, 1, 0, 0, false, {1, 2}, {6, -5}},
        {"uneven scale", {0, 0}, {0, 0}, {10, 10}, 0, 3, -1, 0, 0, false, {2, 4}, {6, -4}},
        {"rotation 30° clockwise", {0, 0}, {0, 0}, {0, 0}, 30, 1, 1, 0, 0, false, {2, 0}, {1.7320508f, -1}},
        {"skew x 45°", {1, 1}, {0, 0}, {10, 10}, 0, 1, 1, 45, 0, false, {0, 10}, {11, 11}},
        {"skew y 45°", {0, 0}, {0, 0}, {10, 10}, 0, 1, 1, 0, 45, false, {4, 0}, {4, 4}},
        {"anchor ignored for position", {0, 0}, {0.5f, 0.5f}, {100, 50}, 0, 1, 1, 0, 0, true, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = make();
        n->setContentSize(c.size);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.position);
        n->setRotation(c.rotation);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setSkewX(c.skewX);
        n->setSkewY(c.skewY);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        expectNear(apply(n->getNodeToParentTransform(), c.local.x, c.local.y), c.expected.x, c.expected.y);
        expectNear(n->transformPoint(c.local), c.expected.x, c.expected.y);
        // And back again.
        expectNear(apply(n->getParentToNodeTransform(), c.expected.x, c.expected.y), c.local.x, c.local.y);
    }
}

TEST_F(NodeFixture, ParentChainConversionsAndBoundingBox)
{
    Node* parent = make();
    parent->setPosition(100, 0);
    parent->setRotation(90);
    Node* child = make();
    child->setPosition(10, 0);
    child->setContentSize(Size(4, 2));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(child);

    // (10,0) in the parent turns to (0,-10), then moves by (100,0).
    expectNear(child->convertToWorldSpace(Vec2(2, 1)), 100, -10);
    expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), 100, -10);
    expectNear(child->convertToNodeSpace(Vec2(100, -10)), 2, 1);
    expectNear(child->convertToNodeSpaceAR(Vec2(100, -10)), 0, 0);
    expectNear(apply(child->getNodeToWorldTransform(), 2, 1), 100, -10);
    expectNear(apply(child->getWorldToNodeTransform(), 100, -10), 2, 1);
    expectNear(apply(child->getNodeToParentTransform(parent), 2, 1), 10, 0);

    Node* box = make();
    box->setContentSize(Size(100, 50));
    box->setRotation(90);
    const Rect bounds = box->getBoundingBox();
    EXPECT_NEAR(bounds.origin.x, 0, 1e-3f);
    EXPECT_NEAR(bounds.origin.y, -100, 1e-3f);
    EXPECT_NEAR(bounds.size.width, 50, 1e-3f);
    EXPECT_NEAR(bounds.size.height, 100, 1e-3f);
}

TEST_F(NodeFixture, ChildrenSortByZOrderThenArrival)
{
    Node* parent = make();
    auto add = [&](int z, const std::string& name, int tag) {
        Node* n = make();
        parent->addChild(n, z, name);
        n->setTag(tag);
        return n;
    };
    add(1, "one", 10);
    Node* zeroA = add(0, "zeroA", 20);
    add(-1, "minus", 30);
    add(0, "zeroB", 40);
    auto names = [&] {
        parent->sortAllChildren();
        std::vector<std::string> out;
        for (Node* n : parent->getChildren())
            out.push_back(n->getName());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"minus", "zeroA", "zeroB", "one"}));
    parent->reorderChild(zeroA, 0); // same z, new arrival: after zeroB
    EXPECT_EQ(names(), (std::vector<std::string>{"minus", "zeroB", "zeroA", "one"}));
    zeroA->setLocalZOrder(5);
    EXPECT_EQ(names(), (std::vector<std::string>{"minus", "zeroB", "one", "zeroA"}));

    EXPECT_EQ(parent->getChildByTag(30)->getName(), "minus");
    EXPECT_EQ(parent->getChildByName("one")->getTag(), 10);
    EXPECT_EQ(parent->getChildByName("absent"), nullptr);
    parent->removeChildByTag(30);
    parent->removeChildByName("one");
    EXPECT_EQ(names(), (std::vector<std::string>{"zeroB", "zeroA"}));
    EXPECT_EQ(parent->getChildrenCount(), 2);
    zeroA->removeFromParent();
    EXPECT_EQ(zeroA->getParent(), nullptr);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

// A node that logs its name when drawn and then runs what the case gives.
struct DrawProbe : Node {
    std::vector<std::string>* log = nullptr;
    std::function<void()> onDraw;
    void draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) override
    {
        log->push_back(getName());
        if (onDraw) {
            const auto once = std::move(onDraw);
            onDraw = nullptr;
            once();
        }
    }
};

// A draw that changes the children of the node being visited: the visit goes
// on over the children as they were when it began (removed ones stay alive
// until it ends), and the next visit sees the change.
TEST(NodeVisit, ChildrenChangedByADrawTakeEffectAtTheNextVisit)
{
    struct Case {
        const char* what;
        const char* drawer;
        std::function<void(Node* parent)> change;
        std::vector<std::string> next;
    };
    const Case cases[] = {
        {"a sibling's last holder removes it", "a",
         [](Node* parent) { parent->removeChild(parent->getChildByName("c")); }, {"a", "P", "b"}},
        {"a child removes itself", "b", [](Node* parent) { parent->getChildByName("b")->removeFromParent(); },
         {"a", "P", "c"}},
        {"a child is added", "a",
         [](Node* parent) {
             auto* d = new DrawProbe();
             d->setName("d");
             d->log = static_cast<DrawProbe*>(parent)->log;
             parent->addChild(d);
             d->release();
         },
         {"a", "P", "b", "c", "d"}},
        {"the last child moves first and the list is sorted", "a",
         [](Node* parent) {
             parent->reorderChild(parent->getChildByName("c"), -2);
             parent->sortAllChildren();
         },
         {"c", "a", "P", "b"}},
        {"the parent removes every child", "P", [](Node* parent) { parent->removeAllChildren(); }, {"P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        auto* parent = new DrawProbe();
        parent->setName("P");
        parent->log = &log;
        for (const auto& [name, z] : {std::pair<const char*, int>{"a", -1}, {"b", 0}, {"c", 0}}) {
            auto* child = new DrawProbe();
            child->setName(name);
            child->log = &log;
            parent->addChild(child, z);
            child->release(); // the parent is its only holder
        }
        auto* drawer = static_cast<DrawProbe*>(c.drawer == std::string("P") ? parent : parent->getChildByName(c.drawer));
        drawer->onDraw = [&] { c.change(parent); };
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"a", "P", "b", "c"}));
        log.clear();
        parent->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(log, c.next);
        parent->release();
    }
}

// The same for protected children: one removed by an earlier one's draw is
// still visited this time.
TEST(NodeVisit, ProtectedChildRemovedByADrawStaysForThisVisit)
{
    struct ProtectedProbe : ProtectedNode {
        std::vector<std::string>* log = nullptr;
        void draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) override
        {
            log->push_back("P");
        }
    };
    std::vector<std::string> log;
    auto* parent = new ProtectedProbe();
    parent->log = &log;
    DrawProbe* children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = new DrawProbe();
        children[i]->setName(i ? "y" : "x");
        children[i]->log = &log;
        parent->addProtectedChild(children[i], i - 1);
        children[i]->release();
    }
    DrawProbe* y = children[1];
    children[0]->onDraw = [&] { parent->removeProtectedChild(y, true); };
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"x", "P", "y"}));
    log.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"x", "P"}));
    parent->release();
}

TEST_F(NodeFixture, EnterRunsParentFirstAndExitRunsChildrenFirst)
{
    cc_test::ScriptEngineGuard guard;
    std::vector<std::string> calls;
    Node* parent = make();
    Node* child = make();
    Node* grandChild = make();
    parent->addChild(child);
    child->addChild(grandChild);
    for (auto [node, name] : {std::pair<Node*, std::string>{parent, "parent"}, {child, "child"}, {grandChild, "grand"}}) {
        node->setOnEnterCallback([&calls, name = name] { calls.push_back("enter " + name); });
        node->setOnExitCallback([&calls, name = name] { calls.push_back("exit " + name); });
    }

    parent->onEnter();
    EXPECT_EQ(calls, (std::vector<std::string>{"enter parent", "enter child", "enter grand"}));
    EXPECT_TRUE(grandChild->isRunning());
    calls.clear();
    parent->onExit();
    EXPECT_EQ(calls, (std::vector<std::string>{"exit grand", "exit child", "exit parent"}));
    EXPECT_FALSE(child->isRunning());

    // The same order reaches the script engine as node events.
    const std::vector<std::pair<const void*, int>> expected = {
        {parent, kNodeOnEnter}, {child, kNodeOnEnter}, {grandChild, kNodeOnEnter},
        {grandChild, kNodeOnExit}, {child, kNodeOnExit}, {parent, kNodeOnExit},
    };
    std::vector<std::pair<const void*, int>> seen;
    for (const auto& e : guard.engine->events)
        seen.emplace_back(e.object, e.value);
    EXPECT_EQ(seen, expected);
}

TEST_F(NodeFixture, ChildrenJoiningOrLeavingARunningParentEnterAndExit)
{
    cc_test::ScriptEngineGuard guard;
    Node* parent = make();
    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    Node* child = make();
    int ticks = 0;
    parent->addChild(child);
    EXPECT_TRUE(child->isRunning());
    child->schedule([&](float) { ++ticks; }, "tick");
    EXPECT_TRUE(child->isScheduled("tick"));

    guard.engine->events.clear();
    parent->removeChild(child, true);
    std::vector<int> actions;
    for (const auto& e : guard.engine->events)
        if (e.object == child)
            actions.push_back(e.value);
    EXPECT_EQ(actions, (std::vector<int>{kNodeOnExitTransitionDidStart, kNodeOnExit, kNodeOnCleanup}));
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(child->isScheduled("tick")); // cleanup unschedules
    parent->onExit();
}

namespace {

struct RecordingComponent : Component {
    std::vector<std::string>* log;
    explicit RecordingComponent(std::vector<std::string>* l) : log(l) {}
    void onAdd() override { log->push_back("add " + getName()); }
    void onRemove() override { log->push_back("remove " + getName()); }
    void onEnter() override { log->push_back("enter " + getName()); }
    void onExit() override { log->push_back("exit " + getName()); }
    void update(float) override { log->push_back("update " + getName()); }
};

} // namespace

TEST_F(NodeFixture, ComponentsFollowTheirOwner)
{
    std::vector<std::string> log;
    Node* owner = make();
    auto* first = new RecordingComponent(&log);
    first->setName("c");
    auto* clash = new RecordingComponent(&log);
    clash->setName("c");
    EXPECT_TRUE(owner->addComponent(first));
    EXPECT_FALSE(owner->addComponent(clash)); // name in use
    EXPECT_FALSE(owner->addComponent(nullptr));
    EXPECT_EQ(owner->getComponent("c"), first);
    EXPECT_EQ(first->getOwner(), owner);

    owner->onEnter();
    owner->getScheduler()->update(0.1f);
    first->setEnabled(false);
    owner->getScheduler()->update(0.1f);
    EXPECT_TRUE(owner->removeComponent("c"));
    EXPECT_FALSE(owner->removeComponent("c"));
    owner->onExit();
    EXPECT_EQ(log, (std::vector<std::string>{"add c", "enter c", "update c", "exit c", "remove c"}));
    EXPECT_EQ(first->getOwner(), nullptr);
    first->release();
    clash->release();
}

TEST_F(NodeFixture, NullArgumentsAreIgnored)
{
    Node* n = make();
    n->addChild(nullptr);
    n->addChild(nullptr, 1, "x");
    n->addChild(n); // itself
    n->removeChild(nullptr);
    n->reorderChild(nullptr, 2);
    n->setUserObject(nullptr);
    EXPECT_EQ(n->getChildrenCount(), 0);
    expectNear(n->convertTouchToNodeSpace(nullptr), 0, 0);
    EXPECT_FALSE(n->removeComponent(static_cast<Component*>(nullptr)));
    n->setScheduler(nullptr);
    n->scheduleUpdate();
    n->setEventDispatcher(nullptr);
    n->onEnter();
    n->onExit();
}

// Each case builds a small tree and then tries one call that would make a
// node its own parent, directly or further up; the call is refused, the tree
// stays as it was and the transforms still reach the top.
TEST_F(NodeFixture, ParentCyclesAreRefused)
{
    struct Case {
        const char* what;
        void (*build)(Node* a, Node* b, Node* c);
        void (*attempt)(Node* a, Node* b, Node* c);
    };
    const Case cases[] = {
        {"a under its child", [](Node* a, Node* b, Node*) { a->addChild(b); },
         [](Node* a, Node* b, Node*) { b->addChild(a); }},
        {"a under its grandchild", [](Node* a, Node* b, Node* c) {
             a->addChild(b);
             b->addChild(c);
         },
         [](Node* a, Node*, Node* c) { c->addChild(a, 1, "loop"); }},
        {"a under its grandchild with a tag", [](Node* a, Node* b, Node* c) {
             a->addChild(b);
             b->addChild(c);
         },
         [](Node* a, Node*, Node* c) { c->addChild(a, 1, 7); }},
        {"a its own parent", [](Node*, Node*, Node*) {}, [](Node* a, Node*, Node*) { a->setParent(a); }},
        {"a's parent set to its child", [](Node* a, Node* b, Node*) { a->addChild(b); },
         [](Node* a, Node* b, Node*) { a->setParent(b); }},
        {"parents set both ways", [](Node* a, Node* b, Node*) { b->setParent(a); },
         [](Node* a, Node* b, Node*) { a->setParent(b); }},
    };
    for (const Case& c : cases) {
        Node *a = make(), *b = make(), *k = make();
        c.build(a, b, k);
        const Node* parents[] = {a->getParent(), b->getParent(), k->getParent()};
        const ssize_t counts[] = {a->getChildrenCount(), b->getChildrenCount(), k->getChildrenCount()};
        c.attempt(a, b, k);
        EXPECT_EQ(a->getParent(), parents[0]) << c.what;
        EXPECT_EQ(b->getParent(), parents[1]) << c.what;
        EXPECT_EQ(k->getParent(), parents[2]) << c.what;
        EXPECT_EQ(a->getChildrenCount(), counts[0]) << c.what;
        EXPECT_EQ(b->getChildrenCount(), counts[1]) << c.what;
        EXPECT_EQ(k->getChildrenCount(), counts[2]) << c.what;
        for (Node* n : {a, b, k})
            n->getNodeToWorldTransform();
        // Detach the children first so each node is freed on its own.
        k->setParent(nullptr);
        b->removeAllChildren();
        a->removeAllChildren();
        b->setParent(nullptr);
    }

    // Moves that make no cycle still work.
    Node *a = make(), *b = make();
    a->addChild(b);
    b->removeFromParent();
    b->addChild(a);
    EXPECT_EQ(a->getParent(), b);
    b->removeAllChildren();
    a->setParent(b);
    EXPECT_EQ(a->getParent(), b);
    a->setParent(nullptr);
}

// A listed child that a script gives another parent, or none, leaves its
// parent's list first (as removeFromParentAndCleanup(false)): no node lists a
// child whose link names another, so the move that would have closed a loop
// through the stale list makes none, and the walks over the tree end.
TEST_F(NodeFixture, ListedChildGivenAnotherParentLeavesTheList)
{
    struct Case {
        const char* what;
        void (*unlink)(Node* child, Node* other);
    };
    const Case cases[] = {
        {"to null", [](Node* child, Node*) { child->setParent(nullptr); }},
        {"to a node that does not list it", [](Node* child, Node* other) { child->setParent(other); }},
        {"through a held parent to null", [](Node* child, Node* other) {
             child->setParent(other);
             child->setParent(nullptr);
         }},
    };
    for (const Case& c : cases) {
        // a lists b lists k; k, then b, unlinks itself and takes a under it.
        for (int depth : {1, 2}) {
            Node *a = make(), *b = make(), *k = make(), *other = make();
            a->addChild(b);
            b->addChild(k);
            a->onEnter();
            Node* leaving = depth == 1 ? b : k;
            Node* lister = leaving->getParent();
            c.unlink(leaving, other);
            EXPECT_FALSE(lister->listsChild(leaving)) << c.what << ", depth " << depth;
            EXPECT_FALSE(leaving->isRunning()) << c.what << ", depth " << depth;
            leaving->setParent(nullptr);
            leaving->addChild(a);
            EXPECT_EQ(a->getParent(), leaving) << c.what << ", depth " << depth;
            EXPECT_EQ(leaving->getParent(), nullptr) << c.what << ", depth " << depth;
            // The lists end: a node's subtree holds as many nodes as there are.
            std::function<int(const Node*)> count = [&](const Node* n) {
                int total = 1;
                for (const Node* child : n->getChildren()) {
                    EXPECT_EQ(child->getParent(), n) << c.what;
                    total += total < 10 ? count(child) : 0;
                }
                return total;
            };
            EXPECT_EQ(count(leaving), 3) << c.what << ", depth " << depth;
            leaving->onEnter();
            leaving->onExit();
            leaving->removeAllChildren();
            a->removeAllChildren();
            b->removeAllChildren();
        }
    }

    // A protected child leaves the protected list.
    auto* holder = new ProtectedNode();
    Node* shown = make();
    holder->addProtectedChild(shown);
    shown->setParent(nullptr);
    EXPECT_TRUE(holder->getProtectedChildren().empty());
    EXPECT_EQ(shown->getParent(), nullptr);
    holder->release();

    // The list held the last reference: the node lives to the end of the call.
    Node* parent = make();
    auto* lone = new Node();
    parent->addChild(lone);
    lone->release();
    lone->setParent(nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);

    // Inside its own removal the child keeps its parent until the removal ends.
    Node* child = make();
    parent->addChild(child);
    parent->onEnter();
    child->setOnExitCallback([child] { child->setParent(nullptr); });
    parent->removeChild(child);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    EXPECT_EQ(child->getParent(), nullptr);
    parent->onExit();
}

// Each child knows its place: removals in any order, after a sort and after
// a child went back to the end, take the child named and leave the others
// in their order.
TEST_F(NodeFixture, RemovalTakesTheNamedChildWhateverTheListDid)
{
    Node* parent = make();
    std::vector<Node*> nodes;
    for (int i = 0; i < 6; ++i) {
        nodes.push_back(make());
        nodes.back()->setName(std::string(1, static_cast<char>('a' + i)));
        parent->addChild(nodes.back(), 5 - i); // drawn in the reverse order
    }
    auto names = [&] {
        std::string out;
        for (Node* n : parent->getChildren())
            out += n->getName();
        return out;
    };
    parent->sortAllChildren();
    EXPECT_EQ(names(), "fedcba");
    parent->removeChild(nodes[4]); // e, second in the list
    EXPECT_EQ(names(), "fdcba");
    nodes[0]->removeFromParent(); // a, the last
    EXPECT_EQ(names(), "fdcb");
    parent->addChild(nodes[4], 9); // e again, appended
    parent->removeChild(nodes[3]);
    EXPECT_EQ(names(), "fcbe");
    parent->sortAllChildren();
    EXPECT_EQ(names(), "fcbe");
    nodes[4]->setParent(nullptr);
    nodes[5]->removeFromParent();
    EXPECT_EQ(names(), "cb");
    EXPECT_EQ(nodes[5]->getParent(), nullptr);
    parent->removeChild(nodes[5]); // no longer listed: nothing happens
    EXPECT_EQ(names(), "cb");
}

// Removing a child costs the same among 1,000 siblings as among 32,000 when
// the list has nothing to move (the last child goes, and comes back).
TEST(NodeGrowth, RemovingAChildDoesNotSearchItsSiblings)
{
    struct Crowd {
        Node* parent = new Node();
        explicit Crowd(int size)
        {
            for (int i = 0; i < size; ++i) {
                Node* child = new Node();
                parent->addChild(child);
                child->release();
            }
        }
        ~Crowd() { parent->release(); }
        void removeTheLastAndAddItBack(int times)
        {
            for (int i = 0; i < times; ++i) {
                RefPtr<Node> last(parent->getChildren().back());
                parent->removeChild(last.get(), true);
                parent->addChild(last.get());
            }
        }
    };
    Crowd small(1000), large(1000 * kGrowthScale);
    const GrowthTimes times = bestGrowthTimes(
        5, [&] { small.removeTheLastAndAddItBack(2000); }, [&] { large.removeTheLastAndAddItBack(2000); });
    EXPECT_LT(times.ratio(), 4.0) << "among 1,000: " << times.small << " s, among 32,000: " << times.large << " s";
}

namespace {

// Thread time of one plain pass over the nodes (each one's tag written): the
// linear work the same nodes cost, with the caches the larger set outgrows.
// A growth check divides each time by the pass over its nodes, so a linear
// cost gives the same figure at both sizes and a quadratic one kGrowthScale
// times it.
double passOver(const Vector<Node*>& nodes)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = threadSeconds();
        int tag = 0;
        for (Node* node : nodes)
            node->setTag(++tag);
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// At most this many times the small size's figure, per pass: three times
// linear.
constexpr double kPerPassBound = kGrowthBound / kGrowthScale;

} // namespace

TEST(NodeGrowth, RemovingEveryChildCostsLinearlyInTheirNumber)
{
    // Only removeAllChildren is timed; the children are added before.
    const auto removeAllOf = [](int size) {
        Node* parent = new Node();
        for (int i = 0; i < size; ++i) {
            Node* child = new Node();
            parent->addChild(child);
            child->release();
        }
        const double pass = passOver(parent->getChildren());
        const double start = threadSeconds();
        parent->removeAllChildren();
        const double spent = threadSeconds() - start;
        EXPECT_TRUE(parent->getChildren().empty());
        parent->release();
        return spent / pass;
    };
    GrowthTimes times{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        times.small = std::min(times.small, removeAllOf(2000));
        times.large = std::min(times.large, removeAllOf(2000 * kGrowthScale));
    }
    EXPECT_LT(times.ratio(), kPerPassBound)
        << "per pass over the children: 2,000 children: " << times.small << ", 64,000: " << times.large;
}

// A child's enter handler that removes its new parent, which nothing else
// holds, does not free the parent inside the add: the add finishes on a live
// node, and the parent goes once the add returns.
TEST(NodeAdders, AParentRemovedByItsNewChildsHandlerOutlivesTheAdd)
{
    struct Watched : ProtectedNode {
        bool* gone = nullptr;
        ~Watched() override { *gone = true; }
    };
    struct Case {
        const char* what;
        bool protectedChild;
        bool onTransitionFinished;
    };
    for (const Case& c : {Case{"addChild, enter", false, false}, Case{"addChild, enter transition finished", false, true},
                          Case{"addProtectedChild, enter", true, false}}) {
        Node* root = new Node();
        root->onEnter();
        root->onEnterTransitionDidFinish();
        bool gone = false, goneInHandler = false;
        auto* parent = new Watched();
        parent->gone = &gone;
        root->addChild(parent);
        parent->release(); // the root holds it alone
        Node* child = new Node();
        const auto handler = [&] {
            parent->removeFromParent();
            goneInHandler = gone;
        };
        if (c.onTransitionFinished)
            child->setonEnterTransitionDidFinishCallback(handler);
        else
            child->setOnEnterCallback(handler);
        if (c.protectedChild)
            parent->addProtectedChild(child);
        else
            parent->addChild(child);
        EXPECT_FALSE(goneInHandler) << c.what << ": the parent went inside the add";
        EXPECT_TRUE(gone) << c.what << ": the parent outlived the add";
        EXPECT_EQ(child->getParent(), nullptr) << c.what;
        child->release();
        root->onExit();
        root->release();
    }
}

namespace {

// A parent of `size` children, made with new.
Node* parentOf(int size)
{
    Node* parent = new Node();
    for (int i = 0; i < size; ++i) {
        Node* child = new Node();
        parent->addChild(child);
        child->release();
    }
    return parent;
}

} // namespace

// Children removed one by one, in any order, with adds, sorts and removals
// by the parent in between: the list holds exactly the children left, in
// their order, after each step.
TEST(NodeChildren, RemovalsInAnyOrderLeaveTheListExact)
{
    unsigned seed = 12345;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    Node* parent = parentOf(300);
    std::vector<Node*> model(parent->getChildren().begin(), parent->getChildren().end());
    for (int step = 0; step < 3000; ++step) {
        const unsigned what = next(20);
        if (what < 7 || model.empty()) {
            Node* child = new Node();
            parent->addChild(child);
            child->release();
            model.push_back(child);
        } else if (what < 17) {
            // First, last or anywhere, by the child or by the parent.
            const size_t at = what < 10 ? 0 : what < 12 ? model.size() - 1 : next(static_cast<unsigned>(model.size()));
            if (what % 2)
                model[at]->removeFromParent();
            else
                parent->removeChild(model[at], true);
            model.erase(model.begin() + static_cast<ptrdiff_t>(at));
        } else if (what < 19) {
            parent->reorderChild(model[next(static_cast<unsigned>(model.size()))], static_cast<int>(next(3)));
            parent->sortAllChildren();
            std::stable_sort(model.begin(), model.end(), [](const Node* a, const Node* b) {
                if (a->getLocalZOrder() != b->getLocalZOrder())
                    return a->getLocalZOrder() < b->getLocalZOrder();
                return a->getOrderOfArrival() < b->getOrderOfArrival();
            });
        } else {
            // The list as a script reorders it through getChildren().
            parent->getChildren().swap(0, parent->getChildrenCount() - 1);
            std::swap(model.front(), model.back());
        }
        const std::vector<Node*> children(parent->getChildren().begin(), parent->getChildren().end());
        ASSERT_EQ(children, model) << "step " << step;
    }
    for (Node* child : model)
        EXPECT_EQ(child->getParent(), parent);
    parent->release();
}

// Each of a parent's children leaves by removeFromParent, first child first:
// a removal costs the same among 32 times as many siblings, and the same as
// in the cheapest order (last child first), within a few times. The second
// child first (the later children's places then corrected by the removed
// places before them) also costs the same among 32 times as many.
TEST(NodeGrowth, RemovingChildrenFirstToLastCostsWhatEachRemovalDoes)
{
    enum class Order { firstFirst, lastFirst, secondFirst };
    // Seconds per pass over the children.
    const auto removeEach = [](int size, Order order) {
        Node* parent = parentOf(size);
        const double pass = passOver(parent->getChildren());
        std::vector<RefPtr<Node>> children(parent->getChildren().begin(), parent->getChildren().end());
        if (order == Order::lastFirst)
            std::reverse(children.begin(), children.end());
        if (order == Order::secondFirst)
            children.erase(children.begin());
        const double start = threadSeconds();
        for (const RefPtr<Node>& child : children)
            child->removeFromParent();
        const double spent = threadSeconds() - start;
        EXPECT_EQ(parent->getChildren().size(), order == Order::secondFirst ? 1u : 0u);
        parent->release();
        return spent / pass;
    };
    constexpr int kSmall = 1000, kLarge = kSmall * kGrowthScale;
    GrowthTimes growth{1e9, 1e9}, second{1e9, 1e9};
    double lastFirst = 1e9;
    for (int run = 0; run < 3; ++run) {
        growth.small = std::min(growth.small, removeEach(kSmall, Order::firstFirst));
        growth.large = std::min(growth.large, removeEach(kLarge, Order::firstFirst));
        second.small = std::min(second.small, removeEach(kSmall, Order::secondFirst));
        second.large = std::min(second.large, removeEach(kLarge, Order::secondFirst));
        lastFirst = std::min(lastFirst, removeEach(kLarge, Order::lastFirst));
        // A quadratic removal has failed once one large run costs this much.
        if (growth.large > 10 * kPerPassBound * growth.small || second.large > 10 * kPerPassBound * second.small)
            break;
    }
    EXPECT_LT(growth.ratio(), kPerPassBound)
        << "per pass over the children: " << kSmall << " children: " << growth.small << ", " << kLarge << ": "
        << growth.large;
    EXPECT_LT(growth.large, kPerPassBound * lastFirst)
        << "per pass, first child first: " << growth.large << ", last first: " << lastFirst;
    EXPECT_LT(second.ratio(), kPerPassBound)
        << "per pass, second child first: " << kSmall << " children: " << second.small << ", " << kLarge << ": "
        << second.large;
}

namespace {

// Nodes made with new and kept here, taken apart one by one at the end (a
// chain of thousands freed from its top would recurse as deep).
struct NodeChain {
    std::vector<RefPtr<Node>> nodes;
    Node* add()
    {
        Node* node = new Node();
        nodes.emplace_back(node);
        node->release();
        return node;
    }
    ~NodeChain()
    {
        for (const RefPtr<Node>& node : nodes)
            node->removeAllChildrenWithCleanup(false); // a cleanup walks down the chain
    }
};

// The same links as a holdings chain of `size` nodes, made with the bare
// hash maps alone (one of each side's per node): what the allocator and
// the caches charge a chain of holdings, beside its walks.
double bareHoldings(const Vector<Node*>& nodes)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::unique_ptr<std::unordered_map<Node*, unsigned>[]>> sides;
        sides.reserve(static_cast<size_t>(nodes.size()));
        const double start = threadSeconds();
        for (ssize_t i = 0; i < nodes.size(); ++i) {
            sides.emplace_back(new std::unordered_map<Node*, unsigned>[2]);
            if (i > 0) {
                ++sides[static_cast<size_t>(i)][0][nodes.at(i - 1)];
                ++sides[static_cast<size_t>(i - 1)][1][nodes.at(i)];
            }
        }
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// Builds a chain of `size` nodes bottom up (each new node takes the chain
// so far as its child, or holds it with holdNode) or top down (each new
// node goes under the last, or is held by it). Gives up, with the time so
// far, once `budget` seconds are spent. Seconds per pass over the chain's
// nodes (through holdings: per bare build of the same links).
double buildChain(int size, bool throughHoldings, bool topDown, double budget)
{
    NodeChain chain;
    Vector<Node*> nodes;
    for (int i = 0; i < size; ++i)
        nodes.pushBack(chain.add());
    const double pass = throughHoldings ? bareHoldings(nodes) : passOver(nodes);
    const double start = threadSeconds();
    for (int i = 1; i < size; ++i) {
        Node* upper = nodes.at(topDown ? i - 1 : i);
        Node* lower = nodes.at(topDown ? i : i - 1);
        if (throughHoldings)
            EXPECT_TRUE(upper->holdNode(lower));
        else
            upper->addChild(lower);
        if (i % 256 == 0 && threadSeconds() - start > budget * pass)
            break;
    }
    return (threadSeconds() - start) / pass;
}

// Moves a node that holds a chain of `size` others between two parents,
// `moves` times; the chain hangs below it as children or through holdings.
double moveAHolder(int size, bool throughHoldings, int moves)
{
    NodeChain chain;
    Node* left = chain.add();
    Node* right = chain.add();
    Node* holder = chain.add();
    for (int i = 0; i < size; ++i) {
        Node* node = chain.add();
        if (throughHoldings)
            node->holdNode(holder);
        else
            node->addChild(holder);
        holder = node;
    }
    left->addChild(holder);
    const double start = threadSeconds();
    for (int i = 0; i < moves; ++i) {
        holder->removeFromParentAndCleanup(false); // a cleanup would walk the chain
        (i % 2 ? left : right)->addChild(holder);
    }
    const double spent = threadSeconds() - start;
    EXPECT_NE(holder->getParent(), nullptr);
    return spent;
}

} // namespace

// The loop check of an add walks up from the new parent, and not at all
// when the child lists and holds nothing: a chain built bottom up, or top
// down (each new node under the deepest), costs the same per node at 32
// times the length, and moving a node costs the same whatever it holds,
// through children or holdings.
TEST(NodeGrowth, AnAddCostsTheDepthOfTheNewParentNotWhatTheChildHolds)
{
    constexpr int kSmall = 2000, kLarge = kSmall * kGrowthScale;
    for (bool throughHoldings : {false, true}) {
        SCOPED_TRACE(throughHoldings ? "through holdings" : "through children");
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(topDown ? "built top down" : "built bottom up");
            GrowthTimes build{buildChain(kSmall, throughHoldings, topDown, 1e9), 1e9};
            // Untimed: the allocator's room for the large chain is made once.
            buildChain(kLarge, throughHoldings, topDown, 2 * kPerPassBound * build.small);
            for (int run = 0; run < 3; ++run) {
                build.small = std::min(build.small, buildChain(kSmall, throughHoldings, topDown, 1e9));
                // A quadratic check has failed once the large chain costs this.
                build.large = std::min(build.large, buildChain(kLarge, throughHoldings, topDown,
                                                               2 * kPerPassBound * build.small));
            }
            EXPECT_LT(build.ratio(), kPerPassBound)
                << "per pass over the nodes: a chain of " << kSmall << ": " << build.small << ", of " << kLarge
                << ": " << build.large;
        }

        // The chain is built outside the timed moves: the same work each.
        GrowthTimes move{1e9, 1e9};
        for (int run = 0; run < 3; ++run) {
            move.small = std::min(move.small, moveAHolder(kSmall, throughHoldings, 2000));
            move.large = std::min(move.large, moveAHolder(kLarge, throughHoldings, 2000));
        }
        EXPECT_LT(move.ratio(), 3.0) << "holding " << kSmall << ": " << move.small << " s, " << kLarge << ": "
                                     << move.large << " s";
    }
}
