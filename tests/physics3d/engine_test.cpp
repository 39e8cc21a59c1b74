// The 3D physics stand-in on Bullet: bodies falling and resting, ray casts,
// collision callbacks, constraint limits, node synchronisation, shapes made
// from caller data, and objects without Bullet objects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Ref.h"
#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DConstraint.h"
#include "physics3d/Physics3DObject.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

#include <btBulletDynamicsCommon.h>
#include <memory>

namespace {

using namespace cc;

// Releases at once what the create functions left in the autorelease pool. After a call, a raw
// pointer from create is valid only if a RefPtr, a world or another owner still holds the object,
// so tests that check reference counts or lifetimes call this first.
void drain() { PoolManager::getInstance()->getCurrentPool()->clear(); }

// The translation ends up in m[12], m[13] and m[14], which is why the tests read a height as
// getWorldTransform().m[13].
Mat4 at(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// A mass of 0 makes a static body, as the floors here use; any other mass makes one that falls.
// The body returned is autoreleased, so a caller keeps it in a RefPtr or adds it to a world before
// the next drain.
Physics3DRigidBody* body(float mass, Physics3DShape* shape, const Mat4& place)
{
    Physics3DRigidBodyDes des;
    des.mass = mass;
    des.shape = shape;
    des.originalTransform = place;
    return Physics3DRigidBody::create(&des);
}

// A world with a static 10 x 1 x 10 box whose top is at y = 0.
struct Ground {
    // The descriptor is a temporary that lives until the end of this initialiser, just long enough
    // for create to read it. The world is declared before the floor because the constructor needs
    // both.
    RefPtr<Physics3DWorld> world = Physics3DWorld::create(std::make_unique<Physics3DWorldDes>().get());
    // The box is 1 high and centred at -0.5, so it spans -1 to 0 in y, and -5 to 5 in x and z.
    RefPtr<Physics3DRigidBody> floor = body(0.0f, Physics3DShape::createBox(Vec3(10, 1, 10)), at(0, -0.5f, 0));
    Ground() { world->addPhysics3DObject(floor); }
    // Each step is a sixtieth of a second, so 60 steps simulate one second.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            world->stepSimulate(1.0f / 60.0f);
    }
};

TEST(Physics3D, SphereFallsRestsAndIsHitByARay)
{
    Ground g;
    RefPtr<Physics3DRigidBody> ball = body(1.0f, Physics3DShape::createSphere(0.5f), at(0, 5, 0));
    g.world->addPhysics3DObject(ball);
    g.steps(30);
    const float falling = ball->getWorldTransform().m[13];
    EXPECT_LT(falling, 5.0f);
    EXPECT_LT(ball->getLinearVelocity().y, -1.0f);
    // Another 5 simulated seconds let the ball land and settle. Its centre then lies one radius,
    // 0.5, above the floor's top at 0.
    g.steps(300);
    EXPECT_NEAR(ball->getWorldTransform().m[13], 0.5f, 0.05f) << "rests on the box";
    EXPECT_NEAR(ball->getLinearVelocity().y, 0.0f, 0.05f);

    Physics3DWorld::HitResult hit;
    // The ray comes from above and meets the ball before the floor: centre 0.5 plus radius 0.5
    // gives the hit at y = 1, with the normal pointing straight up.
    ASSERT_TRUE(g.world->rayCast(Vec3(0, 10, 0), Vec3(0, -10, 0), &hit));
    EXPECT_EQ(hit.hitObj, ball.get());
    EXPECT_NEAR(hit.hitPosition.y, 1.0f, 0.05f);
    EXPECT_NEAR(hit.hitNormal.y, 1.0f, 1e-3f);

    // At x = 20 the ray passes outside the floor, which ends at x = 5, so nothing is hit and the
    // result keeps its null object.
    Physics3DWorld::HitResult untouched;
    EXPECT_FALSE(g.world->rayCast(Vec3(20, 10, 0), Vec3(20, -10, 0), &untouched));
    EXPECT_EQ(untouched.hitObj, nullptr);
}

TEST(Physics3D, CollisionCallbacksSeeBothObjectsAndTheirPoints)
{
    Ground g;
    RefPtr<Physics3DRigidBody> box = body(1.0f, Physics3DShape::createBox(Vec3(1, 1, 1)), at(0, 2, 0));
    g.world->addPhysics3DObject(box);
    std::vector<Physics3DObject::CollisionInfo> seen;
    EXPECT_FALSE(g.world->needCollisionChecking());
    // The callback is set after the box joined the world, so the world has to notice it then and
    // not only when an object is added.
    box->setCollisionCallback([&](const Physics3DObject::CollisionInfo& info) { seen.push_back(info); });
    EXPECT_TRUE(g.world->needCollisionChecking());
    // The underside of the box starts at 1.5. Under a gravity of 9.8 it would fall about 0.14 in
    // these 10 steps and land after some 33, well within the 60 that follow.
    g.steps(10);
    EXPECT_TRUE(seen.empty()) << "still in the air";
    g.steps(60);
    ASSERT_FALSE(seen.empty());
    const auto& info = seen.back();
    // Which body comes first in the pair is left open, so both orders pass. The point on B is near
    // y = 0 either way, because the two surfaces touch at the floor's top.
    EXPECT_TRUE((info.objA == box.get() && info.objB == g.floor.get()) ||
                (info.objA == g.floor.get() && info.objB == box.get()));
    ASSERT_FALSE(info.collisionPointList.empty());
    for (const auto& point : info.collisionPointList)
        EXPECT_NEAR(point.worldPositionOnB.y, 0.0f, 0.05f);
}

// A callback that removes its own body from the world ends the contacts.
TEST(Physics3D, CallbackMayRemoveItsObject)
{
    Ground g;
    RefPtr<Physics3DRigidBody> box = body(1.0f, Physics3DShape::createBox(Vec3(1, 1, 1)), at(0, 0.6f, 0));
    g.world->addPhysics3DObject(box);
    int calls = 0;
    // The callback captures by reference and box is null by the time it runs, so it needs this
    // separate pointer to name the body.
    Physics3DRigidBody* raw = box;
    box->setCollisionCallback([&](const Physics3DObject::CollisionInfo&) {
        ++calls;
        g.world->removePhysics3DObject(raw);
    });
    box = nullptr;  // only the world holds it now
    g.steps(30);
    // One call although 30 steps run: once removed, the box gets no further contacts, and the
    // floor is the one object left.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g.world->getPhysicsObjects().size(), 1u);
}

// A bar on a hinge at its end swings down under gravity; the limit stops it.
TEST(Physics3D, HingeLimitHoldsTheAngle)
{
    for (const bool limited : {false, true}) {
        Ground g;
        g.world->setGravity(Vec3(0, -9.8f, 0));
        // The bar is 2 long and centred at x = 1, so the pivot at its local x of -1 lies at the
        // world point (0, 5, 0). The bar starts level and turns about the z axis.
        RefPtr<Physics3DRigidBody> bar = body(1.0f, Physics3DShape::createBox(Vec3(2, 0.2f, 0.2f)), at(1, 5, 0));
        g.world->addPhysics3DObject(bar);
        // With one body given, the hinge ties the bar to a fixed point in the world.
        RefPtr<Physics3DHingeConstraint> hinge =
            Physics3DHingeConstraint::create(bar, Vec3(-1, 0, 0), Vec3(0, 0, 1));
        ASSERT_TRUE(hinge);
        EXPECT_EQ(hinge->getConstraintType(), Physics3DConstraint::ConstraintType::HINGE);
        EXPECT_EQ(hinge->getBodyA(), bar.get());
        if (limited)
            hinge->setLimit(-0.3f, 0.3f);
        g.world->addPhysics3DConstraint(hinge);
        g.steps(120);
        // The sign depends on the direction of the swing, so only the size is compared. The bound
        // of 0.36 leaves the solver a little play beyond the limit of 0.3.
        const float angle = std::fabs(hinge->getHingeAngle());
        if (limited)
            EXPECT_LT(angle, 0.36f) << "held by the limit";
        else
            EXPECT_GT(angle, 1.0f) << "swings freely";
    }
}

// The sprite's node follows its body in a physics scene; the offset puts the
// body below the node.
TEST(Physics3D, ComponentMovesItsNode)
{
    RefPtr<Scene> scene = Scene::createWithPhysics();
    ASSERT_TRUE(scene->getPhysics3DWorld());
    scene->getPhysics3DWorld()->addPhysics3DObject(
        body(0.0f, Physics3DShape::createBox(Vec3(10, 1, 10)), at(0, -0.5f, 0)));
    // The ball starts at the origin and is not added to the world by hand; entering the scene with
    // its node does that and moves it.
    RefPtr<Physics3DRigidBody> ball = body(1.0f, Physics3DShape::createSphere(0.5f), Mat4());
    auto* node = Node::create();
    node->setPosition3D(Vec3(0, 3, 0));
    auto* component = Physics3DComponent::create(ball, Vec3(0, -1, 0));
    EXPECT_EQ(component->getName(), Physics3DComponent::getPhysics3DComponentName());
    node->addComponent(component);
    scene->addChild(node);
    // No director runs this scene, so the test enters, steps and leaves it itself.
    scene->onEnter();
    // The node's height of 3 plus the offset of -1 gives 2. At rest the sum runs the other way:
    // the body at 0.5 puts the node at 1.5.
    EXPECT_NEAR(ball->getWorldTransform().m[13], 2.0f, 1e-4f) << "the body took the node's place";
    for (int i = 0; i < 300; ++i)
        scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    EXPECT_NEAR(ball->getWorldTransform().m[13], 0.5f, 0.05f);
    EXPECT_NEAR(node->getPosition3D().y, 1.5f, 0.05f);

    scene->onExit();
    EXPECT_EQ(ball->getPhysicsWorld(), nullptr) << "left with the node";
    drain();
}

// A node whose body sleeps is put back when something else moved it.
TEST(Physics3D, SleepingBodiesStillPlaceTheirNodes)
{
    RefPtr<Scene> scene = Scene::createWithPhysics();
    scene->getPhysics3DWorld()->addPhysics3DObject(
        body(0.0f, Physics3DShape::createBox(Vec3(10, 1, 10)), at(0, -0.5f, 0)));
    RefPtr<Physics3DRigidBody> ball = body(1.0f, Physics3DShape::createSphere(0.5f), Mat4());
    auto* node = Node::create();
    node->setPosition3D(Vec3(0, 1, 0));
    node->addComponent(Physics3DComponent::create(ball));
    scene->addChild(node);
    scene->onEnter();
    // Ends as soon as Bullet puts the ball to sleep, with 600 steps, or 10 simulated seconds, as
    // the bound.
    for (int i = 0; i < 600 && ball->getRigidBody()->isActive(); ++i)
        scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    ASSERT_FALSE(ball->getRigidBody()->isActive()) << "the ball went to sleep";
    const Vec3 resting = node->getPosition3D();
    node->setPosition3D(resting + Vec3(5, 0, 0));
    // By default Bullet updates motion states for active bodies only, so a node placed just from
    // those updates would stay 5 units off here.
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    EXPECT_EQ(node->getPosition3D(), resting);
    scene->onExit();
    drain();
}

TEST(Physics3D, ShapesReadNoMoreThanTheirData)
{
    // A null pointer gives no shape whatever the count says, and neither does a mesh of no
    // triangles.
    EXPECT_EQ(Physics3DShape::createConvexHull(nullptr, 4), nullptr);
    EXPECT_EQ(Physics3DShape::createConvexHull(nullptr, 0), nullptr);
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    auto* hull = Physics3DShape::createConvexHull(points, 4);
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->getShapeType(), Physics3DShape::ShapeType::CONVEX);
    EXPECT_EQ(Physics3DShape::createMesh(points, 0), nullptr);
    {
        std::vector<float> heights(9, 0.5f);
        auto* field = Physics3DShape::createHeightfield(3, 3, heights.data(), 1, 0, 1, true, false);
        ASSERT_TRUE(field);
        // Assigning the same number of elements reuses the vector's storage, so this overwrites
        // the very buffer the shape was made from.
        heights.assign(9, 99.0f);  // the shape holds its own copy
        btVector3 min, max;
        btTransform identity;
        identity.setIdentity();
        field->getbtShape()->getAabb(identity, min, max);
        // The height of the bounds comes from the range 0 to 1 given to create, not from the equal
        // samples of 0.5; the tolerance leaves room for Bullet's collision margin.
        EXPECT_NEAR(max.y() - min.y(), 1.0f, 0.1f);
    }
    auto* sphere = Physics3DShape::createSphere(1);
    // The entry without a shape is skipped, so the compound has one child.
    auto* compound = Physics3DShape::createCompoundShape({{sphere, at(1, 0, 0)}, {nullptr, Mat4()}});
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->getShapeType(), Physics3DShape::ShapeType::COMPOUND);
    EXPECT_EQ(static_cast<btCompoundShape*>(compound->getbtShape())->getNumChildShapes(), 1);
    // Only the compound is kept. A btCompoundShape does not own its children, so the wrapper must
    // hold the sphere once the pool lets go of it.
    RefPtr<Physics3DShape> kept = compound;
    drain();
    EXPECT_EQ(static_cast<btCompoundShape*>(kept->getbtShape())->getChildShape(0)->getShapeType(),
              SPHERE_SHAPE_PROXYTYPE) << "the child lives as long as the compound";
}

TEST(Physics3D, ObjectsWithoutBulletObjectsSurviveEveryCall)
{
    // Built without create, these objects have no Bullet object behind them. Setters then do
    // nothing and keep no value, while getters return zero, identity, false or null.
    Physics3DRigidBody body;
    body.applyForce(Vec3(1, 0, 0), Vec3::ZERO);
    body.setLinearVelocity(Vec3(1, 2, 3));
    body.setAngularFactor(2.0f);
    body.setKinematic(true);
    body.setCenterOfMassTransform(at(1, 2, 3));
    EXPECT_EQ(body.getLinearVelocity(), Vec3::ZERO);
    EXPECT_FALSE(body.isKinematic());
    EXPECT_EQ(body.getRigidBody(), nullptr);
    EXPECT_EQ(body.getConstraint(0), nullptr);
    body.removeConstraint(7u);

    Physics3DWorld world;
    world.addPhysics3DObject(&body);
    // A body without a Bullet object is not taken into the world's list.
    EXPECT_TRUE(world.getPhysicsObjects().empty());

    Physics3DHingeConstraint hinge;
    hinge.setLimit(0, 1);
    hinge.setFrames(Mat4(), Mat4());
    hinge.setAxis(Vec3(0, 0, 1));
    hinge.enableAngularMotor(true, 1, 1);
    EXPECT_EQ(hinge.getHingeAngle(), 0.0f);
    EXPECT_EQ(hinge.getHingeAngle(Mat4(), Mat4()), 0.0f);
    EXPECT_EQ(hinge.getAFrame(), Mat4::IDENTITY);
    EXPECT_EQ(hinge.getbtContraint(), nullptr);
    EXPECT_FALSE(hinge.isEnabled());
    world.addPhysics3DConstraint(&hinge);
    world.removePhysics3DConstraint(&hinge);

    Physics3DSliderConstraint slider;
    slider.setLowerLinLimit(1);
    slider.setPoweredAngMotor(true);
    EXPECT_EQ(slider.getLowerLinLimit(), 0.0f);
    EXPECT_EQ(slider.getFrameOffsetA(), Mat4::IDENTITY);
    Physics3DConeTwistConstraint cone;
    cone.setLimit(1, 1, 1);
    EXPECT_EQ(cone.GetPointForAngle(1, 1), Vec3::ZERO);
    Physics3D6DofConstraint sixDof;
    sixDof.setLinearLowerLimit(Vec3(1, 1, 1));
    EXPECT_EQ(sixDof.getLinearLowerLimit(), Vec3::ZERO);
    // Six degrees of freedom have the indices 0 to 5, so 9 is also out of range.
    EXPECT_FALSE(sixDof.isLimited(9));
    Physics3DPointToPointConstraint point;
    point.setPivotPointInA(Vec3(1, 0, 0));
    EXPECT_EQ(point.getPivotPointInA(), Vec3::ZERO);
    EXPECT_EQ(Physics3DHingeConstraint::create(nullptr, Vec3::ZERO, Vec3::UNIT_Z), nullptr);
    // The bodies are not null here, but they have no Bullet body to constrain.
    EXPECT_EQ(Physics3DSliderConstraint::create(&body, &body, Mat4(), Mat4(), true), nullptr);
}

// The world a script sets stays alive; the world an object is added to
// clears itself from the object when it goes.
TEST(Physics3D, WorldLifetimes)
{
    RefPtr<Physics3DRigidBody> ball = body(1.0f, Physics3DShape::createSphere(1), Mat4());
    // Takes away the pool's reference, so the RefPtr holds the only one and the counts of 1 below
    // are exact.
    drain();
    {
        auto* world = new Physics3DWorld();
        // Setting the world retains it: the count goes from 1 to 2, and the release below leaves
        // 1. Setting null then ends the world.
        ball->setPhysicsWorld(world);
        world->release();
        EXPECT_EQ(world->getReferenceCount(), 1u);
        EXPECT_EQ(ball->getPhysicsWorld(), world);
        ball->setPhysicsWorld(nullptr);
    }
    {
        auto* world = new Physics3DWorld();
        // Adding works the other way round: the world retains the ball, and the ball points back
        // without retaining. The release therefore ends the world, which must clear that pointer
        // and give up its reference to the ball.
        world->addPhysics3DObject(ball);
        EXPECT_EQ(ball->getPhysicsWorld(), world);
        world->release();
        EXPECT_EQ(ball->getPhysicsWorld(), nullptr);
        EXPECT_EQ(ball->getReferenceCount(), 1u);
    }
    {
        auto* world = new Physics3DWorld();
        ball->setPhysicsWorld(world);
        world->release();  // the ball holds the only retain
        // Adding replaces the ball's retained pointer with one that does not retain, which drops
        // the world's last reference in the middle of its own method. The world has to stay alive
        // until the call returns; afterwards this pointer must not be used.
        world->addPhysics3DObject(ball);
        EXPECT_EQ(ball->getPhysicsWorld(), nullptr) << "the world went at the end of the call";
        EXPECT_EQ(ball->getReferenceCount(), 1u);
    }
    {
        // A world and a body that hold each other: removing the body ends
        // both, the world only once its call is over.
        auto* world = new Physics3DWorld();
        Physics3DRigidBody* lone = body(1.0f, Physics3DShape::createSphere(1), Mat4());
        // Must come before the drain, since from then on the world's reference is the only one
        // that keeps this body.
        world->addPhysics3DObject(lone);
        drain();
        lone->setPhysicsWorld(world);
        world->release();
        EXPECT_EQ(world->getReferenceCount(), 1u);
        // Letting go of the body ends it, which in turn drops the last reference to the world
        // while its method still runs. Both pointers are dead afterwards.
        world->removeAllPhysics3DObjects();
    }
}

// A body's constraint list does not keep its constraints: one that goes
// leaves it.
TEST(Physics3D, ConstraintListsForgetConstraintsThatGo)
{
    RefPtr<Physics3DRigidBody> a = body(1.0f, Physics3DShape::createSphere(1), Mat4());
    RefPtr<Physics3DRigidBody> b = body(1.0f, Physics3DShape::createSphere(1), at(3, 0, 0));
    {
        // The pivots meet at x = 1.5, halfway between the bodies at 0 and 3. After the drain this
        // RefPtr alone holds the joint, so the end of the block destroys it.
        RefPtr<Physics3DPointToPointConstraint> joint =
            Physics3DPointToPointConstraint::create(a, b, Vec3(1.5f, 0, 0), Vec3(-1.5f, 0, 0));
        drain();
        a->addConstraint(joint);
        // Adding the same constraint again changes nothing; the list holds it once.
        a->addConstraint(joint);
        EXPECT_EQ(a->getConstraintCount(), 1u);
        EXPECT_EQ(a->getConstraint(0), joint.get());
        EXPECT_EQ(joint->getBodyB(), b.get());
    }
    EXPECT_EQ(a->getConstraintCount(), 0u);
}

} // namespace
