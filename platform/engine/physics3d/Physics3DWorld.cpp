/*
 * Runs a Bullet dynamics world behind lists of retained objects and constraints. Adding enters an
 * item in Bullet and in its list, and removing takes it out of both, so the lists serve as the
 * duplicate check and keep alive what Bullet holds by bare pointer. A step passes from the
 * components to Bullet, then to the collision callbacks and back to the components. Since
 * callbacks and releases can reach back into the world, loops over them run on copies or test the
 * list afresh at each turn.
 */
#include "physics3d/Physics3DWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DConstraint.h"
#include "physics3d/Physics3DConvert.h"
#include "physics3d/Physics3DObject.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

// The cast from void* holds only if the user pointer was stored as a Physics3DObject*. A Bullet
// object without one gives null, which callers have to expect.
Physics3DObject* ownerOf(const btCollisionObject* object)
{
    return object ? static_cast<Physics3DObject*>(object->getUserPointer()) : nullptr;
}

btCollisionObject* bulletObject(Physics3DObject* object)
{
    // The type is tested first because static_cast checks nothing; any other kind of object gives
    // null, and addPhysics3DObject then ignores it.
    if (object && object->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY)
        return static_cast<Physics3DRigidBody*>(object)->getRigidBody();
    return nullptr;
}

template <class T>
bool contains(const std::vector<RefPtr<T>>& list, T* item)
{
    return std::any_of(list.begin(), list.end(), [item](const RefPtr<T>& held) { return held.get() == item; });
}

} // namespace

Physics3DWorld* Physics3DWorld::create(Physics3DWorldDes* info)
{
    auto* world = new Physics3DWorld();
    // Deleted by hand on failure, since the world has not been handed to the autorelease pool yet.
    if (!world->init(info)) {
        delete world;
        return nullptr;
    }
    world->autorelease();
    return world;
}

// Each part takes bare pointers to parts made before it. Members are built in the order the class
// declares them, not in the order of this list, so the declarations must keep the world after the
// other four.
Physics3DWorld::Physics3DWorld()
    : _configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      _dispatcher(std::make_unique<btCollisionDispatcher>(_configuration.get())),
      _broadphase(std::make_unique<btDbvtBroadphase>()),
      _solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      _btWorld(std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                         _configuration.get()))
{
    // A world made with plain new works at once; a later init only overwrites the gravity and the
    // debug switch.
    Physics3DWorldDes defaults;
    init(&defaults);
}

// Constraints leave Bullet's world before the bodies they join; the
// objects learn that the world is gone.
Physics3DWorld::~Physics3DWorld()
{
    // Set before the removals so that holdSelf gives null: a retain and release on a world already
    // in its destructor would destroy it a second time.
    _destroying = true;
    removeAllPhysics3DConstraints();
    removeAllPhysics3DObjects();
    // Components are not retained and may outlive the world. forgetWorld must leave _components
    // alone, as this loop is walking it.
    for (Physics3DComponent* component : _components)
        component->forgetWorld(this);
    // Users go before what they use. Doing it here, ahead of the members' own destruction, also
    // keeps _ghostPairCallback alive while the broadphase that points to it is taken down.
    _btWorld.reset();
    _solver.reset();
    _broadphase.reset();
    _dispatcher.reset();
    _configuration.reset();
}

// What a release of objects or constraints sets going (an object that held
// the world's last retain goes) must not end the world inside its own call:
// the calls hold it to their end, except while it is being destroyed.
RefPtr<Physics3DWorld> Physics3DWorld::holdSelf() { return _destroying ? nullptr : this; }

bool Physics3DWorld::init(Physics3DWorldDes* info)
{
    if (!info)
        return false;
    setGravity(info->gravity);
    _debugDrawEnabled = info->isDebugDrawEnabled;
    return true;
}

void Physics3DWorld::setGravity(const Vec3& gravity)
{
    // A NaN or infinite gravity would spread into the velocities and positions of moving bodies,
    // so it is refused before Bullet sees it.
    requireFinite(gravity, "the gravity");
    _btWorld->setGravity(toBullet(gravity));
}

Vec3 Physics3DWorld::getGravity() const { return fromBullet(_btWorld->getGravity()); }

void Physics3DWorld::addPhysics3DObject(Physics3DObject* physicsObj)
{
    btCollisionObject* object = bulletObject(physicsObj);
    if (!object || contains(_objects, physicsObj))
        return;
    RefPtr<Physics3DWorld> self = holdSelf();
    // addRigidBody makes the body part of the simulation, with the world's gravity;
    // addCollisionObject would only let it be collided with.
    if (auto* body = btRigidBody::upcast(object))
        _btWorld->addRigidBody(body);
    else
        _btWorld->addCollisionObject(object);
    _objects.emplace_back(physicsObj);
    physicsObj->attachToWorld(this);
}

void Physics3DWorld::removePhysics3DObject(Physics3DObject* physicsObj)
{
    // Until it is found in the list the pointer is only compared, so an object that is not in this
    // world changes nothing.
    auto found = std::find_if(_objects.begin(), _objects.end(),
                              [physicsObj](const RefPtr<Physics3DObject>& held) { return held.get() == physicsObj; });
    if (found == _objects.end())
        return;
    btCollisionObject* object = bulletObject(physicsObj);
    if (auto* body = btRigidBody::upcast(object))
        _btWorld->removeRigidBody(body);
    else if (object)
        _btWorld->removeCollisionObject(object);
    // Runs while the list still retains the object. It must not change _objects, because found is
    // used again below.
    physicsObj->detachFromWorld(this);
    RefPtr<Physics3DWorld> self = holdSelf();
    // Takes over what may be the last reference, so the object is destroyed after the erase has
    // finished and not in the middle of it. Being declared after self, it also goes first, while
    // the world is still held.
    RefPtr<Physics3DObject> keep = *found;
    _objects.erase(found);
}

void Physics3DWorld::removeAllPhysics3DObjects()
{
    RefPtr<Physics3DWorld> self = holdSelf();
    // The list is tested afresh each time because a release may remove further objects. The hold
    // above spans the whole loop, while the one in each removal ends with that removal.
    while (!_objects.empty())
        removePhysics3DObject(_objects.back());
}

void Physics3DWorld::addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs)
{
    if (!constraint || !constraint->getbtContraint() || contains(_constraints, constraint))
        return;
    // With the flag on, Bullet also notes the constraint in both bodies, so they have to outlive
    // it in the world.
    _btWorld->addConstraint(constraint->getbtContraint(), disableCollisionsBetweenLinkedObjs);
    _constraints.emplace_back(constraint);
}

void Physics3DWorld::removePhysics3DConstraint(Physics3DConstraint* constraint)
{
    auto found = std::find_if(_constraints.begin(), _constraints.end(),
                              [constraint](const RefPtr<Physics3DConstraint>& held) { return held.get() == constraint; });
    if (found == _constraints.end())
        return;
    // Bullet still reads the constraint and its bodies here, so this comes before the reference is
    // given up.
    _btWorld->removeConstraint(constraint->getbtContraint());
    RefPtr<Physics3DWorld> self = holdSelf();
    RefPtr<Physics3DConstraint> keep = *found;
    _constraints.erase(found);
}

void Physics3DWorld::removeAllPhysics3DConstraints()
{
    RefPtr<Physics3DWorld> self = holdSelf();
    while (!_constraints.empty())
        removePhysics3DConstraint(_constraints.back());
}

// Components are held over the step: a collision callback may remove or
// release them, and one that left the world is skipped.
// Bullet counts the fixed steps in dt in an int and runs at most four: a
// step longer than a second adds nothing but the risk of that count
// overflowing, so it is cut to one second.
void Physics3DWorld::stepSimulate(float dt)
{
    // The cut below would not stop a NaN, since std::min returns its first argument when the
    // comparison fails.
    requireNonNegative(dt, "the time step");
    dt = std::min(dt, 1.0f);
    RefPtr<Physics3DWorld> self = holdSelf();
    // A component that joins during the step is not in this copy and is first synced in the next
    // one.
    const std::vector<RefPtr<Physics3DComponent>> components(_components.begin(), _components.end());
    for (Physics3DComponent* component : components)
        if (component->getSyncWorld() == this)
            component->preSimulate();
    // Fixed steps beyond the fourth are lost, not made up later: a dt of 0.11 holds six steps of
    // 1/60 s, four run, and the world falls two behind.
    _btWorld->stepSimulation(dt, 4);
    // Runs once per call, not per fixed step. After a dt too short for a fixed step, the contacts
    // of the previous one are reported again.
    if (needCollisionChecking())
        collisionChecking();
    for (Physics3DComponent* component : components)
        if (component->getSyncWorld() == this)
            component->postSimulate();
}

namespace {

// Collects Bullet's debug lines as vertex pairs.
class DebugLines : public btIDebugDraw {
public:
    std::vector<V3F_C4B_T2F> vertices;

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) override
    {
        V3F_C4B_T2F a;
        a.vertices = fromBullet(from);
        a.colors = Color4B(byte(colour.x()), byte(colour.y()), byte(colour.z()), 255);
        // Copied from the first end so that both carry the same colour.
        V3F_C4B_T2F b = a;
        b.vertices = fromBullet(to);
        vertices.push_back(a);
        vertices.push_back(b);
    }
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance, int,
                          const btVector3& colour) override
    {
        // Drawn along the normal at the length of the distance; for bodies that overlap, the
        // distance is negative and the line points the other way.
        drawLine(point, point + normal * distance, colour);
    }
    // Pure virtual in btIDebugDraw, as is draw3dText, so both need a body; neither yields lines.
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { _mode = mode; }
    int getDebugMode() const override { return _mode; }

private:
    static GLubyte byte(btScalar v)
    {
        // Clamped before scaling, because 1.2 would become 306 and wrap to 50 in a byte. 0.5 gives
        // 127.5, rounded to 128.
        return static_cast<GLubyte>(std::lround(std::min<btScalar>(std::max<btScalar>(v, 0), 1) * 255));
    }
    int _mode = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawContactPoints;
};

} // namespace

void Physics3DWorld::debugDraw(Renderer* renderer)
{
    if (!renderer || !_debugDrawEnabled || !_btWorld)
        return;
    DebugLines lines;
    // The drawer lives on the stack, so it is taken out again before this call returns.
    _btWorld->setDebugDrawer(&lines);
    _btWorld->debugDrawWorld();
    _btWorld->setDebugDrawer(nullptr);
    if (lines.vertices.empty())
        return;
    if (!_debugCommand)
        _debugCommand = std::make_unique<TrianglesCommand>();
    // Bullet's lines are in world space already, hence the identity matrix. The command is a
    // member because the renderer is given only its address.
    _debugCommand->init(std::numeric_limits<float>::max(), nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                        std::move(lines.vertices), Mat4::IDENTITY, TrianglesCommand::Mode::LINES);
    renderer->addCommand(_debugCommand.get(), this);
}

bool Physics3DWorld::needCollisionChecking()
{
    return std::any_of(_objects.begin(), _objects.end(),
                       [](const RefPtr<Physics3DObject>& object) { return object->needCollisionCallback(); });
}

// The pairs are gathered first: a callback may add, remove or release
// objects, or the world itself.
void Physics3DWorld::collisionChecking()
{
    // The references keep both objects alive until their callbacks have run, even if an earlier
    // callback removed them from the world.
    struct Contact {
        RefPtr<Physics3DObject> a;
        RefPtr<Physics3DObject> b;
        Physics3DObject::CollisionInfo info;
    };
    std::vector<Contact> contacts;
    RefPtr<Physics3DWorld> self = holdSelf();
    const int manifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const int points = manifold->getNumContacts();
        // Bullet keeps a manifold for a pair whose bounds overlap, even when the shapes have no
        // contact point.
        if (points == 0)
            continue;
        Physics3DObject* a = ownerOf(manifold->getBody0());
        Physics3DObject* b = ownerOf(manifold->getBody1());
        // A body without an owner cannot be reported; otherwise a callback on either side is
        // enough.
        if (!a || !b || (!a->needCollisionCallback() && !b->needCollisionCallback()))
            continue;
        Contact contact{a, b, {}};
        contact.info.objA = a;
        contact.info.objB = b;
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // The normal lies on B and points towards A.
            contact.info.collisionPointList.push_back(
                {fromBullet(point.m_localPointA), fromBullet(point.getPositionWorldOnA()),
                 fromBullet(point.m_localPointB), fromBullet(point.getPositionWorldOnB()),
                 fromBullet(point.m_normalWorldOnB)});
        }
        contacts.push_back(std::move(contact));
    }
    for (const Contact& contact : contacts) {
        // Asked again because an earlier callback may have cleared this one.
        if (contact.a->needCollisionCallback()) {
            // A copy, so a callback that replaces or clears itself does not destroy the function
            // being run.
            auto callback = contact.a->getCollisionCallback();
            callback(contact.info);
        }
        if (contact.b->needCollisionCallback()) {
            auto callback = contact.b->getCollisionCallback();
            // Both sides get the same info, so the second object finds itself in objB.
            callback(contact.info);
        }
    }
}

void Physics3DWorld::setGhostPairCallback()
{
    if (_ghostPairCallback)
        return;
    _ghostPairCallback = std::make_unique<btGhostPairCallback>();
    // The pair cache keeps a bare pointer, so the callback is owned by the world and not replaced
    // once installed.
    _broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(_ghostPairCallback.get());
}

bool Physics3DWorld::rayCast(const Vec3& startPos, const Vec3& endPos, HitResult* result)
{
    requireFinite(startPos, "the start");
    requireFinite(endPos, "the end");
    const btVector3 from = toBullet(startPos);
    const btVector3 to = toBullet(endPos);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    _btWorld->rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;
    // A null result is allowed when only the yes or no matters.
    if (result) {
        result->hitPosition = fromBullet(callback.m_hitPointWorld);
        result->hitNormal = fromBullet(callback.m_hitNormalWorld);
        // Null when the body hit has no owner, even though the call returns true.
        result->hitObj = ownerOf(callback.m_collisionObject);
    }
    return true;
}

void Physics3DWorld::addPhysicsComponent(Physics3DComponent* component)
{
    // A component listed twice would be synced twice in each step.
    if (component && std::find(_components.begin(), _components.end(), component) == _components.end())
        _components.push_back(component);
}

void Physics3DWorld::removePhysicsComponent(Physics3DComponent* component)
{
    // Only addresses are compared, and a component that is not listed changes nothing.
    _components.erase(std::remove(_components.begin(), _components.end(), component), _components.end());
}

} // namespace cc
