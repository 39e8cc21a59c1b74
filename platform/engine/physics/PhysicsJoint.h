// Joints between two bodies on chipmunk constraints. A joint is a plain
// object owned by the world it is added to: the world creates its
// constraints when both bodies are in it and deletes the joint when it is
// removed with destruction or when one of its bodies leaves the world.
// Anchors are in the bodies' local coordinates; single pivots in world ones.
#pragma once

#include <vector>

#include "math/Math.h"

// Describes joints as settings that are turned into chipmunk constraints on demand. A joint comes
// from a static construct function and is handed to PhysicsWorld::addJoint, which calls setWorld
// and holds it back until both bodies are in that world. The world then calls createConstraints,
// unless the joint already has some, and moves the entries of constraints() in or out of its space
// as isEnabled and the kinds of the two bodies require. Removal without destruction leaves the
// constraints built, so the same joint can be added again.
struct cpConstraint;

namespace cc {

class PhysicsBody;
class PhysicsWorld;

class PhysicsJoint {
public:
    // Virtual because the world deletes joints of different kinds through a PhysicsJoint pointer.
    virtual ~PhysicsJoint();

    // Both bodies must be set before addJoint, since the world asks them for their world without a
    // null test.
    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    // Null while the joint is in no world. PhysicsWorld::removeJoint ignores a joint whose world
    // is not itself, so this pointer has to agree with the list that holds the joint.
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // The world reads this ahead of its space steps. False takes the constraints out of the space
    // but leaves them built, so enabling puts the same ones back.
    bool isEnabled() const { return _enable; }
    void setEnable(bool enable);
    bool isCollisionEnabled() const { return _collisionEnable; }
    void setCollisionEnable(bool enable);
    void removeFormWorld();
    float getMaxForce() const { return _maxForce; }
    void setMaxForce(float force);

    // Builds the chipmunk constraints; false when a body is missing.
    virtual bool createConstraints() = 0;

    // Engine side.
    void setWorld(PhysicsWorld* world) { _world = world; }
    const std::vector<cpConstraint*>& constraints() const { return _constraints; }
    // The world calls createConstraints only while this is false; otherwise it reuses what the
    // joint kept from an earlier stay.
    bool hasConstraints() const { return !_constraints.empty(); }
    void destroyConstraints();
    bool init(PhysicsBody* a, PhysicsBody* b);

protected:
    PhysicsJoint() = default;
    bool bodiesReady() const;
    void addConstraint(cpConstraint* constraint);

    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    // Plain pointer with no ownership: addJoint sets it, and removeJoint clears it before the
    // joint is deleted.
    PhysicsWorld* _world = nullptr;
    // Empty until the constraints are built. The world judges the entries one by one, so a joint
    // with several can be partly in the space.
    std::vector<cpConstraint*> _constraints;
    int _tag = 0;
    bool _enable = true;
    bool _collisionEnable = true;
    // The largest finite float, which in practice means no limit.
    float _maxForce = 3.4028234663852886e+38f;
};

// Holds both bodies at a point, without rotation between them.
class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
    bool createConstraints() override;

private:
    Vec2 _anchr;
};

// Keeps the anchors' distance between a minimum and a maximum.
class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                        float min, float max);
    bool createConstraints() override;
    Vec2 getAnchr1() const { return _anchr1; }
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const { return _anchr2; }
    void setAnchr2(const Vec2& anchr);
    float getMin() const { return _min; }
    void setMin(float min);
    float getMax() const { return _max; }
    void setMax(float max);

private:
    Vec2 _anchr1, _anchr2;
    float _min = 0, _max = 0;
    bool _maxFromDistance = false;
};

// A pivot: one world point, or an anchor on each body.
class PhysicsJointPin : public PhysicsJoint {
public:
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    bool createConstraints() override;

private:
    // A single world point and a pair of local anchors are different coordinates, so they are kept
    // in separate fields.
    Vec2 _pivot, _anchr1, _anchr2;
    bool _usePivot = true;
};

// Keeps the anchors at the distance they have when the joint is built.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    bool createConstraints() override;
    float getDistance() const;
    void setDistance(float distance);

private:
    Vec2 _anchr1, _anchr2;
    // No real distance is negative, so -1 cannot be confused with a distance of 0.
    float _distance = -1;
};

class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                         float stiffness, float damping);
    bool createConstraints() override;
    Vec2 getAnchr1() const { return _anchr1; }
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const { return _anchr2; }
    void setAnchr2(const Vec2& anchr);
    float getRestLength() const { return _restLength; }
    void setRestLength(float length);
    float getStiffness() const { return _stiffness; }
    void setStiffness(float stiffness);
    float getDamping() const { return _damping; }
    void setDamping(float damping);

private:
    Vec2 _anchr1, _anchr2;
    // The rest length starts at -1, which no real length can be; 0 would be a valid rest length.
    float _restLength = -1, _stiffness = 0, _damping = 0;
};

// In chipmunk's groove joint both ends of the groove lie on the first body and the pivot on the
// second. The A and B of the groove names are therefore the two ends, not the two bodies.
class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                         const Vec2& anchr2);
    bool createConstraints() override;
    Vec2 getGrooveA() const { return _grooveA; }
    void setGrooveA(const Vec2& groove);
    Vec2 getGrooveB() const { return _grooveB; }
    void setGrooveB(const Vec2& groove);
    Vec2 getAnchr2() const { return _anchr2; }
    void setAnchr2(const Vec2& anchr);

private:
    Vec2 _grooveA, _grooveB, _anchr2;
};

// A rotary constraint stays in the space only while at least one of the bodies is dynamic with a
// finite moment; see solvable in PhysicsWorld.cpp.
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
    bool createConstraints() override;
    float getRestAngle() const { return _restAngle; }
    void setRestAngle(float angle);
    float getStiffness() const { return _stiffness; }
    void setStiffness(float stiffness);
    float getDamping() const { return _damping; }
    void setDamping(float damping);

private:
    float _restAngle = 0, _stiffness = 0, _damping = 0;
};

// Chipmunk's rotary limit bounds the second body's angle minus the first's. With both limits at 0,
// as the fields start, no relative turn is left.
class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    bool createConstraints() override;
    float getMin() const { return _min; }
    void setMin(float min);
    float getMax() const { return _max; }
    void setMax(float max);

private:
    float _min = 0, _max = 0;
};

// Chipmunk's ratchet joint moves its own angle on while the space steps, whereas phase and ratchet
// change only when set.
class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
    bool createConstraints() override;
    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const { return _phase; }
    void setPhase(float phase);
    float getRatchet() const { return _ratchet; }
    void setRatchet(float ratchet);

private:
    float _phase = 0, _ratchet = 0, _angle = 0;
};

// Chipmunk's gear joint holds the second body's angle times the ratio equal to the first's plus
// the phase. With ratio 2 and phase 0, a first body at 90 degrees puts the second at 45.
class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
    bool createConstraints() override;
    float getPhase() const { return _phase; }
    void setPhase(float phase);
    float getRatio() const { return _ratio; }
    void setRatio(float ratio);

private:
    float _phase = 0, _ratio = 1;
};

// Chipmunk's simple motor drives the relative angular velocity of the two bodies towards the rate,
// in radians per second.
class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);
    bool createConstraints() override;
    float getRate() const { return _rate; }
    void setRate(float rate);

private:
    float _rate = 0;
};

} // namespace cc
