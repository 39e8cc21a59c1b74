// 1,000 boxes falling on a floor for 600 frames: through the engine (nodes
// with physics components in a physics scene, the scene's 3D world stepped
// per frame, nodes synchronised after each step) against the same scene in
// bare Bullet calls, the two run in alternating rounds. Reports the stepping
// time of each ("engine_ms", "bare_ms") and "vs_bare", the engine's over the
// bare one's.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DObject.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

#include "support/EngineVsBare.h"
#include "support/ShortRun.h"


namespace {

const int kBoxes = bench::sized(1000, 50);
const int kFrames = bench::sized(600, 20);
constexpr float kDt = 1.0f / 60.0f;
constexpr float kSide = 1.0f;
constexpr float kMass = 1.0f;

// A 10 x 10 grid per layer, ten layers, 1.5 apart, from y = 2 up.
cc::Vec3 boxPlace(int i)
{
    return cc::Vec3(static_cast<float>(i % 10) * 1.5f - 7.0f, 2.0f + static_cast<float>(i / 100) * 1.5f,
                    static_cast<float>((i / 10) % 10) * 1.5f - 7.0f);
}

using bench::Clock;

// Seconds of the engine's stepping (the scene is made and dropped outside).
double engineRun()
{
    auto* scene = cc::Scene::createWithPhysics();
    scene->retain();
    scene->onEnter();
    cc::Physics3DWorld* world = scene->getPhysics3DWorld();
    cc::Physics3DRigidBodyDes floor;
    floor.shape = cc::Physics3DShape::createBox(cc::Vec3(100, 1, 100));
    cc::Mat4::createTranslation(0, -0.5f, 0, &floor.originalTransform);
    world->addPhysics3DObject(cc::Physics3DRigidBody::create(&floor));
    cc::Physics3DShape* box = cc::Physics3DShape::createBox(cc::Vec3(kSide, kSide, kSide));
    for (int i = 0; i < kBoxes; ++i) {
        cc::Physics3DRigidBodyDes des;
        des.mass = kMass;
        des.shape = box;
        auto* node = cc::Node::create();
        node->setPosition3D(boxPlace(i));
        node->addComponent(cc::Physics3DComponent::create(cc::Physics3DRigidBody::create(&des)));
        scene->addChild(node);
    }
    const auto start = Clock::now();
    for (int f = 0; f < kFrames; ++f)
        scene->stepPhysicsAndNavigation(kDt);
    const double stepping = bench::secondsSince(start);
    scene->onExit();
    scene->release();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return stepping;
}

// Seconds of the same stepping in bare Bullet calls.
double bareRun()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.8f, 0));
    btBoxShape floorShape(btVector3(50, 0.5f, 50));
    btDefaultMotionState floorMotion(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, &floorMotion, &floorShape));
    world.addRigidBody(&floor);
    btBoxShape boxShape(btVector3(kSide, kSide, kSide) * 0.5f);
    btVector3 inertia;
    boxShape.calculateLocalInertia(kMass, inertia);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBoxes; ++i) {
        const cc::Vec3 p = boxPlace(i);
        motions.push_back(
            std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z))));
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(kMass, motions.back().get(), &boxShape, inertia)));
        world.addRigidBody(bodies.back().get());
    }
    const auto start = Clock::now();
    for (int f = 0; f < kFrames; ++f)
        world.stepSimulation(kDt, 4);
    const double stepping = bench::secondsSince(start);
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    world.removeRigidBody(&floor);
    return stepping;
}

// Each iteration steps the engine's world, then the bare one.
void WorldVsBare(benchmark::State& state) { bench::engineVsBare(state, engineRun, bareRun); }
BENCHMARK(WorldVsBare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::sized(3, 1));

} // namespace
