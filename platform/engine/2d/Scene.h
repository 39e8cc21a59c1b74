// The root of a tree that the director runs: a node the size of the window,
// anchored at its centre and ignoring the anchor for its position. It holds
// a default camera (not among its children) and, when made with physics, a
// physics world. The physics worlds and the navigation mesh belong to layers
// above the scene graph: they make the scene's worlds (initWithPhysics is
// defined with the 3D physics, setNavMesh with the navigation mesh) and the
// scene steps, draws and deletes them through World.
#pragma once

#include <memory>
#include <vector>

#include "2d/Node.h"
#include "base/RefPtr.h"

namespace cc {

class Camera;
class EventCustom;
class NavMesh;
class PhysicsWorld;
class Physics3DWorld;

class Scene : public Node {
public:
    // A world that lives and steps with the scene.
    class World {
    public:
        virtual ~World() = default;
        virtual void step(float deltaTime) = 0;
        // After each camera's pass; draws the debug view when the camera is
        // the one the world shows it through.
        virtual void drawDebug(const Scene& scene, const Camera* camera, Renderer* renderer) = 0;
    };

    static Scene* create();
    static Scene* createWithSize(const Size& size);
    static Scene* createWithPhysics();

    Scene();
    ~Scene() override;
    bool init() override;
    bool initWithSize(const Size& size);
    bool initWithPhysics();
    std::string getDescription() const override;
    // The scene this one takes over from when it is a transition: the
    // director leaves that scene's exit to the transition. Null for a scene.
    virtual Scene* getOutScene() const { return nullptr; }

    Camera* getDefaultCamera() const;
    // The cameras in the scene (the default one among them), in the order
    // they render: by depth, then by their order among siblings, the default
    // camera first of equals.
    const std::vector<Camera*>& getCameras();
    void addCamera(Camera* camera);
    void removeCamera(Camera* camera);
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    bool isCameraOrderDirty() const { return _cameraOrderDirty; }
    void onProjectionChanged(EventCustom* event);

    // Both draw the scene's tree through the renderer once per camera, in
    // their order: each camera applies its projection, view and background
    // brush, and its pass draws the nodes whose camera mask holds its flag.
    // The queued commands run after each pass when the director's view has a
    // GL context and are dropped otherwise. A null renderer draws nothing.
    void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections, unsigned int multiViewCount);
    void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);

    // The scene's physics world; null for a scene made without one.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    // The scene's 3D physics world (made with the physics world); null
    // without one. The debug camera is kept; nothing is drawn.
    Physics3DWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    void setPhysics3DDebugCamera(Camera* camera);
    Camera* getPhysics3DDebugCamera() const { return _physics3DDebugCamera; }
    // Steps the physics worlds and the navigation mesh, when there are.
    void stepPhysicsAndNavigation(float deltaTime);

    // The navigation mesh the scene steps each frame (retained); null for none.
    void setNavMesh(NavMesh* navMesh);
    NavMesh* getNavMesh() const { return _navMesh; }
    void setNavMeshDebugCamera(Camera* camera);
    Camera* getNavMeshDebugCamera() const { return _navMeshDebugCamera; }

protected:
    // The scene's worlds in the order they step and draw.
    enum WorldSlot { PHYSICS_WORLD, PHYSICS_3D_WORLD, NAVIGATION_MESH, WORLD_SLOTS };
    // Deletes the slot's world, then holds the new one (null empties it).
    void setWorld(WorldSlot slot, std::unique_ptr<World> world);

    RefPtr<Camera> _defaultCamera;
    // The worlds as their getters give them; each is held by its slot.
    PhysicsWorld* _physicsWorld = nullptr;
    Physics3DWorld* _physics3DWorld = nullptr;
    NavMesh* _navMesh = nullptr;
    std::unique_ptr<World> _worlds[WORLD_SLOTS];
    RefPtr<Camera> _physics3DDebugCamera;
    RefPtr<Camera> _navMeshDebugCamera;
    bool _cameraOrderDirty = true;
    std::vector<Camera*> _cameras;  // not retained: each camera leaves as it goes
};

} // namespace cc
