/*
 * Builds a 3D sprite tied to a rigid body by a component, and passes sync calls on to that
 * component. A sprite made by the plain constructor has none: its physics object is null and the
 * sync calls do nothing.
 */
#include "physics3d/PhysicsSprite3D.h"

#include "physics3d/Physics3DConvert.h"
#include "physics3d/Physics3DObject.h"

namespace cc {

PhysicsSprite3D* PhysicsSprite3D::create(const std::string& modelPath, Physics3DRigidBodyDes* rigidDes,
                                         const Vec3& translateInPhysics, const Quaternion& rotInPhysics)
{
    // Comes first, so a refused offset leaves nothing to free.
    requireOffset(translateInPhysics, rotInPhysics);
    Physics3DRigidBody* body = Physics3DRigidBody::create(rigidDes);
    if (!body)
        return nullptr;
    auto* sprite = new PhysicsSprite3D();
    // The sprite is not autoreleased yet, so a failed load deletes it directly.
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    sprite->_physicsComponent = Physics3DComponent::create(body, translateInPhysics, rotInPhysics);
    sprite->addComponent(sprite->_physicsComponent);
    sprite->syncPhysicsToNode();
    return sprite;
}

Physics3DObject* PhysicsSprite3D::getPhysicsObj() const
{
    return _physicsComponent ? _physicsComponent->getPhysics3DObject() : nullptr;
}

void PhysicsSprite3D::setSyncFlag(Physics3DComponent::PhysicsSyncFlag syncFlag)
{
    if (_physicsComponent)
        _physicsComponent->setSyncFlag(syncFlag);
}

void PhysicsSprite3D::syncNodeToPhysics()
{
    if (_physicsComponent)
        _physicsComponent->syncNodeToPhysics();
}

void PhysicsSprite3D::syncPhysicsToNode()
{
    if (_physicsComponent)
        _physicsComponent->syncPhysicsToNode();
}

} // namespace cc
