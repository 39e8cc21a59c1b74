/*
 * Builds Bullet joints between rigid bodies and passes reads and writes through to them. Creation
 * checks the numbers, looks up the Bullet bodies, constructs the joint and hands it to set, which
 * stores it with its body references. Later calls on a subclass fetch the joint through its bt and
 * fall back to zero, false or the identity when there is none. Setters check their numbers before
 * that, so a bad number is refused even on a constraint without a joint. Bodies that list a
 * constraint are recorded in it, and the destructor tells them before the joint goes.
 */
#include "physics3d/Physics3DConstraint.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>

#include "physics3d/Physics3DConvert.h"

namespace cc {

namespace {

// Folds two cases into one null: no body at all, and a body without a Bullet body. Callers must
// test the result, because the Bullet constructors take the body by reference.
btRigidBody* bulletBody(Physics3DRigidBody* body) { return body ? body->getRigidBody() : nullptr; }

// The refusal text in setOverrideNumSolverIterations spells this number out, so the two have to
// change together.
const int kMostSolverIterations = 1000;

// An infinite threshold never breaks; NaN and values below zero are refused.
void requireBreakingImpulse(float impulse)
{
    // Every comparison with NaN is false, so the negated test catches NaN along with the
    // negatives; a plain impulse < 0 would let NaN through. Both 0 and infinity pass.
    if (!(impulse >= 0))
        refuseNumber("the breaking impulse", "a number not below 0");
}

// The order of low and high is not checked, because Bullet reads a low above the high as no limit:
// 1 and -1 free the hinge, while two equal values lock it.
void requireLimit(float low, float high, float softness, float biasFactor, float relaxationFactor)
{
    requireFinite(low, "the lower limit");
    requireFinite(high, "the upper limit");
    requireFinite(softness, "the softness");
    requireFinite(biasFactor, "the bias factor");
    requireFinite(relaxationFactor, "the relaxation factor");
}

// Frame A is checked first, so when both frames are bad the refusal names frame A.
void requireFrames(const Mat4& frameA, const Mat4& frameB)
{
    requireFinite(frameA, "frame A");
    requireFinite(frameB, "frame B");
}

// The new constraint autoreleased when its init succeeded, else null (and
// gone when the init throws).
template <class C, class Init>
C* make(Init init)
{
    // The unique_ptr owns the new object while init runs, so a false return or a throw deletes it.
    // At that point no body lists it, and its destructor has nobody to tell.
    auto constraint = std::make_unique<C>();
    if (!init(constraint.get()))
        return nullptr;
    // The pool takes over the object's first reference, so a caller that wants to keep the
    // constraint must retain it. The release below then only ends the unique_ptr's ownership;
    // without it the object would be deleted here while the pool still names it.
    constraint->autorelease();
    return constraint.release();
}

} // namespace

// ---- Physics3DConstraint ----------------------------------------------------

Physics3DConstraint::~Physics3DConstraint()
{
    // The loop runs over a copy because unlistFrom erases from _listedBy, which would invalidate
    // the iteration if forgetConstraint calls it.
    for (Physics3DRigidBody* body : std::vector<Physics3DRigidBody*>(_listedBy))
        body->forgetConstraint(this);
    // The joint refers to the bodies' Bullet bodies, so it has to go while they are still
    // retained. Left to the members' own destruction, which runs in reverse order of declaration,
    // _bodyB and _bodyA would be released before _constraint.
    _constraint.reset();
}

// Removes one entry per call, so a body entered twice through listIn needs two calls. A body that
// is not listed is ignored.
void Physics3DConstraint::unlistFrom(Physics3DRigidBody* body)
{
    auto found = std::find(_listedBy.begin(), _listedBy.end(), body);
    if (found != _listedBy.end())
        _listedBy.erase(found);
}

// The constraint must not be null, as it is used at once. A joint tied to the world has null for
// the body on the world's side.
void Physics3DConstraint::set(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB)
{
    // An earlier joint is deleted here, before the assignments below release the bodies it refers
    // to.
    _constraint.reset(constraint);
    // Leads from the Bullet joint back to this object. It is a plain pointer and adds no
    // reference, so it does not keep the constraint alive.
    _constraint->setUserConstraintPtr(this);
    _bodyA = bodyA;
    _bodyB = bodyB;
}

float Physics3DConstraint::getBreakingImpulse() const
{
    return _constraint ? _constraint->getBreakingImpulseThreshold() : 0.0f;
}

// When the impulse in a step reaches the threshold, Bullet disables the joint rather than removing
// it. isEnabled then gives false, and setEnabled(true) puts the joint back to work.
void Physics3DConstraint::setBreakingImpulse(float impulse)
{
    requireBreakingImpulse(impulse);
    if (_constraint)
        _constraint->setBreakingImpulseThreshold(impulse);
}

bool Physics3DConstraint::isEnabled() const { return _constraint && _constraint->isEnabled(); }

void Physics3DConstraint::setEnabled(bool enabled)
{
    if (_constraint)
        _constraint->setEnabled(enabled);
}

// The 0 given without a joint differs from "no override", which Bullet marks with a count below 0.
int Physics3DConstraint::getOverrideNumSolverIterations() const
{
    return _constraint ? _constraint->getOverrideNumSolverIterations() : 0;
}

// Bullet's solver runs the largest count of any constraint on every row of
// the step: a count is at most kMostSolverIterations.
void Physics3DConstraint::setOverrideNumSolverIterations(int overideNumIterations)
{
    // Only the upper end is checked: 1000 passes, 1001 is refused, and -1 goes through to Bullet,
    // where it drops the override.
    if (overideNumIterations > kMostSolverIterations)
        refuseNumber("the solver iteration count", "at most 1000");
    if (_constraint)
        _constraint->setOverrideNumSolverIterations(overideNumIterations);
}

// ---- Physics3DPointToPointConstraint ----------------------------------------

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         const Vec3& pivotPointInA)
{
    return make<Physics3DPointToPointConstraint>([&](auto* c) { return c->init(rbA, pivotPointInA); });
}

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         Physics3DRigidBody* rbB,
                                                                         const Vec3& pivotPointInA,
                                                                         const Vec3& pivotPointInB)
{
    return make<Physics3DPointToPointConstraint>(
        [&](auto* c) { return c->init(rbA, rbB, pivotPointInA, pivotPointInB); });
}

// Ties the pivot to the world point where it lies at this moment, so the body must be in place
// first. An unrotated body at (10, 0, 0) with the pivot (1, 0, 0) is held at the world point (11,
// 0, 0).
bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA)
{
    // The number check comes before the body check, so a NaN pivot is refused even when rbA is
    // null.
    requireFinite(pivotPointInA, "the pivot in A");
    btRigidBody* a = bulletBody(rbA);
    if (!a)
        return false;
    set(new btPoint2PointConstraint(*a, toBullet(pivotPointInA)), rbA, nullptr);
    return true;
}

bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                           const Vec3& pivotPointInA, const Vec3& pivotPointInB)
{
    requireFinite(pivotPointInA, "the pivot in A");
    requireFinite(pivotPointInB, "the pivot in B");
    btRigidBody* a = bulletBody(rbA);
    btRigidBody* b = bulletBody(rbB);
    // A null second body does not turn this into the one-body form; it fails, and create gives
    // null.
    if (!a || !b)
        return false;
    set(new btPoint2PointConstraint(*a, *b, toBullet(pivotPointInA), toBullet(pivotPointInB)), rbA, rbB);
    return true;
}

// The cast is unchecked. It holds because this class's init functions put nothing but a
// btPoint2PointConstraint into _constraint; with no joint it gives null.
btPoint2PointConstraint* Physics3DPointToPointConstraint::bt() const
{
    return static_cast<btPoint2PointConstraint*>(_constraint.get());
}

void Physics3DPointToPointConstraint::setPivotPointInA(const Vec3& pivotA)
{
    requireFinite(pivotA, "the pivot in A");
    if (auto* c = bt())
        c->setPivotA(toBullet(pivotA));
}

// In a one-body joint the B side is the world, so pivotB is then a world position and this call
// moves the anchor itself.
void Physics3DPointToPointConstraint::setPivotPointInB(const Vec3& pivotB)
{
    requireFinite(pivotB, "the pivot in B");
    if (auto* c = bt())
        c->setPivotB(toBullet(pivotB));
}

Vec3 Physics3DPointToPointConstraint::getPivotPointInA() const
{
    auto* c = bt();
    return c ? fromBullet(c->getPivotInA()) : Vec3::ZERO;
}

// For a one-body joint this reads back the world anchor, (11, 0, 0) in the example at the one-body
// init.
Vec3 Physics3DPointToPointConstraint::getPivotPointInB() const
{
    auto* c = bt();
    return c ? fromBullet(c->getPivotInB()) : Vec3::ZERO;
}

// ---- Physics3DHingeConstraint -----------------------------------------------

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Vec3& pivotInA,
                                                           const Vec3& axisInA, bool useReferenceFrameA)
{
    // The checks run ahead of make, so refused numbers never get as far as creating an object.
    requireFinite(pivotInA, "the pivot in A");
    requireDirection(axisInA, "the axis in A");
    // Since set is protected, the lambda sits inside a member function and takes a pointer to this
    // very class; a free helper such as make could not call set itself.
    return make<Physics3DHingeConstraint>([&](Physics3DHingeConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        if (a)
            c->set(new btHingeConstraint(*a, toBullet(pivotInA), toBullet(axisInA), useReferenceFrameA), rbA,
                   nullptr);
        // Tells make whether set ran. On false the empty wrapper is deleted and create gives null.
        return a != nullptr;
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                                           bool useReferenceFrameA)
{
    // The frame carries both parts of the hinge: its origin is the pivot and its z axis the
    // turning axis. That is why no separate direction is checked here.
    requireFinite(rbAFrame, "frame A");
    return make<Physics3DHingeConstraint>([&](Physics3DHingeConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        if (a)
            c->set(new btHingeConstraint(*a, toBullet(rbAFrame), useReferenceFrameA), rbA, nullptr);
        return a != nullptr;
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Vec3& pivotInA, const Vec3& pivotInB,
                                                           const Vec3& axisInA, const Vec3& axisInB,
                                                           bool useReferenceFrameA)
{
    // Pivots and axes are given in each body's own space. For unrotated bodies at x = 0 and x = 4
    // that meet at x = 2, the pivots are (2, 0, 0) in A and (-2, 0, 0) in B.
    requireFinite(pivotInA, "the pivot in A");
    requireFinite(pivotInB, "the pivot in B");
    requireDirection(axisInA, "the axis in A");
    requireDirection(axisInB, "the axis in B");
    return make<Physics3DHingeConstraint>([&](Physics3DHingeConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        btRigidBody* b = bulletBody(rbB);
        if (a && b)
            c->set(new btHingeConstraint(*a, *b, toBullet(pivotInA), toBullet(pivotInB), toBullet(axisInA),
                                         toBullet(axisInB), useReferenceFrameA),
                   rbA, rbB);
        return a && b;
    });
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Mat4& rbAFrame, const Mat4& rbBFrame,
                                                           bool useReferenceFrameA)
{
    // The two frames should describe the same hinge seen from each body; where they disagree, the
    // solver pulls the bodies together until they match.
    requireFrames(rbAFrame, rbBFrame);
    return make<Physics3DHingeConstraint>([&](Physics3DHingeConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        btRigidBody* b = bulletBody(rbB);
        if (a && b)
            c->set(new btHingeConstraint(*a, *b, toBullet(rbAFrame), toBullet(rbBFrame), useReferenceFrameA), rbA,
                   rbB);
        return a && b;
    });
}

// Unchecked cast, valid as long as the create functions of this class hand set nothing but a
// btHingeConstraint.
btHingeConstraint* Physics3DHingeConstraint::bt() const { return static_cast<btHingeConstraint*>(_constraint.get()); }

Mat4 Physics3DHingeConstraint::getAFrame() const
{
    auto* c = bt();
    return c ? fromBullet(c->getAFrame()) : Mat4::IDENTITY;
}

Mat4 Physics3DHingeConstraint::getBFrame() const
{
    auto* c = bt();
    return c ? fromBullet(c->getBFrame()) : Mat4::IDENTITY;
}

// Bullet keeps one frame per body for a hinge, so this reads the same frame as getAFrame, and
// getFrameOffsetB the same as getBFrame.
Mat4 Physics3DHingeConstraint::getFrameOffsetA() const
{
    auto* c = bt();
    return c ? fromBullet(c->getFrameOffsetA()) : Mat4::IDENTITY;
}

Mat4 Physics3DHingeConstraint::getFrameOffsetB() const
{
    auto* c = bt();
    return c ? fromBullet(c->getFrameOffsetB()) : Mat4::IDENTITY;
}

// Both frames are checked before either is written, so a refusal leaves the joint as it was.
void Physics3DHingeConstraint::setFrames(const Mat4& frameA, const Mat4& frameB)
{
    requireFrames(frameA, frameB);
    if (auto* c = bt())
        c->setFrames(toBullet(frameA), toBullet(frameB));
}

// When set, the joint constrains rotation only and no longer holds the two pivots together.
void Physics3DHingeConstraint::setAngularOnly(bool angularOnly)
{
    if (auto* c = bt())
        c->setAngularOnly(angularOnly);
}

bool Physics3DHingeConstraint::getAngularOnly() const
{
    auto* c = bt();
    return c && c->getAngularOnly();
}

// Sets the switch, the speed and the strength in one call. The numbers are checked even when
// enableMotor is false, because Bullet stores them for a later enableMotor(true).
void Physics3DHingeConstraint::enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse)
{
    requireFinite(targetVelocity, "the target velocity");
    requireNonNegative(maxMotorImpulse, "the maximum motor impulse");
    if (auto* c = bt())
        c->enableAngularMotor(enableMotor, targetVelocity, maxMotorImpulse);
}

// Flips the switch alone; the target velocity and maximum impulse stay as last set.
void Physics3DHingeConstraint::enableMotor(bool enableMotor)
{
    if (auto* c = bt())
        c->enableMotor(enableMotor);
}

bool Physics3DHingeConstraint::getEnableAngularMotor() const
{
    auto* c = bt();
    return c && c->getEnableAngularMotor();
}

void Physics3DHingeConstraint::setMaxMotorImpulse(float maxMotorImpulse)
{
    requireNonNegative(maxMotorImpulse, "the maximum motor impulse");
    if (auto* c = bt())
        c->setMaxMotorImpulse(maxMotorImpulse);
}

float Physics3DHingeConstraint::getMaxMotorImpulse() const
{
    auto* c = bt();
    return c ? c->getMaxMotorImpulse() : 0.0f;
}

// Reads the speed given to enableAngularMotor, the one function of this class that sets it.
float Physics3DHingeConstraint::getMotorTargetVelosity() const
{
    auto* c = bt();
    return c ? c->getMotorTargetVelocity() : 0.0f;
}

void Physics3DHingeConstraint::setLimit(float low, float high, float softness, float biasFactor,
                                        float relaxationFactor)
{
    requireLimit(low, high, softness, biasFactor, relaxationFactor);
    if (auto* c = bt())
        c->setLimit(low, high, softness, biasFactor, relaxationFactor);
}

float Physics3DHingeConstraint::getLowerLimit() const
{
    auto* c = bt();
    return c ? c->getLowerLimit() : 0.0f;
}

float Physics3DHingeConstraint::getUpperLimit() const
{
    auto* c = bt();
    return c ? c->getUpperLimit() : 0.0f;
}

// Turns the hinge to a new axis in A's space. A vector of nearly zero length is ignored and the
// old axis stays, unlike in create, where the axis goes straight to requireDirection.
void Physics3DHingeConstraint::setAxis(const Vec3& axisInA)
{
    // This check precedes the zero test so that NaN and infinity are refused before any arithmetic
    // is done on them.
    requireFinite(axisInA, "the axis");
    btVector3 axis = toBullet(axisInA);
    if (axis.fuzzyZero())
        return;  // no direction to turn about
    requireDirection(axisInA, "the axis");
    if (auto* c = bt())
        c->setAxis(axis);
}

// Worked out from the bodies' placements at the time of the call, not from a value stored by the
// last step.
float Physics3DHingeConstraint::getHingeAngle()
{
    auto* c = bt();
    return c ? c->getHingeAngle() : 0.0f;
}

// Uses the given placements in place of the bodies' own and moves nothing, which allows a pose to
// be tested before it is applied.
float Physics3DHingeConstraint::getHingeAngle(const Mat4& transA, const Mat4& transB)
{
    requireFrames(transA, transB);
    auto* c = bt();
    return c ? c->getHingeAngle(toBullet(transA), toBullet(transB)) : 0.0f;
}

bool Physics3DHingeConstraint::getUseFrameOffset() const
{
    auto* c = bt();
    return c && c->getUseFrameOffset();
}

void Physics3DHingeConstraint::setUseFrameOffset(bool frameOffsetOnOff)
{
    if (auto* c = bt())
        c->setUseFrameOffset(frameOffsetOnOff);
}

// ---- Physics3DSliderConstraint ----------------------------------------------

Physics3DSliderConstraint* Physics3DSliderConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                             const Mat4& frameInA, const Mat4& frameInB,
                                                             bool useLinearReferenceFrameA)
{
    // Both bodies are required, as the slider has no form tied to the world. The bodies slide
    // along the x axis of these frames.
    requireFrames(frameInA, frameInB);
    return make<Physics3DSliderConstraint>([&](Physics3DSliderConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        btRigidBody* b = bulletBody(rbB);
        if (a && b)
            c->set(new btSliderConstraint(*a, *b, toBullet(frameInA), toBullet(frameInB), useLinearReferenceFrameA),
                   rbA, rbB);
        return a && b;
    });
}

btSliderConstraint* Physics3DSliderConstraint::bt() const
{
    return static_cast<btSliderConstraint*>(_constraint.get());
}

// Defines the getter and setter for one property. For LowerLinLimit it yields getLowerLinLimit and
// setLowerLinLimit, and #Name puts the text "LowerLinLimit" into the refusal. Only finiteness is
// checked, so negative values pass, as a lower limit of -2 needs.
#define CC_SLIDER_NUMBER(Name)                          \
    float Physics3DSliderConstraint::get##Name() const  \
    {                                                   \
        auto* c = bt();                                 \
        return c ? c->get##Name() : 0.0f;               \
    }                                                   \
    void Physics3DSliderConstraint::set##Name(float value) \
    {                                                   \
        requireFinite(value, #Name);                    \
        if (auto* c = bt())                             \
            c->set##Name(value);                        \
    }
// The header declares its functions from this same list, so declarations and definitions cannot
// drift apart. A new entry needs a getter and a setter of that name in btSliderConstraint, or this
// expansion does not compile.
CC_SLIDER_NUMBERS(CC_SLIDER_NUMBER)
#undef CC_SLIDER_NUMBER

void Physics3DSliderConstraint::setPoweredLinMotor(bool onOff)
{
    // Only the switch. The motor takes its speed from TargetLinMotorVelocity and its strength from
    // MaxLinMotorForce, which are set on their own.
    if (auto* c = bt())
        c->setPoweredLinMotor(onOff);
}

bool Physics3DSliderConstraint::getPoweredLinMotor() const
{
    auto* c = bt();
    return c && c->getPoweredLinMotor();
}

void Physics3DSliderConstraint::setPoweredAngMotor(bool onOff)
{
    // The angular motor is independent of the linear one and uses TargetAngMotorVelocity and
    // MaxAngMotorForce.
    if (auto* c = bt())
        c->setPoweredAngMotor(onOff);
}

bool Physics3DSliderConstraint::getPoweredAngMotor() const
{
    auto* c = bt();
    return c && c->getPoweredAngMotor();
}

// Gives the position Bullet stored when it last prepared the joint for solving. A body moved by
// hand since then does not show until the next step.
float Physics3DSliderConstraint::getLinearPos() const
{
    auto* c = bt();
    return c ? c->getLinearPos() : 0.0f;
}

// Stored during a step like the linear position, so it can lag behind the bodies in the same way.
float Physics3DSliderConstraint::getAngularPos() const
{
    auto* c = bt();
    return c ? c->getAngularPos() : 0.0f;
}

bool Physics3DSliderConstraint::getUseFrameOffset() const
{
    auto* c = bt();
    return c && c->getUseFrameOffset();
}

void Physics3DSliderConstraint::setUseFrameOffset(bool frameOffsetOnOff)
{
    if (auto* c = bt())
        c->setUseFrameOffset(frameOffsetOnOff);
}

// The choice is made in create; this class has no setter for it.
bool Physics3DSliderConstraint::getUseLinearReferenceFrameA() const
{
    auto* c = bt();
    return c && c->getUseLinearReferenceFrameA();
}

void Physics3DSliderConstraint::setFrames(const Mat4& frameA, const Mat4& frameB)
{
    requireFrames(frameA, frameB);
    if (auto* c = bt())
        c->setFrames(toBullet(frameA), toBullet(frameB));
}

Mat4 Physics3DSliderConstraint::getFrameOffsetA() const
{
    auto* c = bt();
    return c ? fromBullet(c->getFrameOffsetA()) : Mat4::IDENTITY;
}

Mat4 Physics3DSliderConstraint::getFrameOffsetB() const
{
    auto* c = bt();
    return c ? fromBullet(c->getFrameOffsetB()) : Mat4::IDENTITY;
}

// ---- Physics3DConeTwistConstraint -------------------------------------------

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, const Mat4& frameA)
{
    // One-body form: the body is A, and getBodyB gives null.
    requireFinite(frameA, "frame A");
    return make<Physics3DConeTwistConstraint>([&](Physics3DConeTwistConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        if (a)
            c->set(new btConeTwistConstraint(*a, toBullet(frameA)), rbA, nullptr);
        return a != nullptr;
    });
}

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                                   const Mat4& frameA, const Mat4& frameB)
{
    // Each frame is in its own body's space, and the twist is measured about the frames' x axis.
    requireFrames(frameA, frameB);
    return make<Physics3DConeTwistConstraint>([&](Physics3DConeTwistConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        btRigidBody* b = bulletBody(rbB);
        if (a && b)
            c->set(new btConeTwistConstraint(*a, *b, toBullet(frameA), toBullet(frameB)), rbA, rbB);
        return a && b;
    });
}

btConeTwistConstraint* Physics3DConeTwistConstraint::bt() const
{
    return static_cast<btConeTwistConstraint*>(_constraint.get());
}

void Physics3DConeTwistConstraint::setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness,
                                            float biasFactor, float relaxationFactor)
{
    // The spans need names of their own in a refusal, so the checks are written out here instead
    // of going through requireLimit.
    requireFinite(swingSpan1, "the first swing span");
    requireFinite(swingSpan2, "the second swing span");
    requireFinite(twistSpan, "the twist span");
    requireFinite(softness, "the softness");
    requireFinite(biasFactor, "the bias factor");
    requireFinite(relaxationFactor, "the relaxation factor");
    if (auto* c = bt())
        c->setLimit(swingSpan1, swingSpan2, twistSpan, softness, biasFactor, relaxationFactor);
}

Mat4 Physics3DConeTwistConstraint::getAFrame() const
{
    auto* c = bt();
    return c ? fromBullet(c->getAFrame()) : Mat4::IDENTITY;
}

Mat4 Physics3DConeTwistConstraint::getBFrame() const
{
    auto* c = bt();
    return c ? fromBullet(c->getBFrame()) : Mat4::IDENTITY;
}

Mat4 Physics3DConeTwistConstraint::getFrameOffsetA() const
{
    auto* c = bt();
    return c ? fromBullet(c->getFrameOffsetA()) : Mat4::IDENTITY;
}

Mat4 Physics3DConeTwistConstraint::getFrameOffsetB() const
{
    auto* c = bt();
    return c ? fromBullet(c->getFrameOffsetB()) : Mat4::IDENTITY;
}

void Physics3DConeTwistConstraint::setFrames(const Mat4& frameA, const Mat4& frameB)
{
    requireFrames(frameA, frameB);
    if (auto* c = bt())
        c->setFrames(toBullet(frameA), toBullet(frameB));
}

float Physics3DConeTwistConstraint::getFixThresh() const
{
    auto* c = bt();
    return c ? c->getFixThresh() : 0.0f;
}

// Bullet treats a swing span below this threshold as locked: with a threshold of 0.05, a span of
// 0.02 does not swing.
void Physics3DConeTwistConstraint::setFixThresh(float fixThresh)
{
    requireFinite(fixThresh, "the fix threshold");
    if (auto* c = bt())
        c->setFixThresh(fixThresh);
}

float Physics3DConeTwistConstraint::getSwingSpan1() const
{
    auto* c = bt();
    return c ? c->getSwingSpan1() : 0.0f;
}

float Physics3DConeTwistConstraint::getSwingSpan2() const
{
    auto* c = bt();
    return c ? c->getSwingSpan2() : 0.0f;
}

float Physics3DConeTwistConstraint::getTwistSpan() const
{
    auto* c = bt();
    return c ? c->getTwistSpan() : 0.0f;
}

// Reads the twist Bullet stored in its last step, not one worked out from the bodies' present
// placements.
float Physics3DConeTwistConstraint::getTwistAngle() const
{
    auto* c = bt();
    return c ? c->getTwistAngle() : 0.0f;
}

void Physics3DConeTwistConstraint::setDamping(float damping)
{
    requireFinite(damping, "the damping");
    if (auto* c = bt())
        c->setDamping(damping);
}

void Physics3DConeTwistConstraint::enableMotor(bool b)
{
    if (auto* c = bt())
        c->enableMotor(b);
}

// Shares one stored number with setMaxMotorImpulseNormalized. The later call wins, and it also
// decides whether Bullet scales the number.
void Physics3DConeTwistConstraint::setMaxMotorImpulse(float maxMotorImpulse)
{
    requireNonNegative(maxMotorImpulse, "the maximum motor impulse");
    if (auto* c = bt())
        c->setMaxMotorImpulse(maxMotorImpulse);
}

// Here Bullet takes the number as relative and scales it by the bodies' resistance to turning, so
// one value suits light and heavy bodies alike.
void Physics3DConeTwistConstraint::setMaxMotorImpulseNormalized(float maxMotorImpulse)
{
    requireNonNegative(maxMotorImpulse, "the maximum motor impulse");
    if (auto* c = bt())
        c->setMaxMotorImpulseNormalized(maxMotorImpulse);
}

// The rim follows the swing spans, so the result changes with setLimit.
Vec3 Physics3DConeTwistConstraint::GetPointForAngle(float fAngleInRadians, float fLength) const
{
    requireFinite(fAngleInRadians, "the angle");
    requireFinite(fLength, "the length");
    auto* c = bt();
    return c ? fromBullet(c->GetPointForAngle(fAngleInRadians, fLength)) : Vec3::ZERO;
}

// ---- Physics3D6DofConstraint ------------------------------------------------

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameB)
{
    // The single body is B here, while the one-body forms of the other constraints make it A.
    // getBodyA therefore gives null and getBodyB gives the body.
    requireFinite(frameInB, "frame B");
    return make<Physics3D6DofConstraint>([&](Physics3D6DofConstraint* c) {
        btRigidBody* b = bulletBody(rbB);
        if (b)
            c->set(new btGeneric6DofConstraint(*b, toBullet(frameInB), useLinearReferenceFrameB), nullptr, rbB);
        return b != nullptr;
    });
}

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                         const Mat4& frameInA, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameA)
{
    requireFrames(frameInA, frameInB);
    return make<Physics3D6DofConstraint>([&](Physics3D6DofConstraint* c) {
        btRigidBody* a = bulletBody(rbA);
        btRigidBody* b = bulletBody(rbB);
        // A null rbA does not fall back to the one-body form; the creation fails.
        if (a && b)
            c->set(new btGeneric6DofConstraint(*a, *b, toBullet(frameInA), toBullet(frameInB),
                                               useLinearReferenceFrameA),
                   rbA, rbB);
        return a && b;
    });
}

btGeneric6DofConstraint* Physics3D6DofConstraint::bt() const
{
    return static_cast<btGeneric6DofConstraint*>(_constraint.get());
}

// Lower and upper limits are set apart and never compared here, because a lower above the upper is
// a legal way to free an axis. Between the two calls the joint may hold a mixed pair.
void Physics3D6DofConstraint::setLinearLowerLimit(const Vec3& linearLower)
{
    requireFinite(linearLower, "the linear lower limit");
    if (auto* c = bt())
        c->setLinearLowerLimit(toBullet(linearLower));
}

Vec3 Physics3D6DofConstraint::getLinearLowerLimit() const
{
    // Bullet fills the vector through a reference, so it starts at zero to give a defined result
    // when there is no joint.
    btVector3 v(0, 0, 0);
    if (auto* c = bt())
        c->getLinearLowerLimit(v);
    return fromBullet(v);
}

void Physics3D6DofConstraint::setLinearUpperLimit(const Vec3& linearUpper)
{
    requireFinite(linearUpper, "the linear upper limit");
    if (auto* c = bt())
        c->setLinearUpperLimit(toBullet(linearUpper));
}

Vec3 Physics3D6DofConstraint::getLinearUpperLimit() const
{
    btVector3 v(0, 0, 0);
    if (auto* c = bt())
        c->getLinearUpperLimit(v);
    return fromBullet(v);
}

// Bullet brings each angle into the range from -pi to pi, so 4 is kept as about -2.28 and
// getAngularLowerLimit returns that. The upper limit is treated alike.
void Physics3D6DofConstraint::setAngularLowerLimit(const Vec3& angularLower)
{
    requireFinite(angularLower, "the angular lower limit");
    if (auto* c = bt())
        c->setAngularLowerLimit(toBullet(angularLower));
}

Vec3 Physics3D6DofConstraint::getAngularLowerLimit() const
{
    btVector3 v(0, 0, 0);
    if (auto* c = bt())
        c->getAngularLowerLimit(v);
    return fromBullet(v);
}

void Physics3D6DofConstraint::setAngularUpperLimit(const Vec3& angularUpper)
{
    requireFinite(angularUpper, "the angular upper limit");
    if (auto* c = bt())
        c->setAngularUpperLimit(toBullet(angularUpper));
}

Vec3 Physics3D6DofConstraint::getAngularUpperLimit() const
{
    btVector3 v(0, 0, 0);
    if (auto* c = bt())
        c->getAngularUpperLimit(v);
    return fromBullet(v);
}

// An axis counts as limited when its upper limit is not below its lower one: 0 and 0 give true, 1
// and -1 give false.
bool Physics3D6DofConstraint::isLimited(int limitIndex) const
{
    auto* c = bt();
    // The range test must stand before the call, since Bullet uses the index on its axis arrays
    // unchecked; -1 or 6 would read outside them.
    return c && limitIndex >= 0 && limitIndex < 6 && c->isLimited(limitIndex);
}

bool Physics3D6DofConstraint::getUseFrameOffset() const
{
    auto* c = bt();
    return c && c->getUseFrameOffset();
}

void Physics3D6DofConstraint::setUseFrameOffset(bool frameOffsetOnOff)
{
    if (auto* c = bt())
        c->setUseFrameOffset(frameOffsetOnOff);
}

} // namespace cc
