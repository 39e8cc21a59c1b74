// Constraints of the 3D physics, each owning its Bullet constraint:
// point-to-point, hinge, slider, cone twist and six degrees of freedom.
//
// A constraint retains its bodies. A constraint made by a default
// constructor has no Bullet constraint: its getters give zeros (identity
// matrices) and its setters do nothing. The create functions give null when
// a body they need is null or has no Bullet body. Angles are in radians.
// Numbers are checked as the bodies' are (physics3d/Physics3DConvert.h); a
// constraint's solver iteration count is at most 1000.
#pragma once

#include <memory>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "physics3d/Physics3DObject.h"

class btTypedConstraint;
class btPoint2PointConstraint;
class btHingeConstraint;
class btSliderConstraint;
class btConeTwistConstraint;
class btGeneric6DofConstraint;

namespace cc {

class Physics3DConstraint : public Ref {
public:
    enum class ConstraintType { UNKNOWN = 0, POINT_TO_POINT, HINGE, SLIDER, CONE_TWIST, SIX_DOF };

    ~Physics3DConstraint() override;

    float getBreakingImpulse() const;
    void setBreakingImpulse(float impulse);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    Physics3DRigidBody* getBodyA() const { return _bodyA; }
    Physics3DRigidBody* getBodyB() const { return _bodyB; }
    int getOverrideNumSolverIterations() const;
    // Below 0 the world's count of solver iterations applies.
    void setOverrideNumSolverIterations(int overideNumIterations);
    ConstraintType getConstraintType() const { return _type; }
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }
    btTypedConstraint* getbtContraint() const { return _constraint.get(); }

    // Bookkeeping of the bodies whose constraint list names this constraint.
    void listIn(Physics3DRigidBody* body) { _listedBy.push_back(body); }
    void unlistFrom(Physics3DRigidBody* body);

protected:
    explicit Physics3DConstraint(ConstraintType type) : _type(type) {}
    // Takes the Bullet constraint and retains the bodies.
    void set(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);

    std::unique_ptr<btTypedConstraint> _constraint;
    RefPtr<Physics3DRigidBody> _bodyA;
    RefPtr<Physics3DRigidBody> _bodyB;
    ConstraintType _type;
    void* _userData = nullptr;
    std::vector<Physics3DRigidBody*> _listedBy;
};

// Keeps a point of one body at a point of another body, or at a point fixed
// in the world.
class Physics3DPointToPointConstraint : public Physics3DConstraint {
public:
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                   const Vec3& pivotPointInA, const Vec3& pivotPointInB);

    Physics3DPointToPointConstraint() : Physics3DConstraint(ConstraintType::POINT_TO_POINT) {}

    bool init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    bool init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA, const Vec3& pivotPointInB);

    void setPivotPointInA(const Vec3& pivotA);
    void setPivotPointInB(const Vec3& pivotB);
    Vec3 getPivotPointInA() const;
    Vec3 getPivotPointInB() const;

private:
    btPoint2PointConstraint* bt() const;
};

// Lets two bodies turn about one shared axis, with limits and a motor.
class Physics3DHingeConstraint : public Physics3DConstraint {
public:
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotInA, const Vec3& axisInA,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotInA,
                                            const Vec3& pivotInB, const Vec3& axisInA, const Vec3& axisInB,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& rbAFrame,
                                            const Mat4& rbBFrame, bool useReferenceFrameA = false);

    Physics3DHingeConstraint() : Physics3DConstraint(ConstraintType::HINGE) {}

    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    void setAngularOnly(bool angularOnly);
    bool getAngularOnly() const;
    void enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse);
    void enableMotor(bool enableMotor);
    bool getEnableAngularMotor() const;
    void setMaxMotorImpulse(float maxMotorImpulse);
    float getMaxMotorImpulse() const;
    float getMotorTargetVelosity() const;
    void setLimit(float low, float high, float softness = 0.9f, float biasFactor = 0.3f,
                  float relaxationFactor = 1.0f);
    float getLowerLimit() const;
    float getUpperLimit() const;
    void setAxis(const Vec3& axisInA);
    // The angle now, or the angle between two placements of the bodies.
    float getHingeAngle();
    float getHingeAngle(const Mat4& transA, const Mat4& transB);
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

private:
    btHingeConstraint* bt() const;
};

// The slider's number properties, each a getter and a setter of the
// Bullet constraint's value of the same name.
#define CC_SLIDER_NUMBERS(X) \
    X(LowerLinLimit) \
    X(UpperLinLimit) \
    X(LowerAngLimit) \
    X(UpperAngLimit) \
    X(SoftnessDirLin) \
    X(RestitutionDirLin) \
    X(DampingDirLin) \
    X(SoftnessDirAng) \
    X(RestitutionDirAng) \
    X(DampingDirAng) \
    X(SoftnessLimLin) \
    X(RestitutionLimLin) \
    X(DampingLimLin) \
    X(SoftnessLimAng) \
    X(RestitutionLimAng) \
    X(DampingLimAng) \
    X(SoftnessOrthoLin) \
    X(RestitutionOrthoLin) \
    X(DampingOrthoLin) \
    X(SoftnessOrthoAng) \
    X(RestitutionOrthoAng) \
    X(DampingOrthoAng) \
    X(TargetLinMotorVelocity) \
    X(MaxLinMotorForce) \
    X(TargetAngMotorVelocity) \
    X(MaxAngMotorForce)

// Lets two bodies slide along, and turn about, one axis.
class Physics3DSliderConstraint : public Physics3DConstraint {
public:
    static Physics3DSliderConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameInA,
                                             const Mat4& frameInB, bool useLinearReferenceFrameA);

    Physics3DSliderConstraint() : Physics3DConstraint(ConstraintType::SLIDER) {}

#define CC_SLIDER_NUMBER(Name) \
    float get##Name() const;   \
    void set##Name(float value);
    CC_SLIDER_NUMBERS(CC_SLIDER_NUMBER)
#undef CC_SLIDER_NUMBER

    void setPoweredLinMotor(bool onOff);
    bool getPoweredLinMotor() const;
    void setPoweredAngMotor(bool onOff);
    bool getPoweredAngMotor() const;
    float getLinearPos() const;
    float getAngularPos() const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);
    bool getUseLinearReferenceFrameA() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;

private:
    btSliderConstraint* bt() const;
};

// Keeps one body within a cone and a twist range about another.
class Physics3DConeTwistConstraint : public Physics3DConstraint {
public:
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, const Mat4& frameA);
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameA,
                                                const Mat4& frameB);

    Physics3DConeTwistConstraint() : Physics3DConstraint(ConstraintType::CONE_TWIST) {}

    void setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness = 1.0f,
                  float biasFactor = 0.3f, float relaxationFactor = 1.0f);
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    float getFixThresh() const;
    void setFixThresh(float fixThresh);
    float getSwingSpan1() const;
    float getSwingSpan2() const;
    float getTwistSpan() const;
    float getTwistAngle() const;
    void setDamping(float damping);
    void enableMotor(bool b);
    void setMaxMotorImpulse(float maxMotorImpulse);
    void setMaxMotorImpulseNormalized(float maxMotorImpulse);
    // The point on the cone's rim at that angle and distance.
    Vec3 GetPointForAngle(float fAngleInRadians, float fLength) const;

private:
    btConeTwistConstraint* bt() const;
};

// Limits each of the six degrees of freedom between a lower and an upper
// limit (lower above upper: free; equal: locked).
class Physics3D6DofConstraint : public Physics3DConstraint {
public:
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                           bool useLinearReferenceFrameB);
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameInA,
                                           const Mat4& frameInB, bool useLinearReferenceFrameA);

    Physics3D6DofConstraint() : Physics3DConstraint(ConstraintType::SIX_DOF) {}

    void setLinearLowerLimit(const Vec3& linearLower);
    Vec3 getLinearLowerLimit() const;
    void setLinearUpperLimit(const Vec3& linearUpper);
    Vec3 getLinearUpperLimit() const;
    void setAngularLowerLimit(const Vec3& angularLower);
    Vec3 getAngularLowerLimit() const;
    void setAngularUpperLimit(const Vec3& angularUpper);
    Vec3 getAngularUpperLimit() const;
    // 0 to 2 the linear axes, 3 to 5 the angular ones; false for others.
    bool isLimited(int limitIndex) const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

private:
    btGeneric6DofConstraint* bt() const;
};

} // namespace cc
