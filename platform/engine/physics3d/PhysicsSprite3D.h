// A 3D sprite carrying a rigid body through a Physics3DComponent.
#pragma once

#include <string>

#include "3d/Sprite3D.h"
#include "base/RefPtr.h"
#include "physics3d/Physics3DComponent.h"

namespace cc {

struct Physics3DRigidBodyDes;

class PhysicsSprite3D : public Sprite3D {
public:
    // Null when the model does not read or the body cannot be made. The
    // sprite takes the body's placement.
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
