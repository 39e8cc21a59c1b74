/*
 * Draws the node tree once per camera and owns the worlds stepped and debug-drawn with it. Cameras
 * register through addCamera and removeCamera as plain pointers; getCameras creates the default
 * camera when needed and sorts the list only if it was marked dirty. render walks a copy of that
 * list and, for each camera still registered, loads its projection, visits the tree and has the
 * renderer draw the result before going on to the next. The worlds sit in fixed slots that may be
 * empty, so the loops over them test for null.
 */
#include "2d/Scene.h"

#include <algorithm>
#include <array>
#include <utility>

#include "2d/Camera.h"
#include "2d/Director.h"
#include "2d/GLView.h"
#include "renderer/Renderer.h"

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

Scene::~Scene()
{
    // Walks a copy, so that a removeCamera call arising from setScene cannot invalidate the loop.
    // Clearing the link keeps a camera that outlives the scene from pointing at it.
    for (Camera* camera : std::vector<Camera*>(_cameras))
        camera->setScene(nullptr);
    // The 2D physics world first: it detaches the bodies of the nodes.
    setWorld(PHYSICS_WORLD, nullptr);
    setWorld(NAVIGATION_MESH, nullptr);
    setWorld(PHYSICS_3D_WORLD, nullptr);
}

bool Scene::init() { return initWithSize(Director::getInstance()->getWinSize()); }

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(_tag) + ">"; }

Camera* Scene::getDefaultCamera() const
{
    // Made on first request, even from a const scene. The release gives up the reference from new
    // once the member has the camera.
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

void Scene::addCamera(Camera* camera)
{
    if (camera && std::find(_cameras.begin(), _cameras.end(), camera) == _cameras.end()) {
        _cameras.push_back(camera);
        _cameraOrderDirty = true;
    }
}

void Scene::removeCamera(Camera* camera)
{
    // Erasing keeps the others in order, so no new sort is needed; an unknown or null camera is
    // ignored.
    auto found = std::find(_cameras.begin(), _cameras.end(), camera);
    if (found != _cameras.end())
        _cameras.erase(found);
}

const std::vector<Camera*>& Scene::getCameras()
{
    // Comes before the sort so that the default camera exists for the tie rule.
    getDefaultCamera();
    if (_cameraOrderDirty) {
        Camera* defaultCamera = _defaultCamera;
        // Lower render orders come first, the default camera leads its equals, and the stable sort
        // leaves other ties as they were. With A at 0, B at -1 and the default at 0, the result is
        // B, default, A.
        std::stable_sort(_cameras.begin(), _cameras.end(), [defaultCamera](const Camera* a, const Camera* b) {
            if (a->getRenderOrder() != b->getRenderOrder())
                return a->getRenderOrder() < b->getRenderOrder();
            return a == defaultCamera && b != defaultCamera;
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int multiViewCount)
{
    // Only the first eye is used; without one the tree is visited under the identity transform.
    render(renderer, eyeTransforms && multiViewCount > 0 ? eyeTransforms[0] : Mat4::IDENTITY,
           eyeProjections && multiViewCount > 0 ? &eyeProjections[0] : nullptr);
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* /*eyeProjection*/)
{
    if (!renderer)
        return;
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    const bool glReady = view && view->isOpenGLReady();
    retain(); // a draw may replace the scene
    // Cameras that a pass adds or removes take part from the next frame:
    // the passes walk a copy, on the stack for the usual few cameras.
    const std::vector<Camera*>& current = getCameras();
    std::array<Camera*, 8> few{};
    std::vector<Camera*> many;
    Camera* const* first = few.data();
    if (current.size() <= few.size()) {
        std::copy(current.begin(), current.end(), few.begin());
    } else {
        many = current;
        first = many.data();
    }
    const size_t count = current.size();
    for (size_t i = 0; i < count; ++i) {
        Camera* camera = first[i];
        // An earlier pass may have removed this camera and even destroyed it, so the copied
        // pointer is only compared until it is found in the live list. After that, retain holds it
        // for the pass.
        if (std::find(_cameras.begin(), _cameras.end(), camera) == _cameras.end())
            continue;
        camera->retain();
        director->pushProjectionMatrix(0);
        director->loadProjectionMatrix(camera->getViewProjectionMatrix(), 0);
        camera->apply();
        if (glReady)
            camera->clearBackground();
        visit(renderer, eyeTransform, 0);
        for (const auto& world : _worlds)
            if (world)
                world->drawDebug(*this, camera, renderer);
        // Runs inside the loop so that one camera's commands are dealt with before the next visit
        // queues its own.
        if (glReady)
            renderer->render(camera->getViewProjectionMatrix());
        else
            renderer->clean();
        camera->restore();
        director->popProjectionMatrix(0);
        camera->release();
    }
    release();
}

void Scene::stepPhysicsAndNavigation(float deltaTime)
{
    for (const auto& world : _worlds)
        if (world)
            world->step(deltaTime);
}

void Scene::setWorld(WorldSlot slot, std::unique_ptr<World> world)
{
    // Emptying the slot first destroys the old world while the slot already reads null, and before
    // the new world takes its place.
    _worlds[slot].reset();
    _worlds[slot] = std::move(world);
}

void Scene::setPhysics3DDebugCamera(Camera* camera) { _physics3DDebugCamera = camera; }

void Scene::setNavMeshDebugCamera(Camera* camera) { _navMeshDebugCamera = camera; }

} // namespace cc
