#include "2d/Scene.h"

#include "base/Director.h"
#include "physics/PhysicsWorld.h"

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

Scene::Scene()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Scene::init() { return initWithSize(Director::getInstance()->getWinSize()); }

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

Scene::~Scene() = default;

Scene* Scene::createWithPhysics()
{
    auto* scene = new Scene();
    scene->initWithPhysics();
    scene->autorelease();
    return scene;
}

bool Scene::initWithPhysics()
{
    if (!_physicsWorld)
        _physicsWorld = std::make_unique<PhysicsWorld>(*this);
    return init();
}

void Scene::stepPhysics(float delta)
{
    if (_physicsWorld)
        _physicsWorld->update(delta);
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(_tag) + ">"; }

} // namespace cc
