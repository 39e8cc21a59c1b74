// The physics stand-in on chipmunk: filtering rules, shape geometry, body
// mass from shapes, stepping rules and joint ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "2d/Director.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Ref.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"

namespace {

using namespace cc;

PhysicsShape* boxWith(int category, int collision, int contactTest, int group)
{
    auto* shape = PhysicsShapeBox::create(Size(1, 1));
    shape->setCategoryBitmask(category);
    shape->setCollisionBitmask(collision);
    shape->setContactTestBitmask(contactTest);
    shape->setGroup(group);
    return shape;
}

TEST(Physics, GroupsDecideBeforeMasksAndContactsNeedBothTests)
{
    struct Case {
        int catA, colA, testA, groupA, catB, colB, testB, groupB;
        bool collides, reports;
    } cases[] = {
        {1, -1, 0, 0, 1, -1, 0, 0, true, false},   // defaults: collide, not reported
        {1, 2, 0, 0, 1, -1, 0, 0, false, false},   // A's collision mask misses B
        {1, -1, 2, 0, 2, -1, 1, 0, true, true},    // each tests the other's category
        {1, -1, 2, 0, 2, -1, 0, 0, true, false},   // only one side tests
        {1, 0, 0, 3, 1, 0, 0, 3, true, false},     // same positive group: always
        {1, -1, 0, -3, 1, -1, 0, -3, false, false}, // same negative group: never
        {1, 0, 0, 3, 1, 0, 0, 4, false, false},    // other groups: the masks
    };
    for (const Case& c : cases) {
        PhysicsShape* a = boxWith(c.catA, c.colA, c.testA, c.groupA);
        PhysicsShape* b = boxWith(c.catB, c.colB, c.testB, c.groupB);
        EXPECT_EQ(PhysicsShape::collides(a, b), c.collides) << c.catA << "," << c.groupA << "," << c.groupB;
        EXPECT_EQ(PhysicsShape::collides(b, a), c.collides);
        EXPECT_EQ(PhysicsShape::reportsContact(a, b), c.reports);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Physics, ShapeGeometryComesFromChipmunk)
{
    auto* box = PhysicsShapeBox::create(Size(4, 2), PhysicsMaterial(2, 0, 0), Vec2(10, 0));
    EXPECT_FLOAT_EQ(box->getArea(), 8);
    EXPECT_FLOAT_EQ(box->getMass(), 16);
    EXPECT_NEAR(box->getMoment(), 16 * (16 + 4) / 12.0f + 16 * 100, 1e-2); // parallel axis for the offset
    EXPECT_EQ(box->getPointsCount(), 4);
    EXPECT_EQ(box->getCenter(), Vec2(10, 0));

    auto* circle = PhysicsShapeCircle::create(2);
    EXPECT_NEAR(circle->getArea(), static_cast<float>(M_PI) * 4, 1e-4);
    EXPECT_EQ(PhysicsShapeCircle::create(0), nullptr);

    const Vec2 triangle[3] = {{0, 0}, {3, 0}, {0, 3}};
    EXPECT_EQ(PhysicsShape::getPolygonCenter(triangle, 3), Vec2(1, 1));
    EXPECT_EQ(PhysicsShapePolygon::create(triangle, 2), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(nullptr, 0), nullptr);
    EXPECT_EQ(PhysicsShapeEdgeBox::create(Size(2, 2))->getPointsCount(), 4);

    auto* body = PhysicsBody::createCircle(1);
    auto* node = Node::create();
    node->setPosition(5, 5);
    node->setPhysicsBody(body);
    body->syncFromNode();
    EXPECT_TRUE(body->getFirstShape()->containsPoint(Vec2(5.5f, 5)));
    EXPECT_FALSE(body->getFirstShape()->containsPoint(Vec2(7, 5)));
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Physics, BodyMassFollowsItsShapesUntilSet)
{
    auto* body = PhysicsBody::createBox(Size(10, 20)); // density 0.1
    EXPECT_FLOAT_EQ(body->getMass(), 20);
    auto* extra = body->addShape(PhysicsShapeBox::create(Size(10, 10), PhysicsMaterial(1, 0, 0)));
    EXPECT_FLOAT_EQ(body->getMass(), 120);
    body->removeShape(extra);
    EXPECT_FLOAT_EQ(body->getMass(), 20);
    EXPECT_EQ(body->getShapes().size(), 1);
    body->setMass(5);
    EXPECT_FLOAT_EQ(body->getMass(), 5);
    EXPECT_FLOAT_EQ(PhysicsBody::create()->getMass(), 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Physics, FixedRateCatchesUpAtMostEightStepsAndManualStepsAlwaysRun)
{
    auto* scene = Scene::createWithPhysics();
    scene->retain();
    scene->onEnter();
    PhysicsWorld* world = scene->getPhysicsWorld();
    world->setGravity(Vec2(0, -60));
    auto* node = Node::create();
    auto* body = PhysicsBody::createBox(Size(1, 1));
    node->setPhysicsBody(body);
    scene->addChild(node);
    ASSERT_EQ(body->getWorld(), world);

    world->setFixedUpdateRate(60);
    scene->stepPhysicsAndNavigation(1.0f); // a long frame: 8 steps of 1/60 s
    EXPECT_NEAR(body->getVelocity().y, -8.0f, 1e-3);
    world->setAutoStep(false);
    world->update(1.0f / 60);
    EXPECT_NEAR(body->getVelocity().y, -8.0f, 1e-3);
    world->step(1.0f / 60);
    EXPECT_NEAR(body->getVelocity().y, -9.0f, 1e-3);
    EXPECT_LT(node->getPositionY(), 0); // written back to the node

    node->removeFromParent();
    EXPECT_EQ(body->getWorld(), nullptr);
    scene->onExit();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// A world step runs its substeps as chipmunk steps, at most 16 of them
// whatever count is set; a frame runs at most 8 world steps, so at most 128
// chipmunk steps, with or without a fixed rate.
TEST(Physics, SubstepsStopAtSixteenSoAFrameRunsAtMost128ChipmunkSteps)
{
    auto* scene = Scene::createWithPhysics();
    scene->retain();
    scene->onEnter();
    PhysicsWorld* world = scene->getPhysicsWorld();
    auto* node = Node::create();
    node->setPhysicsBody(PhysicsBody::createBox(Size(1, 1)));
    scene->addChild(node);
    const struct {
        int set;
        int kept;
    } rows[] = {{1, 1}, {5, 5}, {16, 16}, {17, 16}, {0, 1}, {-3, 1}, {1 << 25, 16}, {1000000000, 16},
                {std::numeric_limits<int>::max(), 16}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.set);
        world->setSubsteps(row.set);
        EXPECT_EQ(world->getSubsteps(), row.kept);
        for (int fixedRate : {0, 60}) {
            world->setFixedUpdateRate(fixedRate);
            uint64_t before = world->getSpaceStepsRun();
            scene->stepPhysicsAndNavigation(1.0f); // a long frame: 8 steps
            EXPECT_EQ(world->getSpaceStepsRun() - before, uint64_t(8 * row.kept)) << "fixed rate " << fixedRate;
            before = world->getSpaceStepsRun();
            world->step(1.0f / 60);
            EXPECT_EQ(world->getSpaceStepsRun() - before, uint64_t(row.kept));
        }
    }
    scene->onExit();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// The sample game's crate over its floor (samples/hello): a static 960 x 120
// box whose top is at y = 120 and a 64 x 64 box dropped from (640, 560),
// gravity 980 down, the default material (restitution 0.5 each, so a bounce
// rises a sixteenth of the fall).
struct CrateOverFloor {
    static constexpr float kFloorTop = 120, kDropY = 560, kRestY = kFloorTop + 32;
    Scene* scene = Scene::createWithPhysics();
    Node* crate = Node::create();

    CrateOverFloor()
    {
        scene->retain();
        scene->onEnter();
        scene->getPhysicsWorld()->setGravity(Vec2(0, -980));
        auto* floor = Node::create();
        floor->setPosition(480, kFloorTop / 2);
        auto* ground = PhysicsBody::createBox(Size(960, kFloorTop));
        ground->setDynamic(false);
        floor->setPhysicsBody(ground);
        scene->addChild(floor);
        crate->setPosition(640, kDropY);
        crate->setPhysicsBody(PhysicsBody::createBox(Size(64, 64)));
        scene->addChild(crate);
    }
    ~CrateOverFloor()
    {
        scene->onExit();
        scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Two seconds of frames on time: the crate rests on the floor's top.
    void expectRestingAfterTwoSeconds() const
    {
        for (int i = 0; i < 120; ++i)
            scene->stepPhysicsAndNavigation(1.0f / 60);
        EXPECT_NEAR(crate->getPositionY(), kRestY, 4);
        EXPECT_NEAR(crate->getPositionX(), 640, 4);
    }
};

// Frames of seconds, as on a loaded machine: a falling box still lands on
// a 120 deep floor instead of passing through it, and comes to rest there.
TEST(Physics, LongFramesDoNotCarryABodyThroughTheFloor)
{
    const CrateOverFloor world;
    for (float frame : {3.5f, 1.5f, 2.0f}) {
        world.scene->stepPhysicsAndNavigation(frame);
        EXPECT_GT(world.crate->getPositionY(), CrateOverFloor::kFloorTop) << "after a frame of " << frame << " s";
    }
    world.expectRestingAfterTwoSeconds();
}

// Frames of uneven lengths, as a loaded machine gives them (1/60 s and a
// hair, some late, a long one): the crate lands, bounces no higher than a
// quarter of its fall, and comes to rest, whatever the frames.
TEST(Physics, UnevenFramesDoNotThrowABodyOffTheFloor)
{
    const struct {
        const char* name;
        std::vector<float> frames; // repeated for three seconds
    } rows[] = {
        {"on time", {1.0f / 60}},
        {"each a hair late", {0.0168f}},
        {"every third half a frame late", {0.0168f, 0.0168f, 0.03f}},
        {"every third nearly two frames late", {0.0168f, 0.0168f, 0.0475f}},
        {"every fifth long", {0.0168f, 0.0168f, 0.0168f, 0.0168f, 0.04f}},
        {"some a third late, one of 0.4 s", {0.0168f, 0.0168f, 0.0168f, 0.4f, 0.0175f, 0.0334f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CrateOverFloor world;
        bool landed = false;
        float highest = 0; // once it has reached the floor
        float elapsed = 0;
        for (size_t i = 0; elapsed < 3; ++i) {
            const float frame = row.frames[i % row.frames.size()];
            world.scene->stepPhysicsAndNavigation(frame);
            elapsed += frame;
            const float y = world.crate->getPositionY();
            landed = landed || y < CrateOverFloor::kRestY + 4;
            if (landed)
                highest = std::max(highest, y);
        }
        EXPECT_TRUE(landed);
        EXPECT_LT(highest, CrateOverFloor::kRestY + (CrateOverFloor::kDropY - CrateOverFloor::kRestY) / 4)
            << "bounced up to y = " << highest;
        world.expectRestingAfterTwoSeconds();
    }
}

// A game that runs faster than 60 frames a second sees its bodies move in
// every frame: the world steps the director's shorter frame interval.
TEST(Physics, AFasterGameStepsEveryFrame)
{
    Director* director = Director::getInstance();
    const float interval = director->getAnimationInterval();
    director->setAnimationInterval(1.0f / 120);
    {
        const CrateOverFloor world;
        // chipmunk moves a body by its speed before gravity adds to it: the
        // first step gives the crate its speed.
        world.scene->stepPhysicsAndNavigation(1.0f / 120);
        int still = 0;
        for (int i = 0; i < 30; ++i) {
            const float before = world.crate->getPositionY();
            world.scene->stepPhysicsAndNavigation(1.0f / 120);
            still += world.crate->getPositionY() == before;
        }
        EXPECT_EQ(still, 0) << "frames of 1/120 s in which the falling crate did not move";
    }
    director->setAnimationInterval(interval);
}

TEST(Physics, AJointDoesNotOutliveItsBodies)
{
    auto* a = PhysicsBody::create();
    auto* b = PhysicsBody::create();
    a->retain();
    b->retain();
    PhysicsJoint* joint = PhysicsJointPin::construct(a, b, Vec2::ZERO);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(PhysicsJointPin::construct(a, a, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointPin::construct(a, nullptr, Vec2::ZERO), nullptr);
    ASSERT_EQ(b->getJoints().size(), 1u);
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->release(); // deletes the joint with it
    EXPECT_TRUE(b->getJoints().empty());
    b->release();
}

} // namespace
