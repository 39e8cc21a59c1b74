// Contacts, solve records and contact listeners. Real: the listener filters
// by bodies, shapes or group and folds the begin and pre-solve answers into
// the contact's result, which decides whether the shapes collide.
#include "physics/PhysicsContact.h"

#include "base/ScriptSupport.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace cc {

namespace {

// The script engine may hold a script-side reference to an object that is not reference counted.
// Telling it from the destructor keeps scripts from reaching the address afterwards. Without a
// script engine there is nothing to do.
void forgetPlainObject(void* object)
{
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removePlainObject(object);
}

// Hands the creator's reference to the autorelease pool, so a caller that wants to keep the
// listener must retain it or register it with something that does.
template <class T>
T* autoreleased(T* listener)
{
    listener->autorelease();
    return listener;
}

} // namespace

// The event constructor and initContact both use this one constant, and the names have to agree
// for the dispatcher to bring them together.
const char* const PhysicsContact::PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

PhysicsContact::PhysicsContact(PhysicsShape* a, PhysicsShape* b)
    : EventCustom(PHYSICSCONTACT_EVENT_NAME), _shapeA(a), _shapeB(b)
{
}

// Keeps the last two sets of data. The first call fills only the current one, so getPreContactData
// still gives null; after calls with d1, d2 and d3 the current data is d3 and the previous is d2.
void PhysicsContact::setContactData(const PhysicsContactData& data)
{
    if (_hasData) {
        _preContactData = _contactData;
        _hasPreData = true;
    }
    _contactData = data;
    _hasData = true;
}

// Solve records -------------------------------------------------------------

PhysicsContactPreSolve::~PhysicsContactPreSolve() { forgetPlainObject(this); }
float PhysicsContactPreSolve::getRestitution() const { return static_cast<float>(cpArbiterGetRestitution(_arbiter)); }
float PhysicsContactPreSolve::getFriction() const { return static_cast<float>(cpArbiterGetFriction(_arbiter)); }
Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const { return toVec2(cpArbiterGetSurfaceVelocity(_arbiter)); }
void PhysicsContactPreSolve::setRestitution(float restitution)
{
    // The check comes first, so that chipmunk's solver is not handed a negative value.
    requireNonNegative(restitution, "the restitution");
    cpArbiterSetRestitution(_arbiter, restitution);
}
void PhysicsContactPreSolve::setFriction(float friction)
{
    requireNonNegative(friction, "the friction");
    cpArbiterSetFriction(_arbiter, friction);
}
void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity)
{
    requireFinite(velocity, "the surface velocity");
    cpArbiterSetSurfaceVelocity(_arbiter, cpVec(velocity));
}
// Asks chipmunk to ignore this collision until the two shapes separate, not just for the current
// step.
void PhysicsContactPreSolve::ignore() { cpArbiterIgnore(_arbiter); }

PhysicsContactPostSolve::~PhysicsContactPostSolve() { forgetPlainObject(this); }
float PhysicsContactPostSolve::getRestitution() const { return static_cast<float>(cpArbiterGetRestitution(_arbiter)); }
float PhysicsContactPostSolve::getFriction() const { return static_cast<float>(cpArbiterGetFriction(_arbiter)); }
Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const { return toVec2(cpArbiterGetSurfaceVelocity(_arbiter)); }

// Listeners -----------------------------------------------------------------

EventListenerPhysicsContact* EventListenerPhysicsContact::create()
{
    auto* listener = new EventListenerPhysicsContact();
    listener->initContact();
    return autoreleased(listener);
}

// The callback captures a raw pointer to the listener, which is fine as the listener itself holds
// the callback. hitTest is virtual, so the derived filters work through this same registration.
bool EventListenerPhysicsContact::initContact()
{
    return EventListenerCustom::init(PhysicsContact::PHYSICSCONTACT_EVENT_NAME,
                                     [this](EventCustom* event) { onEvent(event); });
}

// The plain listener takes the contact of any two shapes; derived listeners narrow this down.
bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*) { return true; }

// Replies true even when none of the four callbacks is set; onEvent checks each callback before
// calling it.
bool EventListenerPhysicsContact::checkAvailable() { return true; }

void EventListenerPhysicsContact::onEvent(EventCustom* event)
{
    // Events are matched by name, and any custom event can carry that name, so the type is checked
    // before the contact is used.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact || !hitTest(contact->getShapeA(), contact->getShapeB()))
        return;
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN:
        if (onContactBegin) {
            const bool answer = onContactBegin(*contact);
            // The verdict can only go from true to false. If one listener answers false and the
            // next one true, true && false leaves it false. The callback has already run by then,
            // so later listeners are still told of the contact.
            contact->setResult(answer && contact->getResult());
        }
        break;
    case PhysicsContact::EventCode::PRESOLVE:
        if (onContactPreSolve) {
            // The user data is an untyped pointer, so the dispatcher must attach the record that
            // fits the event code. Without a record the callback is skipped and the result stays
            // as it was.
            if (auto* record = static_cast<PhysicsContactPreSolve*>(contact->getUserData())) {
                const bool answer = onContactPreSolve(*contact, *record);
                contact->setResult(answer && contact->getResult());
            }
        }
        break;
    case PhysicsContact::EventCode::POSTSOLVE:
        if (onContactPostSolve)
            if (auto* record = static_cast<PhysicsContactPostSolve*>(contact->getUserData()))
                onContactPostSolve(*contact, *record);
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate)
            onContactSeparate(*contact);
        break;
    default:
        break;
    }
}

// Copies just the four callbacks. The filter is not copied here, so each clone passes its own
// filter to create first.
template <class T>
static T* copyCallbacks(T* to, const EventListenerPhysicsContact& from)
{
    to->onContactBegin = from.onContactBegin;
    to->onContactPreSolve = from.onContactPreSolve;
    to->onContactPostSolve = from.onContactPostSolve;
    to->onContactSeparate = from.onContactSeparate;
    return to;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() { return copyCallbacks(create(), *this); }

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB)
{
    auto* listener = new EventListenerPhysicsContactWithBodies();
    listener->initContact();
    // Set after initContact, which is fine because no event can arrive before the listener is
    // registered.
    listener->_a = bodyA;
    listener->_b = bodyB;
    return autoreleased(listener);
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    // getBody is called on both shapes below, so a missing shape has to be turned away first.
    if (!shapeA || !shapeB)
        return false;
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // Which shape comes first in a contact is not fixed for the listener, so both orders are
    // accepted.
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone()
{
    return copyCallbacks(create(_a, _b), *this);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB)
{
    auto* listener = new EventListenerPhysicsContactWithShapes();
    listener->initContact();
    listener->_a = shapeA;
    listener->_b = shapeB;
    return autoreleased(listener);
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    // Compares addresses without reading the shapes, so no null check is needed. Either order
    // matches.
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone()
{
    return copyCallbacks(create(_a, _b), *this);
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group)
{
    auto* listener = new EventListenerPhysicsContactWithGroup();
    listener->initContact();
    listener->_group = group;
    return autoreleased(listener);
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    // One shape in the group is enough; the other may belong to any group. With group 2, a contact
    // between groups 2 and 5 is taken, and one between 3 and 5 is not.
    return (shapeA && shapeA->getGroup() == _group) || (shapeB && shapeB->getGroup() == _group);
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone()
{
    return copyCallbacks(create(_group), *this);
}

} // namespace cc
