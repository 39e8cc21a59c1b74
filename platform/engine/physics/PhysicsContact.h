// Contacts between two shapes and the listeners that receive them. A contact
// is a custom event that lives from its begin to its separate; the world
// dispatches it through the event dispatcher at begin, pre-solve,
// post-solve and separate. The solve records exist only while their event
// is dispatched.
#pragma once

#include <functional>

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "math/Math.h"
#include "records/PhysicsRecords.h"

struct cpArbiter;

namespace cc {

class PhysicsShape;
class PhysicsBody;
class PhysicsWorld;

class PhysicsContact : public EventCustom {
public:
    enum class EventCode { NONE, BEGIN, PRESOLVE, POSTSOLVE, SEPARATE };
    static const char* const PHYSICSCONTACT_EVENT_NAME;

    PhysicsContact(PhysicsShape* a, PhysicsShape* b);

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    const PhysicsContactData* getContactData() const { return _hasData ? &_contactData : nullptr; }
    const PhysicsContactData* getPreContactData() const { return _hasPreData ? &_preContactData : nullptr; }
    EventCode getEventCode() const { return _eventCode; }

    // Engine side: the stage being dispatched and the listeners' verdict.
    void setEventCode(EventCode code) { _eventCode = code; }
    void setContactData(const PhysicsContactData& data);
    bool getResult() const { return _result; }
    void setResult(bool result) { _result = result; }

private:
    PhysicsShape* _shapeA;
    PhysicsShape* _shapeB;
    EventCode _eventCode = EventCode::NONE;
    PhysicsContactData _contactData;
    PhysicsContactData _preContactData;
    bool _hasData = false;
    bool _hasPreData = false;
    bool _result = true;
};

// The contact's surface values before the solver runs; changes apply to this step.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}
    ~PhysicsContactPreSolve();
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    void ignore();

private:
    cpArbiter* _arbiter;
};

class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}
    ~PhysicsContactPostSolve();
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    cpArbiter* _arbiter;
};

class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    // Whether the listener takes the contact of these two shapes.
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);
    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;

    std::function<bool(PhysicsContact&)> onContactBegin;
    std::function<bool(PhysicsContact&, PhysicsContactPreSolve&)> onContactPreSolve;
    std::function<void(PhysicsContact&, const PhysicsContactPostSolve&)> onContactPostSolve;
    std::function<void(PhysicsContact&)> onContactSeparate;

protected:
    bool initContact();
    void onEvent(EventCustom* event);
};

class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

private:
    PhysicsBody* _a = nullptr;
    PhysicsBody* _b = nullptr;
};

class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

private:
    PhysicsShape* _a = nullptr;
    PhysicsShape* _b = nullptr;
};

class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);
    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

private:
    int _group = 0;
};

} // namespace cc
