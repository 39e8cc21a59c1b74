// The component that ties a node to a 3D physics object. While its owner is
// in a scene that has a 3D physics world, the object is in that world and
// the world's steps sync the two as the flag says (by default the object
// moves the node). When the object joins a world through the component it
// takes the node's placement first. The offset (translation, rotation) is
// the object's placement in the node's space.
#pragma once

#include <string>

#include "base/Component.h"
#include "base/RefPtr.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace cc {

class Physics3DObject;
class Physics3DWorld;

class Physics3DComponent : public Component {
public:
    enum class PhysicsSyncFlag { NONE = 0, NODE_TO_PHYSICS = 1, PHYSICS_TO_NODE = 2, NODE_AND_NODE = 3 };

    static Physics3DComponent* create();
    // A zero rotation reads as the identity.
    static Physics3DComponent* create(Physics3DObject* physicsObj, const Vec3& translateInPhysics = Vec3::ZERO,
                                      const Quaternion& rotInPhysics = Quaternion());
    // The name every such component carries from its construction.
    static const std::string& getPhysics3DComponentName();

    Physics3DComponent();
    ~Physics3DComponent() override;

    void setPhysics3DObject(Physics3DObject* physicsObj);
    Physics3DObject* getPhysics3DObject() const { return _physics3DObj; }
    void setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics);
    void setSyncFlag(PhysicsSyncFlag syncFlag) { _syncFlag = syncFlag; }
    PhysicsSyncFlag getSyncFlag() const { return _syncFlag; }

    // Puts the object into the world (and leaves the world it synced with
    // before); a null world only leaves.
    void addToPhysicsWorld(Physics3DWorld* world);
    void syncNodeToPhysics();
    void syncPhysicsToNode();

    void onEnter() override;
    void onExit() override;
    void setOwner(Node* owner) override;

    // Used by the world around its steps.
    Physics3DWorld* getSyncWorld() const { return _syncWorld; }
    void preSimulate();
    void postSimulate();
    void forgetWorld(Physics3DWorld* world);

private:
    void leaveWorld();

    RefPtr<Physics3DObject> _physics3DObj;
    Physics3DWorld* _syncWorld = nullptr;
    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
    bool _offsetIsIdentity = true;
    // What the last sync wrote to the node.
    bool _synced = false;
    Vec3 _syncedPosition;
    Quaternion _syncedRotation;
    PhysicsSyncFlag _syncFlag = PhysicsSyncFlag::PHYSICS_TO_NODE;
};

} // namespace cc
