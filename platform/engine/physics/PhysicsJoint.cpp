// Joints on chipmunk constraints. Real: the constraints solve with the
// space. Simplified: parameters set before the joint is in a world are kept
// and applied when its constraints are built.
#include "physics/PhysicsJoint.h"

#include <cfloat>

#include "base/ScriptSupport.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

namespace cc {

namespace {

// Does not check for null; createConstraints gets here only after bodiesReady has confirmed both
// bodies.
cpBody* cpBodyOf(PhysicsBody* body) { return body->getCPBody(); }

// A joint of kind T between two bodies, or null when they cannot be joined.
template <class T>
T* newJoint(PhysicsBody* a, PhysicsBody* b)
{
    // A joint that init refuses is deleted at once. Since init returns before it stores or
    // registers anything, no body is left with a record of the deleted joint.
    auto* joint = new T();
    if (joint->init(a, b))
        return joint;
    delete joint;
    return nullptr;
}

} // namespace

PhysicsJoint::~PhysicsJoint()
{
    // The constraints go first, while the space and both bodies can still be reached through them.
    // Then the bodies drop their records, and last the script engine forgets the address.
    destroyConstraints();
    if (_bodyA)
        _bodyA->removeJointRecord(this);
    if (_bodyB)
        _bodyB->removeJointRecord(this);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removePlainObject(this);
}

bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b)
{
    // A joint needs two different bodies. All checks come before the first change, so a refusal
    // leaves both bodies untouched.
    if (!a || !b || a == b)
        return false;
    _bodyA = a;
    _bodyB = b;
    a->addJointRecord(this);
    b->addJointRecord(this);
    return true;
}

// Also false once constraints exist, so a second createConstraints call adds nothing and returns
// false. destroyConstraints makes the joint buildable again.
bool PhysicsJoint::bodiesReady() const { return _bodyA && _bodyB && _constraints.empty(); }

// Every new constraint passes through here, which is how settings made before it existed reach
// chipmunk. The user data leads from a constraint back to its joint. The constraint is not added
// to a space here.
void PhysicsJoint::addConstraint(cpConstraint* constraint)
{
    cpConstraintSetUserData(constraint, this);
    cpConstraintSetCollideBodies(constraint, _collisionEnable);
    cpConstraintSetMaxForce(constraint, _maxForce);
    _constraints.push_back(constraint);
}

void PhysicsJoint::destroyConstraints()
{
    for (cpConstraint* constraint : _constraints) {
        // A constraint that was never placed, or was taken out, has no space. One still in a space
        // must be removed before it is freed, or the space would keep a dangling pointer. chipmunk
        // does not allow the removal while the space is stepping.
        if (cpSpace* space = cpConstraintGetSpace(constraint))
            cpSpaceRemoveConstraint(space, constraint);
        cpConstraintFree(constraint);
    }
    // Empties the list so that the freed pointers are not used again and bodiesReady can be true
    // once more.
    _constraints.clear();
}

void PhysicsJoint::setEnable(bool enable)
{
    if (_enable == enable)
        return;
    _enable = enable;
    // The flag is stored first, so the world sees the new value when it places the constraints.
    // Outside a world only the flag changes.
    if (_world)
        _world->placeJointConstraints(this);
}

void PhysicsJoint::setCollisionEnable(bool enable)
{
    // Stored as well as applied, because addConstraint reads it for constraints built later. When
    // false, chipmunk ignores collisions between the two joined bodies.
    _collisionEnable = enable;
    for (cpConstraint* constraint : _constraints)
        cpConstraintSetCollideBodies(constraint, enable);
}

void PhysicsJoint::setMaxForce(float force)
{
    // chipmunk asserts that the maximum force is not negative, so a bad value is stopped before it
    // is stored or passed on.
    requireNonNegative(force, "the maximum force");
    _maxForce = force;
    for (cpConstraint* constraint : _constraints)
        cpConstraintSetMaxForce(constraint, force);
}

void PhysicsJoint::removeFormWorld()
{
    // Does nothing when the joint is in no world.
    if (_world)
        _world->removeJoint(this, false);
}

// Fixed ---------------------------------------------------------------------

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr)
{
    // Arguments are checked before the joint is created, so a bad anchor leaves neither a joint
    // nor a record on the bodies.
    requireFinite(anchr, "the anchor");
    auto* joint = newJoint<PhysicsJointFixed>(a, b);
    if (!joint)
        return nullptr;
    joint->_anchr = anchr;
    return joint;
}

bool PhysicsJointFixed::createConstraints()
{
    if (!bodiesReady())
        return false;
    // The anchor is a world point. chipmunk turns it into a local anchor on each body when the
    // constraint is made, so the bodies' placement at that moment counts, not the one at
    // construct.
    addConstraint(cpPivotJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_anchr)));
    // The pivot alone would let the bodies turn around the anchor. A gear with phase 0 and ratio 1
    // holds their angles equal, so bodies that start at different angles are turned to match.
    addConstraint(cpGearJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), 0, 1));
    return true;
}

// Limit ---------------------------------------------------------------------

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max)
{
    requireFinite(anchr1, "the anchor");
    requireFinite(anchr2, "the anchor");
    requireFinite(min, "the minimum");
    requireFinite(max, "the maximum");
    auto* joint = newJoint<PhysicsJointLimit>(a, b);
    if (!joint)
        return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_min = min;
    joint->_max = max;
    return joint;
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2)
{
    // The zeros are placeholders for the range. The minimum stays 0, and the flag makes
    // createConstraints replace the maximum.
    auto* joint = construct(a, b, anchr1, anchr2, 0, 0);
    if (joint)
        joint->_maxFromDistance = true;
    return joint;
}

bool PhysicsJointLimit::createConstraints()
{
    if (!bodiesReady())
        return false;
    // The distance is measured when the constraint is first built, in world space. Anchors at
    // (0,0) and (30,40) give a maximum of 50, so the bodies may come closer but not move further
    // apart. Clearing the flag keeps that maximum if the constraints are built again later.
    if (_maxFromDistance) {
        _max = _bodyB->local2World(_anchr2).distance(_bodyA->local2World(_anchr1));
        _maxFromDistance = false;
    }
    addConstraint(cpSlideJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_anchr1), cpVec(_anchr2), _min, _max));
    return true;
}

void PhysicsJointLimit::setAnchr1(const Vec2& anchr)
{
    requireFinite(anchr, "the anchor");
    _anchr1 = anchr;
    // chipmunk's typed setters check the kind of the constraint, so this loop relies on the joint
    // holding slide joints only. With no constraint built yet the loop is empty and the stored
    // value is used at build time.
    for (cpConstraint* c : _constraints)
        cpSlideJointSetAnchorA(c, cpVec(anchr));
}

void PhysicsJointLimit::setAnchr2(const Vec2& anchr)
{
    requireFinite(anchr, "the anchor");
    _anchr2 = anchr;
    for (cpConstraint* c : _constraints)
        cpSlideJointSetAnchorB(c, cpVec(anchr));
}

void PhysicsJointLimit::setMin(float min)
{
    requireFinite(min, "the minimum");
    _min = min;
    for (cpConstraint* c : _constraints)
        cpSlideJointSetMin(c, min);
}

void PhysicsJointLimit::setMax(float max)
{
    requireFinite(max, "the maximum");
    _max = max;
    // An explicit maximum wins over the measured one; without this line the first build would
    // overwrite it.
    _maxFromDistance = false;
    for (cpConstraint* c : _constraints)
        cpSlideJointSetMax(c, max);
}

// Pin -----------------------------------------------------------------------

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot)
{
    requireFinite(pivot, "the pivot");
    auto* joint = newJoint<PhysicsJointPin>(a, b);
    if (!joint)
        return nullptr;
    joint->_pivot = pivot;
    return joint;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    requireFinite(anchr1, "the anchor");
    requireFinite(anchr2, "the anchor");
    // Reuses the pivot version for creation and registration. The zero pivot is not used, because
    // _usePivot is switched off right after.
    auto* joint = construct(a, b, Vec2::ZERO);
    if (joint) {
        joint->_usePivot = false;
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

bool PhysicsJointPin::createConstraints()
{
    if (!bodiesReady())
        return false;
    // Both forms make a chipmunk pivot joint, not a pin joint; the latter is what
    // PhysicsJointDistance uses. The pivot is a world point resolved at build time, while the two
    // anchors are local to their bodies.
    addConstraint(_usePivot ? cpPivotJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_pivot))
                            : cpPivotJointNew2(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_anchr1), cpVec(_anchr2)));
    return true;
}

// Distance ------------------------------------------------------------------

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2)
{
    requireFinite(anchr1, "the anchor");
    requireFinite(anchr2, "the anchor");
    auto* joint = newJoint<PhysicsJointDistance>(a, b);
    if (!joint)
        return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    return joint;
}

bool PhysicsJointDistance::createConstraints()
{
    if (!bodiesReady())
        return false;
    cpConstraint* pin = cpPinJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_anchr1), cpVec(_anchr2));
    // A negative _distance means none was set. The pin joint then keeps the distance chipmunk
    // measured between the anchors when it was made.
    if (_distance >= 0)
        cpPinJointSetDist(pin, _distance);
    addConstraint(pin);
    return true;
}

float PhysicsJointDistance::getDistance() const
{
    // The live constraint is asked first, as it may hold a distance measured by chipmunk that
    // _distance does not know. Before building, the answer is the stored distance or, without one,
    // the current distance between the anchors in world space.
    if (!_constraints.empty())
        return static_cast<float>(cpPinJointGetDist(_constraints.front()));
    if (_distance >= 0)
        return _distance;
    return _bodyB->local2World(_anchr2).distance(_bodyA->local2World(_anchr1));
}

void PhysicsJointDistance::setDistance(float distance)
{
    requireFinite(distance, "the distance");
    _distance = distance;
    for (cpConstraint* c : _constraints)
        cpPinJointSetDist(c, distance);
}

// Spring --------------------------------------------------------------------

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping)
{
    requireFinite(anchr1, "the anchor");
    requireFinite(anchr2, "the anchor");
    requireFinite(stiffness, "the stiffness");
    requireFinite(damping, "the damping");
    auto* joint = newJoint<PhysicsJointSpring>(a, b);
    if (!joint)
        return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_stiffness = stiffness;
    joint->_damping = damping;
    // The rest length is taken here, not when the constraint is built as in PhysicsJointLimit. If
    // the anchors are 100 apart now and 130 apart at building, the spring starts out stretched by
    // 30. newJoint has already ruled out null bodies.
    joint->_restLength = b->local2World(anchr2).distance(a->local2World(anchr1));
    return joint;
}

bool PhysicsJointSpring::createConstraints()
{
    if (!bodiesReady())
        return false;
    addConstraint(cpDampedSpringNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_anchr1), cpVec(_anchr2), _restLength,
                                    _stiffness, _damping));
    return true;
}

void PhysicsJointSpring::setAnchr1(const Vec2& anchr)
{
    requireFinite(anchr, "the anchor");
    _anchr1 = anchr;
    for (cpConstraint* c : _constraints)
        cpDampedSpringSetAnchorA(c, cpVec(anchr));
}

void PhysicsJointSpring::setAnchr2(const Vec2& anchr)
{
    requireFinite(anchr, "the anchor");
    _anchr2 = anchr;
    for (cpConstraint* c : _constraints)
        cpDampedSpringSetAnchorB(c, cpVec(anchr));
}

void PhysicsJointSpring::setRestLength(float length)
{
    requireFinite(length, "the rest length");
    // Replaces the length measured in construct, also for constraints built later.
    _restLength = length;
    for (cpConstraint* c : _constraints)
        cpDampedSpringSetRestLength(c, length);
}

void PhysicsJointSpring::setStiffness(float stiffness)
{
    requireFinite(stiffness, "the stiffness");
    _stiffness = stiffness;
    for (cpConstraint* c : _constraints)
        cpDampedSpringSetStiffness(c, stiffness);
}

void PhysicsJointSpring::setDamping(float damping)
{
    requireFinite(damping, "the damping");
    _damping = damping;
    for (cpConstraint* c : _constraints)
        cpDampedSpringSetDamping(c, damping);
}

// Groove --------------------------------------------------------------------

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2)
{
    requireFinite(grooveA, "the groove");
    requireFinite(grooveB, "the groove");
    requireFinite(anchr2, "the anchor");
    auto* joint = newJoint<PhysicsJointGroove>(a, b);
    if (!joint)
        return nullptr;
    joint->_grooveA = grooveA;
    joint->_grooveB = grooveB;
    joint->_anchr2 = anchr2;
    return joint;
}

bool PhysicsJointGroove::createConstraints()
{
    if (!bodiesReady())
        return false;
    // The groove's two end points are local to the first body and the anchor is local to the
    // second, whose anchor slides along the segment between the ends.
    addConstraint(
        cpGrooveJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), cpVec(_grooveA), cpVec(_grooveB), cpVec(_anchr2)));
    return true;
}

void PhysicsJointGroove::setGrooveA(const Vec2& groove)
{
    requireFinite(groove, "the groove");
    _grooveA = groove;
    for (cpConstraint* c : _constraints)
        cpGrooveJointSetGrooveA(c, cpVec(groove));
}

void PhysicsJointGroove::setGrooveB(const Vec2& groove)
{
    requireFinite(groove, "the groove");
    _grooveB = groove;
    for (cpConstraint* c : _constraints)
        cpGrooveJointSetGrooveB(c, cpVec(groove));
}

void PhysicsJointGroove::setAnchr2(const Vec2& anchr)
{
    requireFinite(anchr, "the anchor");
    // Only the second body has an anchor; the first one carries the groove, so chipmunk's anchor B
    // is the one to set.
    _anchr2 = anchr;
    for (cpConstraint* c : _constraints)
        cpGrooveJointSetAnchorB(c, cpVec(anchr));
}

// Rotary spring -------------------------------------------------------------

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping)
{
    requireFinite(stiffness, "the stiffness");
    requireFinite(damping, "the damping");
    auto* joint = newJoint<PhysicsJointRotarySpring>(a, b);
    if (!joint)
        return nullptr;
    joint->_stiffness = stiffness;
    joint->_damping = damping;
    joint->_restAngle =
        static_cast<float>(cpBodyGetAngle(b->getCPBody()) - cpBodyGetAngle(a->getCPBody()));
    return joint;
}

bool PhysicsJointRotarySpring::createConstraints()
{
    if (!bodiesReady())
        return false;
    addConstraint(cpDampedRotarySpringNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _restAngle, _stiffness, _damping));
    return true;
}

// The angle is in radians, as chipmunk takes it, not in a node's degrees.
void PhysicsJointRotarySpring::setRestAngle(float angle)
{
    requireFinite(angle, "the rest angle");
    _restAngle = angle;
    for (cpConstraint* c : _constraints)
        cpDampedRotarySpringSetRestAngle(c, angle);
}

void PhysicsJointRotarySpring::setStiffness(float stiffness)
{
    requireFinite(stiffness, "the stiffness");
    _stiffness = stiffness;
    for (cpConstraint* c : _constraints)
        cpDampedRotarySpringSetStiffness(c, stiffness);
}

void PhysicsJointRotarySpring::setDamping(float damping)
{
    requireFinite(damping, "the damping");
    _damping = damping;
    for (cpConstraint* c : _constraints)
        cpDampedRotarySpringSetDamping(c, damping);
}

// Rotary limit --------------------------------------------------------------

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max)
{
    requireFinite(min, "the minimum");
    requireFinite(max, "the maximum");
    auto* joint = newJoint<PhysicsJointRotaryLimit>(a, b);
    if (!joint)
        return nullptr;
    joint->_min = min;
    joint->_max = max;
    return joint;
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b)
{
    // With minimum and maximum both 0 there is no free range, so the bodies are held at equal
    // angles until setMin or setMax opens it.
    return construct(a, b, 0.0f, 0.0f);
}

bool PhysicsJointRotaryLimit::createConstraints()
{
    if (!bodiesReady())
        return false;
    // The limits are in radians and apply to the second body's angle minus the first's. With -0.5
    // and 0.5, and the first body at 1, the second can turn between 0.5 and 1.5.
    addConstraint(cpRotaryLimitJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _min, _max));
    return true;
}

void PhysicsJointRotaryLimit::setMin(float min)
{
    requireFinite(min, "the minimum");
    _min = min;
    for (cpConstraint* c : _constraints)
        cpRotaryLimitJointSetMin(c, min);
}

void PhysicsJointRotaryLimit::setMax(float max)
{
    requireFinite(max, "the maximum");
    _max = max;
    for (cpConstraint* c : _constraints)
        cpRotaryLimitJointSetMax(c, max);
}

// Ratchet -------------------------------------------------------------------

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet)
{
    requireFinite(phase, "the phase");
    requireFinite(ratchet, "the ratchet");
    auto* joint = newJoint<PhysicsJointRatchet>(a, b);
    if (!joint)
        return nullptr;
    joint->_phase = phase;
    joint->_ratchet = ratchet;
    return joint;
}

bool PhysicsJointRatchet::createConstraints()
{
    if (!bodiesReady())
        return false;
    // The ratchet value is the angle between two clicks and the phase shifts where the clicks lie,
    // both in radians.
    cpConstraint* c = cpRatchetJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _phase, _ratchet);
    // Zero counts as not set and leaves the starting angle, which chipmunk takes from the bodies'
    // current angles.
    if (_angle != 0)
        cpRatchetJointSetAngle(c, _angle);
    addConstraint(c);
    return true;
}

float PhysicsJointRatchet::getAngle() const
{
    // chipmunk moves the ratchet's angle on as the bodies turn, so once built the constraint is
    // asked. _angle holds only the last value that was set.
    return _constraints.empty() ? _angle : static_cast<float>(cpRatchetJointGetAngle(_constraints.front()));
}

void PhysicsJointRatchet::setAngle(float angle)
{
    requireFinite(angle, "the angle");
    _angle = angle;
    for (cpConstraint* c : _constraints)
        cpRatchetJointSetAngle(c, angle);
}

void PhysicsJointRatchet::setPhase(float phase)
{
    requireFinite(phase, "the phase");
    _phase = phase;
    for (cpConstraint* c : _constraints)
        cpRatchetJointSetPhase(c, phase);
}

void PhysicsJointRatchet::setRatchet(float ratchet)
{
    requireFinite(ratchet, "the ratchet");
    _ratchet = ratchet;
    for (cpConstraint* c : _constraints)
        cpRatchetJointSetRatchet(c, ratchet);
}

// Gear ----------------------------------------------------------------------

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio)
{
    requireFinite(phase, "the phase");
    requireFinite(ratio, "the ratio");
    auto* joint = newJoint<PhysicsJointGear>(a, b);
    if (!joint)
        return nullptr;
    joint->_phase = phase;
    joint->_ratio = ratio;
    return joint;
}

bool PhysicsJointGear::createConstraints()
{
    if (!bodiesReady())
        return false;
    // chipmunk holds the second angle times the ratio, minus the first angle, at the phase. With
    // phase 0 and ratio 2, a first body at 1 radian keeps the second at 0.5.
    addConstraint(cpGearJointNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _phase, _ratio));
    return true;
}

void PhysicsJointGear::setPhase(float phase)
{
    requireFinite(phase, "the phase");
    _phase = phase;
    for (cpConstraint* c : _constraints)
        cpGearJointSetPhase(c, phase);
}

void PhysicsJointGear::setRatio(float ratio)
{
    requireFinite(ratio, "the ratio");
    // Changing the ratio on a live joint also changes which angles satisfy it, so the bodies may
    // be turned to fit during the next steps.
    _ratio = ratio;
    for (cpConstraint* c : _constraints)
        cpGearJointSetRatio(c, ratio);
}

// Motor ---------------------------------------------------------------------

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate)
{
    requireFinite(rate, "the rate");
    auto* joint = newJoint<PhysicsJointMotor>(a, b);
    if (!joint)
        return nullptr;
    joint->_rate = rate;
    return joint;
}

bool PhysicsJointMotor::createConstraints()
{
    if (!bodiesReady())
        return false;
    // The rate is a difference in angular velocity between the two bodies, in radians per second,
    // not a speed for one of them. How hard the motor pushes to reach it is bounded by the joint's
    // maximum force.
    addConstraint(cpSimpleMotorNew(cpBodyOf(_bodyA), cpBodyOf(_bodyB), _rate));
    return true;
}

void PhysicsJointMotor::setRate(float rate)
{
    requireFinite(rate, "the rate");
    // Kept in the field too, so a motor whose constraints are destroyed and built again runs on at
    // the last rate.
    _rate = rate;
    for (cpConstraint* c : _constraints)
        cpSimpleMotorSetRate(c, rate);
}

} // namespace cc
