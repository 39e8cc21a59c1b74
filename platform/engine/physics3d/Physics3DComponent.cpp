/*
 * Ties a node to a physics object and carries placements between them. Entering a scene that has a
 * 3D physics world registers both the component and its object there, and exit, loss of the owner
 * or destruction takes them out again. In between, preSimulate writes the node's placement to a
 * rigid body and postSimulate writes the object's placement back, each if the sync flag asks for
 * it. A fixed offset, kept with its inverse, separates the two placements. The joined world is
 * held in _syncWorld, null while in none.
 */
#include "physics3d/Physics3DComponent.h"

#include <btBulletDynamicsCommon.h>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "physics3d/Physics3DConvert.h"
#include "physics3d/Physics3DObject.h"
#include "physics3d/Physics3DWorld.h"

namespace cc {

Physics3DComponent* Physics3DComponent::create()
{
    auto* component = new Physics3DComponent();
    component->init();
    component->autorelease();
    return component;
}

Physics3DComponent* Physics3DComponent::create(Physics3DObject* physicsObj, const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhysics)
{
    requireOffset(translateInPhysics, rotInPhysics);
    auto* component = create();
    component->setPhysics3DObject(physicsObj);
    component->setTransformInPhysics(translateInPhysics, rotInPhysics);
    return component;
}

const std::string& Physics3DComponent::getPhysics3DComponentName()
{
    static const std::string name = "Physics3DComponent";
    return name;
}

Physics3DComponent::Physics3DComponent() { _name = getPhysics3DComponentName(); }

Physics3DComponent::~Physics3DComponent() { leaveWorld(); }

// A new object takes the old one's place in the world.
void Physics3DComponent::setPhysics3DObject(Physics3DObject* physicsObj)
{
    if (physicsObj == _physics3DObj)
        return;
    // Read before leaveWorld clears it. The old object must still be set during that call, since
    // leaveWorld removes whichever object the component holds.
    Physics3DWorld* world = _syncWorld;
    leaveWorld();
    _physics3DObj = physicsObj;
    if (world)
        addToPhysicsWorld(world);
}

void Physics3DComponent::setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics)
{
    requireOffset(translateInPhysics, rotInPhysics);
    Mat4 translation;
    Mat4::createTranslation(translateInPhysics, &translation);
    Mat4 rotation;
    // A zero quaternion has no direction to normalize, so it counts as no rotation.
    if (!rotInPhysics.isZero())
        Mat4::createRotation(rotInPhysics.getNormalized(), &rotation);
    // Rotation applies first, then translation: with a quarter turn about z and a translation of
    // (0, 1, 0), the point (1, 0, 0) turns to (0, 1, 0) and lands at (0, 2, 0).
    _transformInPhysics = translation * rotation;
    _invTransformInPhysics = _transformInPhysics.getInversed();
    _offsetIsIdentity = _transformInPhysics.isIdentity();
}

void Physics3DComponent::addToPhysicsWorld(Physics3DWorld* world)
{
    if (world == _syncWorld)
        return;
    leaveWorld();
    if (!world)
        return;
    _syncWorld = world;
    world->addPhysicsComponent(this);
    if (_physics3DObj) {
        // Done whatever the sync flag says, and before the object is added, so a rigid body enters
        // the world at its node's place.
        if (_owner)
            syncNodeToPhysics();
        world->addPhysics3DObject(_physics3DObj);
    }
}

void Physics3DComponent::leaveWorld()
{
    Physics3DWorld* world = _syncWorld;
    if (!world)
        return;
    // Cleared before the world is called, so a nested leaveWorld returns at once.
    _syncWorld = nullptr;
    world->removePhysicsComponent(this);
    if (_physics3DObj)
        world->removePhysics3DObject(_physics3DObj);
}

// Drops the pointer without calling back into the world; a world other than the joined one changes
// nothing.
void Physics3DComponent::forgetWorld(Physics3DWorld* world)
{
    if (_syncWorld == world)
        _syncWorld = nullptr;
}

// A node placed at a non-finite point leaves its body where it was.
void Physics3DComponent::syncNodeToPhysics()
{
    if (!_owner || !_physics3DObj || _physics3DObj->getObjType() != Physics3DObject::PhysicsObjType::RIGID_BODY)
        return;
    const Mat4 placement = _owner->getNodeToWorldTransform() * _transformInPhysics;
    if (isFinite(placement))
        static_cast<Physics3DRigidBody*>(_physics3DObj.get())->setCenterOfMassTransform(placement);
}

// Without an offset, under a parent placed at the world's origin, the
// body's placement is the node's as it stands.
void Physics3DComponent::syncPhysicsToNode()
{
    if (!_owner || !_physics3DObj)
        return;
    Node* parent = _owner->getParent();
    const Mat4 parentToWorld = parent ? parent->getNodeToWorldTransform() : Mat4::IDENTITY;
    if (_offsetIsIdentity && parentToWorld.isIdentity() &&
        _physics3DObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        if (btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj.get())->getRigidBody()) {
            // A sleeping body has not moved: a node that still holds what
            // was written last needs nothing.
            if (_synced && !body->isActive() && _owner->getPosition3D() == _syncedPosition &&
                _owner->getRotationQuat() == _syncedRotation)
                return;
            const btTransform& placement = body->getWorldTransform();
            _syncedPosition = fromBullet(placement.getOrigin());
            _syncedRotation = fromBullet(placement.getRotation());
            _synced = true;
            _owner->setPosition3D(_syncedPosition);
            _owner->setRotationQuat(_syncedRotation);
            return;
        }
    }
    // Undoes the offset, then the parent: with plain shifts along x, a body at 15, an offset of 2
    // and a parent at 10 give 13, then a local 3.
    Mat4 placement = _physics3DObj->getWorldTransform() * _invTransformInPhysics;
    if (parent)
        placement = parentToWorld.getInversed() * placement;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    placement.decompose(&scale, &rotation, &translation);
    // The remembered placement no longer matches what is written here, so the sleeping-body
    // shortcut must wait for a new direct copy. The decomposed scale is dropped and the node keeps
    // its own.
    _synced = false;
    _owner->setPosition3D(translation);
    _owner->setRotationQuat(rotation);
}

void Physics3DComponent::preSimulate()
{
    // Tested as a bit, so one flag value can ask for both directions.
    if (static_cast<int>(_syncFlag) & static_cast<int>(PhysicsSyncFlag::NODE_TO_PHYSICS))
        syncNodeToPhysics();
}

void Physics3DComponent::postSimulate()
{
    if (static_cast<int>(_syncFlag) & static_cast<int>(PhysicsSyncFlag::PHYSICS_TO_NODE))
        syncPhysicsToNode();
}

void Physics3DComponent::onEnter()
{
    Component::onEnter();
    Scene* scene = _owner ? _owner->getScene() : nullptr;
    if (scene && scene->getPhysics3DWorld())
        addToPhysicsWorld(scene->getPhysics3DWorld());
}

void Physics3DComponent::onExit()
{
    leaveWorld();
    Component::onExit();
}

void Physics3DComponent::setOwner(Node* owner)
{
    if (!acceptsOwner(owner))
        return;
    // Only losing the owner leaves the world; a switch straight to another node keeps the
    // membership.
    if (!owner)
        leaveWorld();
    Component::setOwner(owner);
}

} // namespace cc
