// Objects of the 3D physics: the base Physics3DObject (type, mask, user
// data, world, collision callback) and the rigid body on a Bullet rigid body.
//
// A body made by the default constructor has no Bullet body: its getters
// give zeros and its setters do nothing. The world that a script sets with
// setPhysicsWorld is retained; the world an object is added to is not (it
// holds the object) and clears itself from its objects when it goes.
// The mask is kept and read back; it filters nothing. Numbers handed to
// Bullet are checked first (physics3d/Physics3DConvert.h): one that breaks
// its rule throws std::invalid_argument and changes nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class btRigidBody;
class btMotionState;

namespace cc {

class Physics3DConstraint;
class Physics3DShape;
class Physics3DWorld;

class Physics3DObject : public Ref {
public:
    enum class PhysicsObjType { UNKNOWN = 0, RIGID_BODY, COLLIDER };

    struct CollisionPoint {
        Vec3 localPositionOnA;
        Vec3 worldPositionOnA;
        Vec3 localPositionOnB;
        Vec3 worldPositionOnB;
        Vec3 worldNormalOnB;
    };

    struct CollisionInfo {
        Physics3DObject* objA = nullptr;
        Physics3DObject* objB = nullptr;
        std::vector<CollisionPoint> collisionPointList;
    };

    using CollisionCallbackFunc = std::function<void(const CollisionInfo&)>;

    ~Physics3DObject() override;

    virtual PhysicsObjType getObjType() const { return _type; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Retains the world (null lets it go).
    void setPhysicsWorld(Physics3DWorld* world);
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }

    virtual Mat4 getWorldTransform() const { return Mat4::IDENTITY; }

    void setCollisionCallback(const CollisionCallbackFunc& callback) { _collisionCallback = callback; }
    const CollisionCallbackFunc& getCollisionCallback() const { return _collisionCallback; }
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }

    void setMask(unsigned int mask) { _mask = mask; }
    unsigned int getMask() const { return _mask; }

    // Called by the world as the object joins and leaves it: the world is
    // noted without a retain.
    void attachToWorld(Physics3DWorld* world);
    void detachFromWorld(Physics3DWorld* world);

protected:
    Physics3DObject() = default;

    PhysicsObjType _type = PhysicsObjType::UNKNOWN;
    Physics3DWorld* _physicsWorld = nullptr;
    bool _worldRetained = false;
    void* _userData = nullptr;
    unsigned int _mask = 0xFFFFFFFF;
    CollisionCallbackFunc _collisionCallback;
};

// What a rigid body is made from. An absent shape gives a body without
// extent (Bullet's empty shape).
struct Physics3DRigidBodyDes {
    float mass = 0.0f;
    Vec3 localInertia;
    Physics3DShape* shape = nullptr;
    Mat4 originalTransform;
    bool disableSleep = false;
};

class Physics3DRigidBody : public Physics3DObject {
public:
    // Null for a null description.
    static Physics3DRigidBody* create(Physics3DRigidBodyDes* info);

    Physics3DRigidBody();
    ~Physics3DRigidBody() override;

    // Makes the Bullet body; false for a null description or a body that
    // has one already.
    bool init(Physics3DRigidBodyDes* info);

    btRigidBody* getRigidBody() const { return _btRigidBody.get(); }
    Physics3DShape* getShape() const { return _shape; }

    Mat4 getWorldTransform() const override;

    void applyForce(const Vec3& force, const Vec3& relPos);
    void applyCentralForce(const Vec3& force);
    void applyCentralImpulse(const Vec3& impulse);
    void applyTorque(const Vec3& torque);
    void applyTorqueImpulse(const Vec3& torque);
    void applyImpulse(const Vec3& impulse, const Vec3& relPos);
    void applyDamping(float timeStep);

    void setLinearVelocity(const Vec3& linVel);
    Vec3 getLinearVelocity() const;
    void setLinearFactor(const Vec3& linearFactor);
    Vec3 getLinearFactor() const;
    void setAngularFactor(const Vec3& angFac);
    void setAngularFactor(float angFac);
    Vec3 getAngularFactor() const;
    void setAngularVelocity(const Vec3& angVel);
    Vec3 getAngularVelocity() const;
    void setCenterOfMassTransform(const Mat4& xform);
    Mat4 getCenterOfMassTransform() const;
    void setDamping(float linDamping, float angDamping);
    float getLinearDamping() const;
    float getAngularDamping() const;
    void setGravity(const Vec3& acceleration);
    Vec3 getGravity() const;
    void setInvInertiaDiagLocal(const Vec3& diagInvInertia);
    Vec3 getInvInertiaDiagLocal() const;
    void setMassProps(float mass, const Vec3& inertia);
    float getInvMass() const;
    Vec3 getTotalForce() const;
    Vec3 getTotalTorque() const;
    void setRestitution(float rest);
    float getRestitution() const;
    void setFriction(float frict);
    float getFriction() const;
    void setRollingFriction(float frict);
    float getRollingFriction() const;
    void setHitFraction(float hitFraction);
    float getHitFraction() const;
    void setCcdMotionThreshold(float ccdMotionThreshold);
    float getCcdMotionThreshold() const;
    void setCcdSweptSphereRadius(float radius);
    float getCcdSweptSphereRadius() const;
    void setKinematic(bool kinematic);
    bool isKinematic() const;
    // Wakes the body (true) or lets it sleep (false).
    void setActive(bool active);

    // The body's list of constraints: it does not keep them alive, a
    // constraint leaves it when it goes. A constraint is listed once.
    void addConstraint(Physics3DConstraint* constraint);
    void removeConstraint(Physics3DConstraint* constraint);
    void removeConstraint(unsigned int idx);
    // Null past the end.
    Physics3DConstraint* getConstraint(unsigned int idx) const;
    unsigned int getConstraintCount() const { return static_cast<unsigned int>(_constraints.size()); }
    // Called by a constraint that goes: it leaves the list.
    void forgetConstraint(Physics3DConstraint* constraint);

private:
    std::unique_ptr<btMotionState> _motionState;
    std::unique_ptr<btRigidBody> _btRigidBody;
    RefPtr<Physics3DShape> _shape;
    std::vector<Physics3DConstraint*> _constraints;
};

} // namespace cc
