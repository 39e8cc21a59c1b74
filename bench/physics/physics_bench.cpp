// 1,000 boxes falling on a floor for 600 frames: through the engine (nodes,
// bodies, the physics scene's world stepped per frame, node synchronisation)
// against the same scene in bare chipmunk calls, the two run in alternating
// rounds. Reports the stepping time of each ("engine_ms", "bare_ms") and
// "vs_bare", the engine's over the bare one's.
#include <benchmark/benchmark.h>

#include <chipmunk/chipmunk.h>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

#include "support/EngineVsBare.h"
#include "support/ShortRun.h"


namespace {

const int kBoxes = bench::sized(1000, 50);
const int kFrames = bench::sized(600, 20);
constexpr float kDt = 1.0f / 60.0f;
constexpr float kSide = 10.0f;

float boxX(int i) { return static_cast<float>(i % 40) * 12.0f - 240.0f; }
float boxY(int i) { return 20.0f + static_cast<float>(i / 40) * 12.0f; }

using bench::Clock;

// Seconds of the engine's stepping (the scene is made and dropped outside).
double engineRun()
{
    auto* scene = cc::Scene::createWithPhysics();
    scene->retain();
    scene->onEnter();
    scene->getPhysicsWorld()->setGravity(cc::Vec2(0, -100));
    auto* floor = cc::Node::create();
    floor->setPhysicsBody(cc::PhysicsBody::createEdgeSegment(cc::Vec2(-400, 0), cc::Vec2(400, 0)));
    scene->addChild(floor);
    for (int i = 0; i < kBoxes; ++i) {
        auto* node = cc::Node::create();
        node->setPosition(boxX(i), boxY(i));
        node->setPhysicsBody(cc::PhysicsBody::createBox(cc::Size(kSide, kSide)));
        scene->addChild(node);
    }
    const auto start = Clock::now();
    for (int f = 0; f < kFrames; ++f)
        scene->stepPhysicsAndNavigation(kDt);
    const double stepping = bench::secondsSince(start);
    scene->onExit();
    scene->release();
    return stepping;
}

// Seconds of the same stepping in bare chipmunk calls.
double bareRun()
{
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -100));
    cpShape* floor = cpSegmentShapeNew(cpSpaceGetStaticBody(space), cpv(-400, 0), cpv(400, 0), 1);
    cpShapeSetElasticity(floor, 0.5);
    cpShapeSetFriction(floor, 0.5);
    cpSpaceAddShape(space, floor);
    const cpFloat mass = 0.1 * kSide * kSide;
    for (int i = 0; i < kBoxes; ++i) {
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForBox(mass, kSide, kSide)));
        cpBodySetPosition(body, cpv(boxX(i), boxY(i)));
        const cpFloat h = kSide / 2;
        const cpVect corners[4] = {cpv(-h, -h), cpv(-h, h), cpv(h, h), cpv(h, -h)};
        cpShape* shape = cpSpaceAddShape(space, cpPolyShapeNew(body, 4, corners, cpTransformIdentity, 0));
        cpShapeSetElasticity(shape, 0.5);
        cpShapeSetFriction(shape, 0.5);
    }
    const auto start = Clock::now();
    for (int f = 0; f < kFrames; ++f)
        cpSpaceStep(space, kDt);
    const double stepping = bench::secondsSince(start);
    cpSpaceFree(space); // bodies and shapes are left to the process end
    return stepping;
}

// Each iteration steps the engine's world, then the bare one.
void WorldVsBare(benchmark::State& state) { bench::engineVsBare(state, engineRun, bareRun); }
BENCHMARK(WorldVsBare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::sized(5, 1));

} // namespace
