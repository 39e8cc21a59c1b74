// A rigid body on chipmunk, attached to a node as its physics body: shapes,
// mass and moment (from the shapes' densities unless set), velocities,
// damping and limits, forces and impulses, gravity switch, resting, masks
// and group applied to its shapes. A body joins the physics world of its
// node's scene when the node enters it; the world keeps node and body in
// step both ways every frame.
#pragma once

#include <vector>

#include "base/Component.h"
#include "base/Field.h"
#include "base/Vector.h"
#include "math/Math.h"
#include "records/PhysicsRecords.h"

// Only declared here, so including this header does not pull in chipmunk. Code that calls chipmunk
// on the pointer has to include its headers itself.
struct cpBody;

namespace cc {

class PhysicsShape;
class PhysicsWorld;
class PhysicsJoint;
class Node;

// The material of a body created without one.
const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

// Mass, moment, damping, limits, masks and group are answered from fields of this object, not read
// back from chipmunk. A value changed directly on the cpBody therefore does not show in those
// getters.
class PhysicsBody : public Component {
public:
    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    // Both arguments are floats, mass first, so a swapped pair compiles without a warning.
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    // The pointer carries no length, so count must not exceed the number of points in the array.
    // The same holds for the edge polygon and the edge chain.
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    // The border comes before the offset here, while createBox takes the offset straight after the
    // material. To give an offset, a caller must also write out the border.
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);

    PhysicsBody();
    ~PhysicsBody() override;

    // Shapes.
    PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    // A literal 0 selects this overload and is taken as a tag, while nullptr selects the one that
    // takes a shape.
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    // Returns the live list, not a copy. A loop that adds or removes shapes on the way should walk
    // its own copy, since the change can invalidate the iterators.
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.front(); }
    PhysicsShape* getShape(int tag) const;

    // Motion.
    void applyForce(const Vec2& force, const Vec2& offset = Vec2::ZERO);
    void resetForces();
    void applyImpulse(const Vec2& impulse, const Vec2& offset = Vec2::ZERO);
    void applyTorque(float torque);
    void setVelocity(const Vec2& velocity);
    Vec2 getVelocity();
    void setAngularVelocity(float velocity);
    float getAngularVelocity();
    Vec2 getVelocityAtLocalPoint(const Vec2& point);
    Vec2 getVelocityAtWorldPoint(const Vec2& point);
    float getVelocityLimit() const { return _velocityLimit; }
    void setVelocityLimit(float limit);
    float getAngularVelocityLimit() const { return _angularVelocityLimit; }
    void setAngularVelocityLimit(float limit);
    float getLinearDamping() const { return _linearDamping; }
    void setLinearDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    void setAngularDamping(float damping);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setGravityEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setRotationEnable(bool enable);
    bool isDynamic() const { return _dynamic; }
    void setDynamic(bool dynamic);
    bool isResting() const;
    // Can be const because no field of this object changes; constness does not reach through the
    // _cpBody pointer.
    void setResting(bool rest) const;

    // Mass and moment.
    void setMass(float mass);
    float getMass() const { return _mass; }
    void addMass(float mass);
    void setMoment(float moment);
    float getMoment() const { return _moment; }
    void addMoment(float moment);

    // Placement: the owner's position in world space, plus the offset.
    Vec2 getPosition() const;
    float getRotation() const;
    void setPositionOffset(const Vec2& offset);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    // Joints use this to bring anchors of two different bodies into one common space before
    // measuring the distance between them.
    Vec2 local2World(const Vec2& point);
    Vec2 world2Local(const Vec2& point);

    // Filtering, applied to every shape.
    void setCategoryBitmask(int bitmask);
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setContactTestBitmask(int bitmask);
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setCollisionBitmask(int bitmask);
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setGroup(int group);
    int getGroup() const { return _group; }
    CC_FIELD(int, _tag, Tag, 0)

    Node* getNode() const { return _owner; }
    PhysicsWorld* getWorld() const { return _world; }
    // Also the live list. Deleting a joint calls removeJointRecord on both of its bodies, which
    // changes this list, so a loop that deletes joints needs a copy.
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    void removeFromWorld();
    // Joints hand this pointer to their constraints, which keep it as a raw pointer. The
    // constraints must be gone before the cpBody is freed.
    cpBody* getCPBody() const { return _cpBody; }

    void onEnter() override;
    void onExit() override;
    void setOwner(Node* owner) override;

    // Engine side: world membership, joints and the node synchronisation.
    void setWorld(PhysicsWorld* world) { _world = world; }
    // Called by PhysicsJoint::init on both bodies of the joint. It takes no ownership and does not
    // look for duplicates, so each call needs one matching removeJointRecord.
    void addJointRecord(PhysicsJoint* joint) { _joints.push_back(joint); }
    // The joint's destructor calls this, so it must not delete the joint itself.
    void removeJointRecord(PhysicsJoint* joint);
    void syncFromNode();
    void syncToNode();

    // The largest finite float, so no finite speed lies above it. It lets a limit that was not set
    // be compared like any other.
    static constexpr float PHYSICS_NO_LIMIT = 3.4028234663852886e+38f;

private:
    void applyMassAndMoment();
    // chipmunk's own velocity update unless gravity, damping or limits differ.
    void chooseVelocityUpdate();

    float _velocityLimit = PHYSICS_NO_LIMIT;
    float _angularVelocityLimit = PHYSICS_NO_LIMIT;
    // Zero is the value for no extra damping, both here and for the angular one.
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;

    cpBody* _cpBody = nullptr;
    Vector<PhysicsShape*> _shapes;
    // Plain pointers to joints that register and unregister themselves; the list does not keep
    // them alive.
    std::vector<PhysicsJoint*> _joints;
    PhysicsWorld* _world = nullptr;
    float _mass = 1.0f;
    float _moment = 200.0f;
    bool _massDefault = true;
    bool _momentDefault = true;
    bool _dynamic = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    Vec2 _positionOffset;
    float _rotationOffset = 0.0f;
    // -1 has all 32 bits set, so a bitwise AND with another mask gives that mask back: -1 & 6 is
    // 6. The collision mask starts the same way.
    int _categoryBitmask = -1;
    // No bit is set, so a bitwise AND with any category gives 0 until a mask is chosen.
    int _contactTestBitmask = 0;
    int _collisionBitmask = -1;
    int _group = 0;
    // The owner's placement at the last synchronisation.
    Vec2 _syncedPosition;
    float _syncedRotation = 0.0f;
    // A flag of its own is needed because position zero with rotation zero is also a real
    // placement.
    bool _synced = false;
};

} // namespace cc
