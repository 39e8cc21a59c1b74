// A node carrying a rigid body through a Physics3DComponent. The 3D sprite
// class is not built yet, so this derives from Node and the model file is
// only required to exist (nothing is drawn).
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/RefPtr.h"
#include "physics3d/Physics3DComponent.h"

namespace cc {

struct Physics3DRigidBodyDes;

class PhysicsSprite3D : public Node {
public:
    // Null when the model file is not found or the body cannot be made. The
    // node takes the body's placement.
    static PhysicsSprite3D* create(const std::string& modelPath, Physics3DRigidBodyDes* rigidDes,
                                   const Vec3& translateInPhysics = Vec3::ZERO,
                                   const Quaternion& rotInPhysics = Quaternion());

    PhysicsSprite3D() = default;

    Physics3DObject* getPhysicsObj() const;
    void setSyncFlag(Physics3DComponent::PhysicsSyncFlag syncFlag);
    void syncNodeToPhysics();
    void syncPhysicsToNode();

private:
    RefPtr<Physics3DComponent> _physicsComponent;
};

} // namespace cc
