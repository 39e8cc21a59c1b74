// Bodies on chipmunk bodies. Real: integration, forces, impulses, damping,
// limits and the gravity switch run in chipmunk's velocity update; mass and
// moment follow the shapes unless set. Simplified: a body outside a world
// keeps its chipmunk body but does not move.
#include "physics/PhysicsBody.h"

#include <algorithm>
#include <cmath>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"

namespace cc {

namespace {

// Installed by chooseVelocityUpdate and called by chipmunk for the body on each step. The order
// matters: chipmunk integrates first, then the engine's damping scales the result, and the limits
// come last, so the velocity left for the step respects them.
void velocityUpdate(cpBody* cpbody, cpVect gravity, cpFloat damping, cpFloat dt)
{
    auto* body = static_cast<PhysicsBody*>(cpBodyGetUserData(cpbody));
    if (!body->isGravityEnabled())
        gravity = cpvzero;
    cpBodyUpdateVelocity(cpbody, gravity, damping, dt);
    cpVect v = cpBodyGetVelocity(cpbody);
    // The factor stops at zero so that strong damping halts the body instead of reversing it: with
    // dt 0.02, damping 3 gives 0.94, while damping 100 would give -1 and is held at 0.
    if (body->getLinearDamping() > 0)
        v = cpvmult(v, std::max(0.0, 1.0 - dt * body->getLinearDamping()));
    const cpFloat limit = body->getVelocityLimit();
    if (cpvlength(v) > limit)
        v = cpvclamp(v, limit);
    cpBodySetVelocity(cpbody, v);
    cpFloat w = cpBodyGetAngularVelocity(cpbody);
    if (body->getAngularDamping() > 0)
        w *= std::max(0.0, 1.0 - dt * body->getAngularDamping());
    const cpFloat wLimit = body->getAngularVelocityLimit();
    // Spin is signed, so it is clamped on both sides: with a limit of 3, a spin of -5 becomes -3.
    w = std::max(-wLimit, std::min(wLimit, w));
    cpBodySetAngularVelocity(cpbody, w);
}

// Shared end of the createXxx functions: a null shape gives a null body. The shape is added before
// setDynamic, so its mass and moment are already recorded when the body's type is settled.
PhysicsBody* withShape(PhysicsShape* shape, bool dynamic)
{
    if (!shape)
        return nullptr;
    auto* body = PhysicsBody::create();
    body->addShape(shape);
    body->setDynamic(dynamic);
    return body;
}

} // namespace

PhysicsBody::PhysicsBody()
{
    _cpBody = cpBodyNew(_mass, _moment);
    // velocityUpdate gets from chipmunk only the cpBody and casts this pointer back, so it must
    // stay a PhysicsBody.
    cpBodySetUserData(_cpBody, this);
}

// Puts chipmunk's own update back when no setting needs the engine's. Each setter of a value
// tested here has to call this, or its change may never take effect: with everything else at its
// default, setLinearDamping(0.5) installs velocityUpdate and setLinearDamping(0) removes it again.
void PhysicsBody::chooseVelocityUpdate()
{
    const bool plain = _gravityEnabled && _linearDamping <= 0 && _angularDamping <= 0 &&
                       _velocityLimit >= PHYSICS_NO_LIMIT && _angularVelocityLimit >= PHYSICS_NO_LIMIT;
    cpBodySetVelocityUpdateFunc(_cpBody, plain ? cpBodyUpdateVelocity : velocityUpdate);
}

// The current velocity is not clamped here; the limit acts from the next velocity update on.
void PhysicsBody::setVelocityLimit(float limit)
{
    requireNumber(limit, "the velocity limit");
    _velocityLimit = limit;
    chooseVelocityUpdate();
}

void PhysicsBody::setAngularVelocityLimit(float limit)
{
    requireNumber(limit, "the angular velocity limit");
    _angularVelocityLimit = limit;
    chooseVelocityUpdate();
}

// The damping is a rate per second, multiplied by dt in velocityUpdate; zero or less means none.
void PhysicsBody::setLinearDamping(float damping)
{
    requireFinite(damping, "the linear damping");
    _linearDamping = damping;
    chooseVelocityUpdate();
}

void PhysicsBody::setAngularDamping(float damping)
{
    requireFinite(damping, "the angular damping");
    _angularDamping = damping;
    chooseVelocityUpdate();
}

// Only the world's gravity is switched off: forces and impulses still move the body.
void PhysicsBody::setGravityEnable(bool enable)
{
    _gravityEnabled = enable;
    chooseVelocityUpdate();
}

PhysicsBody::~PhysicsBody()
{
    // A joint cannot outlive one of its bodies.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_joints)) {
        // The loop walks a copy of _joints because removeJointRecord erases from the list itself
        // while joints go away. A joint in a world has to leave through that world; one outside is
        // deleted directly.
        if (PhysicsWorld* world = joint->getWorld())
            world->removeJoint(joint, true);
        else
            delete joint;
    }
    // Shapes may be held elsewhere and outlive the body, so they are detached before the chipmunk
    // body they refer to is freed.
    for (PhysicsShape* shape : _shapes)
        shape->attachTo(nullptr);
    cpBodyFree(_cpBody);
}

PhysicsBody* PhysicsBody::create()
{
    auto* body = new PhysicsBody();
    body->autorelease();
    return body;
}

// setMass ignores zero or less, so create(0) keeps the default mass. A mass given here counts as
// set: create(10) followed by a shape of mass 2 gives 12.
PhysicsBody* PhysicsBody::create(float mass)
{
    auto* body = create();
    body->setMass(mass);
    return body;
}

PhysicsBody* PhysicsBody::create(float mass, float moment)
{
    auto* body = create(mass);
    body->setMoment(moment);
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return withShape(PhysicsShapeCircle::create(radius, material, offset), true);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    return withShape(PhysicsShapeBox::create(size, material, offset), true);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset)
{
    return withShape(PhysicsShapePolygon::create(points, count, material, offset), true);
}

// Edge bodies are made static, so forces, impulses and set velocities do nothing to them, and
// syncToNode never moves their node.
PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border)
{
    return withShape(PhysicsShapeEdgeSegment::create(a, b, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset)
{
    return withShape(PhysicsShapeEdgeBox::create(size, material, border, offset), false);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border)
{
    return withShape(PhysicsShapeEdgePolygon::create(points, count, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border)
{
    return withShape(PhysicsShapeEdgeChain::create(points, count, material, border), false);
}

// Shapes --------------------------------------------------------------------

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment)
{
    // A shape that already has a body is not taken over. It is still returned, so a non-null
    // result does not prove that the shape was added.
    if (!shape || shape->getBody() || _shapes.contains(shape))
        return shape;
    _shapes.pushBack(shape);
    shape->attachTo(this);
    if (addMassAndMoment) {
        // A shape without mass must not reach addMass: even addMass(0) would discard the default
        // mass and leave _mass at 0.
        if (shape->getMass() > 0)
            addMass(shape->getMass());
        if (shape->getMoment() > 0)
            addMoment(shape->getMoment());
    }
    // In a world, the new chipmunk shapes must join the space at once. chipmunk refuses this while
    // the space is stepping, so it must not be called from a collision callback.
    if (_world) {
        for (cpShape* cp : shape->cpShapes())
            cpSpaceAddShape(_world->getSpace(), cp);
    }
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment)
{
    if (!shape || !_shapes.contains(shape))
        return;
    // Mirrors addShape, with addMass and addMoment stopping at zero. If the only shape had mass 3,
    // _mass falls to 0 and applyMassAndMoment hands chipmunk 1 instead.
    if (reduceMassAndMoment) {
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    // The chipmunk shapes leave the space while still attached, then the shape is detached.
    // Erasing comes last because the list may hold the last reference to the shape.
    for (cpShape* cp : shape->cpShapes())
        if (cpSpace* space = cpShapeGetSpace(cp))
            cpSpaceRemoveShape(space, cp);
    shape->attachTo(nullptr);
    _shapes.eraseObject(shape);
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) { removeShape(getShape(tag), reduceMassAndMoment); }

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment)
{
    // Ends because removeShape erases the shape it is given, and back() is always in the list.
    while (!_shapes.empty())
        removeShape(_shapes.back(), reduceMassAndMoment);
}

PhysicsShape* PhysicsBody::getShape(int tag) const
{
    // When several shapes share a tag, the one added first wins.
    for (PhysicsShape* shape : _shapes)
        if (shape->getTag() == tag)
            return shape;
    return nullptr;
}

// Mass and moment -----------------------------------------------------------

void PhysicsBody::applyMassAndMoment()
{
    // chipmunk refuses a mass on a static body. The values stay in _mass and _moment until
    // setDynamic(true) applies them.
    if (cpBodyGetType(_cpBody) != CP_BODY_TYPE_DYNAMIC)
        return;
    const float mass = _mass > 0 && _mass < PHYSICS_INFINITY ? _mass : 1.0f;
    // chipmunk takes finite masses only: the engine's infinity is the largest float.
    cpBodySetMass(_cpBody, _mass >= PHYSICS_INFINITY ? PHYSICS_INFINITY : mass);
    // An infinite moment means torque cannot turn the body. A moment of zero, as when the last
    // shape's moment was taken off, is treated the same way, since chipmunk could not divide by
    // it.
    const bool infinite = !_rotationEnabled || _moment >= PHYSICS_INFINITY || _moment <= 0;
    cpBodySetMoment(_cpBody, infinite ? INFINITY : _moment);
}

void PhysicsBody::setMass(float mass)
{
    requireFinite(mass, "the mass");
    if (mass <= 0)
        return;
    _mass = mass;
    // With the default flag cleared, later shapes add to this mass instead of replacing it.
    _massDefault = false;
    applyMassAndMoment();
}

void PhysicsBody::addMass(float mass)
{
    requireFinite(mass, "the mass");
    // The default mass only stands in until the first real one: adding 2 and then 3 gives 5, with
    // no trace of the default.
    if (_massDefault) {
        _mass = 0;
        _massDefault = false;
    }
    _mass = std::max(0.0f, _mass + mass);
    applyMassAndMoment();
}

void PhysicsBody::setMoment(float moment)
{
    requireFinite(moment, "the moment");
    if (moment <= 0)
        return;
    _moment = moment;
    _momentDefault = false;
    applyMassAndMoment();
}

void PhysicsBody::addMoment(float moment)
{
    requireFinite(moment, "the moment");
    if (_momentDefault) {
        _moment = 0;
        _momentDefault = false;
    }
    _moment = std::max(0.0f, _moment + moment);
    applyMassAndMoment();
}

void PhysicsBody::setRotationEnable(bool enable)
{
    // _moment is left alone, so enabling rotation again restores the former moment.
    _rotationEnabled = enable;
    applyMassAndMoment();
}

void PhysicsBody::setDynamic(bool dynamic)
{
    if (_dynamic == dynamic)
        return;
    _dynamic = dynamic;
    cpBodySetType(_cpBody, dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
    // Needed after the type change: chipmunk drops a body's mass and moment when it becomes
    // dynamic, and rebuilds them only from masses set on its own shapes.
    applyMassAndMoment();
}

bool PhysicsBody::isResting() const { return cpBodyIsSleeping(_cpBody); }

void PhysicsBody::setResting(bool rest) const
{
    cpSpace* space = cpBodyGetSpace(_cpBody);
    // chipmunk's sleep call aborts for a body without a space, a body that is not dynamic, or a
    // stepping space. Such requests are dropped, not postponed.
    if (!space || !_dynamic || cpSpaceIsLocked(space))
        return;
    if (!rest)
        cpBodyActivate(_cpBody);
    else if (!cpBodyIsSleeping(_cpBody) && cpSpaceGetSleepTimeThreshold(space) < INFINITY)
        cpBodySleep(_cpBody);
}

// Motion --------------------------------------------------------------------

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset)
{
    // Force and offset are both in the body's own axes: on a body turned a quarter
    // counterclockwise, force (10, 0) pushes along world (0, 10). Forces add up until the next
    // velocity update consumes them.
    requireFinite(force, "the force");
    requireFinite(offset, "the offset");
    if (_dynamic)
        cpBodyApplyForceAtLocalPoint(_cpBody, cpVec(force), cpVec(offset));
}

void PhysicsBody::resetForces()
{
    cpBodySetForce(_cpBody, cpvzero);
    cpBodySetTorque(_cpBody, 0);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset)
{
    requireFinite(impulse, "the impulse");
    requireFinite(offset, "the offset");
    // Unlike a force, an impulse changes the velocity at once: 10 through the centre of a body of
    // mass 2 adds a speed of 5.
    if (_dynamic)
        cpBodyApplyImpulseAtLocalPoint(_cpBody, cpVec(impulse), cpVec(offset));
}

void PhysicsBody::applyTorque(float torque)
{
    requireFinite(torque, "the torque");
    // chipmunk's setter replaces the torque, so the torque gathered so far is added in.
    if (_dynamic)
        cpBodySetTorque(_cpBody, cpBodyGetTorque(_cpBody) + torque);
}

void PhysicsBody::setVelocity(const Vec2& velocity)
{
    requireFinite(velocity, "the velocity");
    if (_dynamic)
        cpBodySetVelocity(_cpBody, cpVec(velocity));
}

Vec2 PhysicsBody::getVelocity() { return toVec2(cpBodyGetVelocity(_cpBody)); }

void PhysicsBody::setAngularVelocity(float velocity)
{
    requireFinite(velocity, "the angular velocity");
    if (_dynamic)
        cpBodySetAngularVelocity(_cpBody, velocity);
}

float PhysicsBody::getAngularVelocity() { return static_cast<float>(cpBodyGetAngularVelocity(_cpBody)); }

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point)
{
    // Includes the part due to spin, so points away from the centre of gravity move differently
    // from the body.
    return toVec2(cpBodyGetVelocityAtLocalPoint(_cpBody, cpVec(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point)
{
    return toVec2(cpBodyGetVelocityAtWorldPoint(_cpBody, cpVec(point)));
}

// Placement -----------------------------------------------------------------

Vec2 PhysicsBody::getPosition() const { return toVec2(cpBodyGetPosition(_cpBody)) - _positionOffset; }

float PhysicsBody::getRotation() const
{
    // Nodes count degrees clockwise, chipmunk radians counterclockwise, hence the sign. An angle
    // of pi/2 with an offset of 10 gives -90 - 10 = -100.
    return -static_cast<float>(cpBodyGetAngle(_cpBody)) * 180.0f / static_cast<float>(M_PI) - _rotationOffset;
}

void PhysicsBody::setPositionOffset(const Vec2& offset)
{
    requireFinite(offset, "the position offset");
    // Read before _positionOffset changes, since getPosition subtracts the old offset. With the
    // chipmunk body at (10, 0) and no offset yet, offset (3, 0) moves it to (13, 0) and
    // getPosition still gives (10, 0).
    const Vec2 position = getPosition();
    // Two finite floats can overflow when added, so the sum is checked too, before anything is
    // stored.
    requireFinite(position + offset, "the position with its offset");
    _positionOffset = offset;
    cpBodySetPosition(_cpBody, cpVec(position + offset));
}

void PhysicsBody::setRotationOffset(float rotation)
{
    requireFinite(rotation, "the rotation offset");
    const float current = getRotation();
    // Inverse of getRotation, summed in double: rotation 30 with offset 15 gives -45 degrees,
    // about -0.785 radians.
    const double angle = -(static_cast<double>(current) + rotation) * M_PI / 180.0;
    requireFinite(angle, "the rotation with its offset");
    _rotationOffset = rotation;
    cpBodySetAngle(_cpBody, angle);
}

Vec2 PhysicsBody::local2World(const Vec2& point) { return toVec2(cpBodyLocalToWorld(_cpBody, cpVec(point))); }

Vec2 PhysicsBody::world2Local(const Vec2& point) { return toVec2(cpBodyWorldToLocal(_cpBody, cpVec(point))); }

void PhysicsBody::syncFromNode()
{
    if (!_owner)
        return;
    // A parent that has no parent is the root, and positions directly under it are taken as world
    // positions. Deeper nodes are converted. The rotation is the node's own, without its
    // ancestors'.
    Node* parent = _owner->getParent();
    const Vec2 position = parent && parent->getParent() ? parent->convertToWorldSpace(_owner->getPosition())
                                                         : _owner->getPosition();
    const float rotation = _owner->getRotation();
    // A node placed at a non-finite point keeps its body where it was.
    const Vec2 placed = position + _positionOffset;
    const double angle = -(static_cast<double>(rotation) + _rotationOffset) * M_PI / 180.0;
    if (!std::isfinite(placed.x) || !std::isfinite(placed.y) || !std::isfinite(angle))
        return;
    // Only a node moved since the last sync is written to the body; otherwise every call would
    // wake a sleeping body. _synced being false forces the write.
    if (_synced && position == _syncedPosition && rotation == _syncedRotation)
        return;
    _syncedPosition = position;
    _syncedRotation = rotation;
    _synced = true;
    cpBodySetPosition(_cpBody, cpVec(placed));
    cpBodySetAngle(_cpBody, angle);
    if (cpSpace* space = cpBodyGetSpace(_cpBody)) {
        // chipmunk does not refresh static shapes while stepping, so a moved static body must be
        // reindexed or collisions would still find it at its old place. A dynamic one is woken
        // instead.
        if (!_dynamic)
            cpSpaceReindexShapesForBody(space, _cpBody);
        else
            cpBodyActivate(_cpBody);
    }
}

void PhysicsBody::syncToNode()
{
    if (!_owner || !_dynamic)
        return;
    Vec2 position = getPosition();
    Node* parent = _owner->getParent();
    if (parent && parent->getParent())
        position = parent->convertToNodeSpace(position);
    const float rotation = getRotation();
    _owner->setPosition(position);
    _owner->setRotation(rotation);
    // Recorded in world space, as syncFromNode compares it; the local variable may already be in
    // the parent's space. This keeps the body's own motion from being read back as a move of the
    // node.
    _syncedPosition = getPosition();
    _syncedRotation = rotation;
    _synced = true;
}

// Filtering -----------------------------------------------------------------

void PhysicsBody::setCategoryBitmask(int bitmask)
{
    // Replaces whatever category the shapes had of their own, as the setters below do for their
    // values.
    _categoryBitmask = bitmask;
    for (PhysicsShape* shape : _shapes)
        shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask)
{
    _contactTestBitmask = bitmask;
    for (PhysicsShape* shape : _shapes)
        shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask)
{
    _collisionBitmask = bitmask;
    for (PhysicsShape* shape : _shapes)
        shape->setCollisionBitmask(bitmask);
}

void PhysicsBody::setGroup(int group)
{
    _group = group;
    for (PhysicsShape* shape : _shapes)
        shape->setGroup(group);
}

// Owner and world -----------------------------------------------------------

void PhysicsBody::removeFromWorld()
{
    if (_world)
        _world->removeBody(this);
}

void PhysicsBody::removeJointRecord(PhysicsJoint* joint)
{
    // Only forgets the joint, without deleting it; a joint not in the list changes nothing.
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
}

void PhysicsBody::setOwner(Node* owner)
{
    if (!acceptsOwner(owner))
        return;
    // The body leaves its world while it still has its owner.
    if (!owner)
        removeFromWorld();
    Component::setOwner(owner);
    // A new node may stand exactly where the old one did, so the recorded placement must not
    // suppress the first sync.
    _synced = false;
}

void PhysicsBody::onEnter()
{
    Scene* scene = _owner ? _owner->getScene() : nullptr;
    if (PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr) {
        // Entering again with the same world does nothing. Otherwise the body is placed at its
        // node before the new space receives it, so it never starts at a stale position.
        if (_world != world) {
            removeFromWorld();
            _synced = false;
            syncFromNode();
            world->addBody(this);
        }
    }
}

void PhysicsBody::onExit() { removeFromWorld(); }

// Node's physics body -------------------------------------------------------
// Defined here: the scene graph knows the body only as its component.

// A body belongs to one node at a time: one that another node holds (as its
// body or among its components) leaves that node first, kept alive across
// the move.
void Node::setPhysicsBody(PhysicsBody* body)
{
    if (_physicsBody == body)
        return;
    RefPtr<PhysicsBody> moved(body);
    if (Node* holder = body ? body->_holder : nullptr) {
        // Clearing the holder's body goes through this same function, whose detaching part below
        // resets _holder.
        if (holder->_physicsBody == body)
            holder->setPhysicsBody(nullptr);
        else
            holder->removeComponent(body);
        // Checked before this node's own body is touched, so a refusal leaves the node as it was.
        if (body->_holder) {
            log("Node::setPhysicsBody - the body's node did not let it go: refused");
            return;
        }
    }
    // The old body leaves its world and loses its owner before the members are overwritten, while
    // it can still be reached through them.
    if (_physicsComponent) {
        _physicsComponent->onExit();
        _physicsComponent->_holder = nullptr;
        _physicsComponent->setOwner(nullptr);
    }
    _physicsBody = body;
    _physicsComponent = body;
    if (body) {
        body->_holder = this;
        body->setOwner(this);
        // A node already running has passed its own enter, so the body's is called here; otherwise
        // the body has to wait until the node enters.
        if (_running)
            body->onEnter();
    }
}

} // namespace cc
