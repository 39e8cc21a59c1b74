// 1,000 boxes falling on a floor for 600 frames: through the engine (nodes,
// bodies, the physics scene's world stepped per frame, node synchronisation)
// against the same scene in bare chipmunk calls.
#include <benchmark/benchmark.h>

#include <chipmunk/chipmunk.h>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kFrames = 600;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kSide = 10.0f;

float boxX(int i) { return static_cast<float>(i % 40) * 12.0f - 240.0f; }
float boxY(int i) { return 20.0f + static_cast<float>(i / 40) * 12.0f; }

void EngineWorld(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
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
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
            scene->stepPhysicsAndNavigation(kDt);
        state.PauseTiming();
        scene->onExit();
        scene->release();
        state.ResumeTiming();
    }
}
BENCHMARK(EngineWorld)->Unit(benchmark::kMillisecond)->Iterations(5);

void BareChipmunk(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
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
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
            cpSpaceStep(space, kDt);
        state.PauseTiming();
        cpSpaceFree(space); // bodies and shapes are left to the process end
        state.ResumeTiming();
    }
}
BENCHMARK(BareChipmunk)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
