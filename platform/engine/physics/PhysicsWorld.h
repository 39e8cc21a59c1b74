// The physics world of a physics scene, on a chipmunk space: gravity, speed,
// update rate, fixed sub-steps, auto stepping from the frame, bodies and
// joints, point, rectangle and ray queries, and contact events dispatched
// through the event dispatcher, debug drawing of shapes, joints and contact
// points as the mask says. The scene owns it; a world is a plain object
// whose script userdata reads as null once it is deleted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/Types.h"
#include "base/Vector.h"
#include "math/Math.h"
#include "records/PhysicsRecords.h"

struct cpSpace;
struct cpArbiter;
struct cpCollisionHandler;

namespace cc {

class PhysicsBody;
class PhysicsJoint;
class PhysicsShape;
class Renderer;
class Scene;
class TrianglesCommand;

class PhysicsWorld;
using PhysicsQueryPointCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryRectCallbackFunc = PhysicsQueryPointCallbackFunc;
using PhysicsRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;

class PhysicsWorld {
public:
    static constexpr int DEBUGDRAW_NONE = 0x00;
    static constexpr int DEBUGDRAW_SHAPE = 0x01;
    static constexpr int DEBUGDRAW_JOINT = 0x02;
    static constexpr int DEBUGDRAW_CONTACT = 0x04;
    static constexpr int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    void removeBody(int tag);
    void removeAllBodies();
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;

    void addJoint(PhysicsJoint* joint);
    void removeJoint(PhysicsJoint* joint, bool destroy = true);
    void removeAllJoints(bool destroy = true);

    void queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data);
    void queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data);
    void rayCast(PhysicsRayCastCallbackFunc func, const Vec2& start, const Vec2& end, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    Scene& getScene() const { return _scene; }
    Vec2 getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    void setSpeed(float speed);
    int getUpdateRate() const { return _updateRate; }
    void setUpdateRate(int rate) { _updateRate = rate > 0 ? rate : 1; }
    int getFixedUpdateRate() const { return _fixedRate; }
    void setFixedUpdateRate(int rate) { _fixedRate = rate > 0 ? rate : 0; }
    // Chipmunk steps per world step: 1 to kMostSubsteps, a larger count
    // taken as the most.
    static constexpr int kMostSubsteps = 16;
    int getSubsteps() const { return _substeps; }
    void setSubsteps(int steps) { _substeps = std::clamp(steps, 1, kMostSubsteps); }
    bool isAutoStep() const { return _autoStep; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    int getDebugDrawMask() const { return _debugDrawMask; }
    void setDebugDrawMask(int mask) { _debugDrawMask = mask; }
    // Colours of the debug lines: shape outlines, joints, contact points.
    static const Color4B DEBUG_SHAPE_COLOR;
    static const Color4B DEBUG_JOINT_COLOR;
    static const Color4B DEBUG_CONTACT_COLOR;
    // Queues the lines the debug mask asks for, in world coordinates above
    // everything else of the pass; nothing for a null renderer or mask 0.
    void debugDraw(Renderer* renderer);

    // The chipmunk steps run since the world was made.
    uint64_t getSpaceStepsRun() const { return _spaceStepsRun; }

    // A step of `delta` seconds (times the speed), whether auto stepping or not.
    void step(float delta);
    // The frame's step: only when auto stepping.
    void update(float delta);

    cpSpace* getSpace() const { return _space; }
    // Solve events are looked at once some shape asks for contact reports.
    void enableContactEvents();
    bool isLocked() const { return _locked; }
    // Puts the joint's constraints into the space while it is enabled and
    // solvable, takes them out otherwise; nothing while the space steps.
    void placeJointConstraints(PhysicsJoint* joint);

private:
    // frame: the director's step of a frame, whose length the load decides.
    void simulate(float delta, bool frame);
    // The frames' time in world steps of one length; keeps what is left.
    void stepFrameTime(float time);
    void spaceStep(float dt);
    void removeBodyNow(PhysicsBody* body);
    void addBodyToSpace(PhysicsBody* body);
    void addJointToSpace(PhysicsJoint* joint);
    void flushPending();

    static unsigned char onBegin(cpArbiter* arb, cpSpace* space, void* data);
    static unsigned char onPreSolve(cpArbiter* arb, cpSpace* space, void* data);
    static void onPostSolve(cpArbiter* arb, cpSpace* space, void* data);
    static void onSeparate(cpArbiter* arb, cpSpace* space, void* data);

    Scene& _scene;
    cpSpace* _space = nullptr;
    cpCollisionHandler* _handler = nullptr;
    Vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;
    Vector<PhysicsBody*> _pendingRemovals;
    std::vector<PhysicsJoint*> _pendingJoints;
    Vec2 _gravity{0.0f, -98.0f};
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _updateTime = 0.0f;
    // Frame time not stepped yet: less than a step.
    float _frameTimeLeft = 0.0f;
    int _fixedRate = 0;
    float _fixedTime = 0.0f;
    int _substeps = 1;
    uint64_t _spaceStepsRun = 0;
    bool _autoStep = true;
    bool _locked = false;
    int _debugDrawMask = DEBUGDRAW_NONE;
    std::unique_ptr<TrianglesCommand> _debugCommand;
};

} // namespace cc
