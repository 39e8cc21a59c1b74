#include "2d/Scene.h"

#include "2d/Camera.h"
#include "base/Director.h"
#include "navmesh/NavMesh.h"
#include "physics/PhysicsWorld.h"
#include "physics3d/Physics3DWorld.h"

namespace cc {

Scene* Scene::create()
{
    auto* scene = new Scene();
    scene->init();
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithSize(const Size& size)
{
    auto* scene = new Scene();
    scene->initWithSize(size);
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithPhysics()
{
    auto* scene = new Scene();
    scene->initWithPhysics();
    scene->autorelease();
    return scene;
}

Scene::Scene()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene() { delete _physicsWorld; }

bool Scene::init() { return initWithSize(Director::getInstance()->getWinSize()); }

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

// The world belongs to the scene and goes with it.
bool Scene::initWithPhysics()
{
    if (!_physicsWorld)
        _physicsWorld = new PhysicsWorld(*this);
    if (!_physics3DWorld) {
        Physics3DWorldDes description;
        _physics3DWorld = Physics3DWorld::create(&description);
    }
    return init();
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(_tag) + ">"; }

Camera* Scene::getDefaultCamera() const
{
    if (!_defaultCamera) {
        auto* camera = new Camera();
        camera->initDefault();
        camera->setScene(const_cast<Scene*>(this));
        const_cast<Scene*>(this)->_defaultCamera = camera;
        camera->release();
    }
    return _defaultCamera;
}

void Scene::onProjectionChanged(EventCustom* /*event*/) { _cameraOrderDirty = true; }

void Scene::render(Renderer* renderer, const Mat4* /*eyeTransforms*/, const Mat4* /*eyeProjections*/,
                   unsigned int /*multiViewCount*/)
{
    if (!renderer)
        return;
    visit(renderer, Mat4::IDENTITY, 0);
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* /*eyeProjection*/)
{
    if (!renderer)
        return;
    visit(renderer, eyeTransform, 0);
}

void Scene::stepPhysicsAndNavigation(float deltaTime)
{
    if (_physicsWorld)
        _physicsWorld->update(deltaTime);
    if (_physics3DWorld)
        _physics3DWorld->stepSimulate(deltaTime);
    if (_navMesh)
        _navMesh->update(deltaTime);
}

void Scene::setPhysics3DDebugCamera(Camera* camera) { _physics3DDebugCamera = camera; }

void Scene::setNavMesh(NavMesh* navMesh) { _navMesh = navMesh; }

void Scene::setNavMeshDebugCamera(Camera* camera) { _navMeshDebugCamera = camera; }

} // namespace cc
