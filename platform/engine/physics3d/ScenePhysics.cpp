// The scene's physics members. The scene graph knows neither physics world,
// so a scene gets its worlds here, where both are known: the 2D world steps
// and shows its debug view through the default camera, the 3D world through
// the scene's 3D debug camera (the default camera while none is set) when
// its debug drawing is on.
#include <memory>

#include "2d/Scene.h"
#include "physics/PhysicsWorld.h"
#include "physics3d/Physics3DWorld.h"

namespace cc {

namespace {

class PhysicsWorldSlot : public Scene::World {
public:
    explicit PhysicsWorldSlot(PhysicsWorld* world) : _world(world) {}

    void step(float deltaTime) override { _world->update(deltaTime); }

    void drawDebug(const Scene& scene, const Camera* camera, Renderer* renderer) override
    {
        if (camera == scene.getDefaultCamera())
            _world->debugDraw(renderer);
    }

private:
    std::unique_ptr<PhysicsWorld> _world;
};

class Physics3DWorldSlot : public Scene::World {
public:
    explicit Physics3DWorldSlot(Physics3DWorld* world) : _world(world) {}

    void step(float deltaTime) override { _world->stepSimulate(deltaTime); }

    void drawDebug(const Scene& scene, const Camera* camera, Renderer* renderer) override
    {
        const Camera* debugCamera = scene.getPhysics3DDebugCamera();
        if (camera == (debugCamera ? debugCamera : scene.getDefaultCamera()) && _world->isDebugDrawEnabled())
            _world->debugDraw(renderer);
    }

private:
    RefPtr<Physics3DWorld> _world;
};

} // namespace

Scene* Scene::createWithPhysics()
{
    auto* scene = new Scene();
    scene->initWithPhysics();
    scene->autorelease();
    return scene;
}

// The worlds belong to the scene and go with it.
bool Scene::initWithPhysics()
{
    if (!_physicsWorld) {
        _physicsWorld = new PhysicsWorld(*this);
        setWorld(PHYSICS_WORLD, std::make_unique<PhysicsWorldSlot>(_physicsWorld));
    }
    if (!_physics3DWorld) {
        Physics3DWorldDes description;
        _physics3DWorld = Physics3DWorld::create(&description);
        if (_physics3DWorld)
            setWorld(PHYSICS_3D_WORLD, std::make_unique<Physics3DWorldSlot>(_physics3DWorld));
    }
    return init();
}

} // namespace cc
