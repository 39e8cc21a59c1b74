// The 3D physics world on a Bullet discrete dynamics world. It holds (and
// retains) its objects, constraints and nothing else; components that sync
// nodes are listed without a retain and leave the list as they go.
//
// stepSimulate(dt): components push their nodes' placement into their
// objects (when their sync flag says so), Bullet steps (fixed steps of 1/60 s,
// at most 4 per call, the rest interpolated), collision callbacks run for
// every pair in contact, then components write their objects' placement back
// to their nodes. Debug drawing: with its switch on, debugDraw(renderer)
// queues the lines Bullet draws for the world (shapes' wire frames,
// constraints, contacts) in world space; a null renderer draws nothing.
// A time step must be finite and not below 0 (std::invalid_argument); one
// longer than a second is cut to a second.
#pragma once

#include <memory>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Vec3.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;

namespace cc {

class Physics3DComponent;
class Physics3DConstraint;
class Physics3DObject;
class Renderer;
class TrianglesCommand;

struct Physics3DWorldDes {
    Vec3 gravity = Vec3(0.0f, -9.8f, 0.0f);
    bool isDebugDrawEnabled = false;
};

class Physics3DWorld : public Ref {
public:
    struct HitResult {
        Vec3 hitPosition;
        Vec3 hitNormal;
        Physics3DObject* hitObj = nullptr;
    };

    // Null for a null description.
    static Physics3DWorld* create(Physics3DWorldDes* info);

    // A working world with the default description.
    Physics3DWorld();
    ~Physics3DWorld() override;

    bool init(Physics3DWorldDes* info);

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;

    // An object is added once; null and objects without a Bullet object are
    // ignored.
    void addPhysics3DObject(Physics3DObject* physicsObj);
    void removePhysics3DObject(Physics3DObject* physicsObj);
    void removeAllPhysics3DObjects();
    const std::vector<RefPtr<Physics3DObject>>& getPhysicsObjects() const { return _objects; }

    // The Bullet constraint joins the world; with the flag, its two bodies
    // stop colliding with each other.
    void addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs = true);
    void removePhysics3DConstraint(Physics3DConstraint* constraint);
    void removeAllPhysics3DConstraints();

    void stepSimulate(float dt);

    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    void setDebugDrawEnable(bool enableDebugDraw) { _debugDrawEnabled = enableDebugDraw; }
    void debugDraw(Renderer* renderer);

    // Whether some object in the world has a collision callback.
    bool needCollisionChecking();
    // Calls the collision callbacks of the pairs in contact now.
    void collisionChecking();

    // Lets ghost objects see the pairs that overlap them (installed once).
    void setGhostPairCallback();

    // The nearest object that the segment meets; false (result untouched)
    // when none.
    bool rayCast(const Vec3& startPos, const Vec3& endPos, HitResult* result);

    // Components that sync their node over the world's steps.
    void addPhysicsComponent(Physics3DComponent* component);
    void removePhysicsComponent(Physics3DComponent* component);

    btDiscreteDynamicsWorld* getDynamicsWorld() const { return _btWorld.get(); }

private:
    RefPtr<Physics3DWorld> holdSelf();

    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _btWorld;
    std::unique_ptr<btGhostPairCallback> _ghostPairCallback;
    std::vector<RefPtr<Physics3DObject>> _objects;
    std::vector<RefPtr<Physics3DConstraint>> _constraints;
    std::vector<Physics3DComponent*> _components;
    bool _debugDrawEnabled = false;
    bool _destroying = false;
    std::unique_ptr<TrianglesCommand> _debugCommand;
};

} // namespace cc
