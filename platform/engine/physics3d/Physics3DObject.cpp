/*
 * Wraps a Bullet rigid body in a reference-counted engine object and ties it to a world, a shape
 * and a list of constraints. init builds the Bullet body once. After that each setter checks its
 * numbers, converts them with toBullet and passes them on, while getters read straight from Bullet
 * and keep no second copy. The Bullet body holds plain pointers to its shape and motion state, so
 * this object has to keep both alive for as long as the body exists. Constraint links run both
 * ways, and both sides are told when either one goes.
 */
#include "physics3d/Physics3DObject.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

#include "physics3d/Physics3DConstraint.h"
#include "physics3d/Physics3DConvert.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

namespace cc {

// ---- Physics3DObject --------------------------------------------------------

Physics3DObject::~Physics3DObject() { setPhysicsWorld(nullptr); }

// The world pointer is either retained (set here) or only noted (attachToWorld), and
// _worldRetained records which. Only a retained world is released when it is replaced.
void Physics3DObject::setPhysicsWorld(Physics3DWorld* world)
{
    Physics3DWorld* old = _physicsWorld;
    const bool oldRetained = _worldRetained;
    // The new world is retained before the old one is released. Setting the same world again with
    // a count of 1 goes to 2 and back to 1, where the reverse order would destroy it at 0.
    if (world)
        world->retain();
    // Both fields hold their new values before the release below. That release may destroy the old
    // world, and a detachFromWorld call made during it must not find stale state here.
    _physicsWorld = world;
    _worldRetained = world != nullptr;
    if (old && oldRetained)
        old->release();
}

void Physics3DObject::attachToWorld(Physics3DWorld* world)
{
    // Gives back a world retained earlier and leaves _worldRetained false, so the plain pointer
    // stored next is never released by this object.
    setPhysicsWorld(nullptr);
    _physicsWorld = world;
}

// Clears the pointer only if it still names this world and was merely noted. A world retained
// through setPhysicsWorld stays set, because dropping it here would lose the matching release.
void Physics3DObject::detachFromWorld(Physics3DWorld* world)
{
    if (_physicsWorld == world && !_worldRetained)
        _physicsWorld = nullptr;
}

// ---- Physics3DRigidBody -----------------------------------------------------

Physics3DRigidBody* Physics3DRigidBody::create(Physics3DRigidBodyDes* info)
{
    // The unique_ptr frees the new object when init returns false or throws on a bad number. On
    // success the autorelease pool takes over its reference, so a caller who wants to keep the
    // body must retain it.
    auto body = std::make_unique<Physics3DRigidBody>();
    if (!body->init(info))
        return nullptr;
    body->autorelease();
    return body.release();
}

Physics3DRigidBody::Physics3DRigidBody() { _type = PhysicsObjType::RIGID_BODY; }

Physics3DRigidBody::~Physics3DRigidBody()
{
    // The loop runs over a copy because unlistFrom may lead back to forgetConstraint, which erases
    // from _constraints and would invalidate the iteration.
    for (Physics3DConstraint* constraint : std::vector<Physics3DConstraint*>(_constraints))
        constraint->unlistFrom(this);
    // The Bullet body goes before the motion state it points to. The shape is released later
    // still, when the members are destroyed.
    _btRigidBody.reset();
    _motionState.reset();
}

// An absent inertia of a body with mass and a shape is computed from the
// shape. The Bullet body is made once: constraints may hold it.
bool Physics3DRigidBody::init(Physics3DRigidBodyDes* info)
{
    if (!info || _btRigidBody)
        return false;
    // The checks throw before anything is allocated or stored, so a refused description leaves the
    // object able to be initialised again.
    requireNonNegative(info->mass, "the mass");
    requireNonNegative(info->localInertia, "the local inertia");
    requireFinite(info->originalTransform, "the original transform");
    // One empty shape serves all bodies without a shape. It is static because each of those bodies
    // keeps a pointer to it.
    static btEmptyShape emptyShape;
    btCollisionShape* shape = info->shape && info->shape->getbtShape() ? info->shape->getbtShape() : &emptyShape;
    btVector3 inertia = toBullet(info->localInertia);
    // Only an exactly zero inertia counts as absent. A box with edges of 2 and a mass of 3 gets 3
    // / 12 * (4 + 4) = 2 on each axis. With mass 0 Bullet makes a static body, which needs no
    // inertia.
    if (info->mass > 0 && inertia.isZero() && shape != &emptyShape)
        shape->calculateLocalInertia(info->mass, inertia);
    auto motionState = std::make_unique<btDefaultMotionState>(toBullet(info->originalTransform));
    btRigidBody::btRigidBodyConstructionInfo construction(info->mass, motionState.get(), shape, inertia);
    auto body = std::make_unique<btRigidBody>(construction);
    // Gives code that holds only the Bullet body a way back to this object.
    body->setUserPointer(this);
    if (info->disableSleep)
        body->setActivationState(DISABLE_DEACTIVATION);
    // Members are set only after all the construction has succeeded. _shape retains the shape the
    // Bullet body points to.
    _btRigidBody = std::move(body);
    _motionState = std::move(motionState);
    _shape = info->shape;
    return true;
}

// Reads the simulated transform of the body itself, not the motion state, which Bullet may fill
// with an interpolated one.
Mat4 Physics3DRigidBody::getWorldTransform() const
{
    return _btRigidBody ? fromBullet(_btRigidBody->getWorldTransform()) : Mat4::IDENTITY;
}

// Every member below does nothing, or gives zero, without a Bullet body; the
// numbers given are checked first, body or not.
#define CC_BODY_OR(fallback) \
    if (!_btRigidBody)       \
        return fallback;

// The force acts at relPos, an offset from the centre of mass in world axes, so it also adds a
// torque. With factors of 1, a force of (0, 10, 0) at (2, 0, 0) adds a torque of (0, 0, 20). The
// body is woken first, since Bullet does not move a sleeping one.
void Physics3DRigidBody::applyForce(const Vec3& force, const Vec3& relPos)
{
    requireFinite(force, "the force");
    requireFinite(relPos, "the relative position");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->applyForce(toBullet(force), toBullet(relPos));
}

void Physics3DRigidBody::applyCentralForce(const Vec3& force)
{
    requireFinite(force, "the force");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->applyCentralForce(toBullet(force));
}

// An impulse changes the velocity at once instead of waiting for the next step: 6 on a body of
// mass 2 adds 3 to its speed along that axis.
void Physics3DRigidBody::applyCentralImpulse(const Vec3& impulse)
{
    requireFinite(impulse, "the impulse");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->applyCentralImpulse(toBullet(impulse));
}

void Physics3DRigidBody::applyTorque(const Vec3& torque)
{
    requireFinite(torque, "the torque");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->applyTorque(toBullet(torque));
}

void Physics3DRigidBody::applyTorqueImpulse(const Vec3& torque)
{
    requireFinite(torque, "the torque impulse");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->applyTorqueImpulse(toBullet(torque));
}

void Physics3DRigidBody::applyImpulse(const Vec3& impulse, const Vec3& relPos)
{
    requireFinite(impulse, "the impulse");
    requireFinite(relPos, "the relative position");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->applyImpulse(toBullet(impulse), toBullet(relPos));
}

// Scales the velocities down for the given time. It does not wake the body, as damping gives a
// resting one no motion.
void Physics3DRigidBody::applyDamping(float timeStep)
{
    requireNonNegative(timeStep, "the time step");
    CC_BODY_OR()
    _btRigidBody->applyDamping(timeStep);
}

void Physics3DRigidBody::setLinearVelocity(const Vec3& linVel)
{
    requireFinite(linVel, "the linear velocity");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->setLinearVelocity(toBullet(linVel));
}

Vec3 Physics3DRigidBody::getLinearVelocity() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getLinearVelocity());
}

// A multiplier per axis on the effect of forces and impulses: (1, 0, 1) keeps them from moving the
// body along y.
void Physics3DRigidBody::setLinearFactor(const Vec3& linearFactor)
{
    requireFinite(linearFactor, "the linear factor");
    CC_BODY_OR()
    _btRigidBody->setLinearFactor(toBullet(linearFactor));
}

Vec3 Physics3DRigidBody::getLinearFactor() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getLinearFactor());
}

void Physics3DRigidBody::setAngularFactor(const Vec3& angFac)
{
    requireFinite(angFac, "the angular factor");
    CC_BODY_OR()
    _btRigidBody->setAngularFactor(toBullet(angFac));
}

// Uses the one number for all three axes, so 0 stops torques from turning the body.
void Physics3DRigidBody::setAngularFactor(float angFac)
{
    requireFinite(angFac, "the angular factor");
    CC_BODY_OR()
    _btRigidBody->setAngularFactor(angFac);
}

Vec3 Physics3DRigidBody::getAngularFactor() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getAngularFactor());
}

void Physics3DRigidBody::setAngularVelocity(const Vec3& angVel)
{
    requireFinite(angVel, "the angular velocity");
    CC_BODY_OR()
    _btRigidBody->activate();
    _btRigidBody->setAngularVelocity(toBullet(angVel));
}

Vec3 Physics3DRigidBody::getAngularVelocity() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getAngularVelocity());
}

// The motion state follows, so a synchronised node sees the new place.
void Physics3DRigidBody::setCenterOfMassTransform(const Mat4& xform)
{
    requireFinite(xform, "the centre of mass transform");
    CC_BODY_OR()
    const btTransform transform = toBullet(xform);
    _btRigidBody->setCenterOfMassTransform(transform);
    // Bullet reads the motion state of a kinematic body at each step, so without this line the old
    // place would come back.
    if (_motionState)
        _motionState->setWorldTransform(transform);
    _btRigidBody->activate();
}

Mat4 Physics3DRigidBody::getCenterOfMassTransform() const
{
    CC_BODY_OR(Mat4::IDENTITY)
    return fromBullet(_btRigidBody->getCenterOfMassTransform());
}

// Only finiteness is checked because Bullet clamps both values to 0..1: 1.5 reads back as 1.
void Physics3DRigidBody::setDamping(float linDamping, float angDamping)
{
    requireFinite(linDamping, "the linear damping");
    requireFinite(angDamping, "the angular damping");
    CC_BODY_OR()
    _btRigidBody->setDamping(linDamping, angDamping);
}

float Physics3DRigidBody::getLinearDamping() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getLinearDamping();
}

float Physics3DRigidBody::getAngularDamping() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getAngularDamping();
}

void Physics3DRigidBody::setGravity(const Vec3& acceleration)
{
    requireFinite(acceleration, "the gravity");
    CC_BODY_OR()
    _btRigidBody->setGravity(toBullet(acceleration));
}

Vec3 Physics3DRigidBody::getGravity() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getGravity());
}

void Physics3DRigidBody::setInvInertiaDiagLocal(const Vec3& diagInvInertia)
{
    requireNonNegative(diagInvInertia, "the inverse inertia");
    CC_BODY_OR()
    _btRigidBody->setInvInertiaDiagLocal(toBullet(diagInvInertia));
}

Vec3 Physics3DRigidBody::getInvInertiaDiagLocal() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getInvInertiaDiagLocal());
}

// Mass 0 makes the body static with an inverse mass of 0. Otherwise getInvMass gives 1 / mass, so
// 4 reads back as 0.25.
void Physics3DRigidBody::setMassProps(float mass, const Vec3& inertia)
{
    requireNonNegative(mass, "the mass");
    requireNonNegative(inertia, "the inertia");
    CC_BODY_OR()
    _btRigidBody->setMassProps(mass, toBullet(inertia));
    // The world-space inertia is derived from the local one and the orientation, so it has to be
    // rebuilt after the change.
    _btRigidBody->updateInertiaTensor();
}

float Physics3DRigidBody::getInvMass() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getInvMass();
}

Vec3 Physics3DRigidBody::getTotalForce() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getTotalForce());
}

Vec3 Physics3DRigidBody::getTotalTorque() const
{
    CC_BODY_OR(Vec3::ZERO)
    return fromBullet(_btRigidBody->getTotalTorque());
}

void Physics3DRigidBody::setRestitution(float rest)
{
    requireNonNegative(rest, "the restitution");
    CC_BODY_OR()
    _btRigidBody->setRestitution(rest);
}

float Physics3DRigidBody::getRestitution() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getRestitution();
}

void Physics3DRigidBody::setFriction(float frict)
{
    requireNonNegative(frict, "the friction");
    CC_BODY_OR()
    _btRigidBody->setFriction(frict);
}

float Physics3DRigidBody::getFriction() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getFriction();
}

void Physics3DRigidBody::setRollingFriction(float frict)
{
    requireNonNegative(frict, "the rolling friction");
    CC_BODY_OR()
    _btRigidBody->setRollingFriction(frict);
}

float Physics3DRigidBody::getRollingFriction() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getRollingFriction();
}

void Physics3DRigidBody::setHitFraction(float hitFraction)
{
    requireFinite(hitFraction, "the hit fraction");
    CC_BODY_OR()
    _btRigidBody->setHitFraction(hitFraction);
}

float Physics3DRigidBody::getHitFraction() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getHitFraction();
}

// Continuous collision is tried when the body moves farther than this in one step, and 0 turns it
// off. At speed 60 and 60 steps a second it moves 1 per step, which passes a threshold of 0.5.
void Physics3DRigidBody::setCcdMotionThreshold(float ccdMotionThreshold)
{
    requireNonNegative(ccdMotionThreshold, "the motion threshold");
    CC_BODY_OR()
    _btRigidBody->setCcdMotionThreshold(ccdMotionThreshold);
}

float Physics3DRigidBody::getCcdMotionThreshold() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getCcdMotionThreshold();
}

void Physics3DRigidBody::setCcdSweptSphereRadius(float radius)
{
    requireNonNegative(radius, "the swept sphere radius");
    CC_BODY_OR()
    _btRigidBody->setCcdSweptSphereRadius(radius);
}

float Physics3DRigidBody::getCcdSweptSphereRadius() const
{
    CC_BODY_OR(0.0f)
    return _btRigidBody->getCcdSweptSphereRadius();
}

// A kinematic body is moved by its owner, never by the simulation.
void Physics3DRigidBody::setKinematic(bool kinematic)
{
    CC_BODY_OR()
    int flags = _btRigidBody->getCollisionFlags();
    if (kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // The owner may move the body at any time, so it must not fall asleep. Only the kinematic
        // bit changes; the other flags are kept.
        _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        // Plain setActivationState does not leave DISABLE_DEACTIVATION, so the state has to be
        // forced.
        _btRigidBody->forceActivationState(ACTIVE_TAG);
    }
    _btRigidBody->setCollisionFlags(flags);
}

bool Physics3DRigidBody::isKinematic() const
{
    CC_BODY_OR(false)
    return _btRigidBody->isKinematicObject();
}

// Waking is forced, so it reaches static and kinematic bodies too. Sleep is only requested, and a
// body that may not sleep is left as it is.
void Physics3DRigidBody::setActive(bool active)
{
    CC_BODY_OR()
    if (active)
        _btRigidBody->activate(true);
    else if (_btRigidBody->getActivationState() != DISABLE_DEACTIVATION)
        _btRigidBody->setActivationState(WANTS_DEACTIVATION);
}

#undef CC_BODY_OR

void Physics3DRigidBody::addConstraint(Physics3DConstraint* constraint)
{
    if (!constraint || std::find(_constraints.begin(), _constraints.end(), constraint) != _constraints.end())
        return;
    // The entry is stored before the constraint is told, so a call back into this method finds it
    // and stops.
    _constraints.push_back(constraint);
    constraint->listIn(this);
}

void Physics3DRigidBody::removeConstraint(Physics3DConstraint* constraint)
{
    auto found = std::find(_constraints.begin(), _constraints.end(), constraint);
    if (found == _constraints.end())
        return;
    // Erased before the constraint is told, so a nested removal finds nothing and returns.
    _constraints.erase(found);
    constraint->unlistFrom(this);
}

void Physics3DRigidBody::removeConstraint(unsigned int idx)
{
    if (idx < _constraints.size())
        removeConstraint(_constraints[idx]);
}

Physics3DConstraint* Physics3DRigidBody::getConstraint(unsigned int idx) const
{
    return idx < _constraints.size() ? _constraints[idx] : nullptr;
}

// Called by a constraint that goes: it leaves the list.
void Physics3DRigidBody::forgetConstraint(Physics3DConstraint* constraint)
{
    // Does not call the constraint back, unlike removeConstraint, so a constraint can use it
    // during its own destruction.
    _constraints.erase(std::remove(_constraints.begin(), _constraints.end(), constraint), _constraints.end());
}

} // namespace cc
