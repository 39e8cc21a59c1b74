// The world on a chipmunk space. Real: stepping (speed, update rate, fixed
// rate, sub-steps), the node synchronisation both ways, contact filtering by
// group and masks, contact events through the director's event dispatcher,
// queries, debug drawing through chipmunk's own traversal. Bodies removed
// while the space steps (from a contact listener) leave it after the step.
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/Scene.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

// Runs a chipmunk space for a scene, with its bodies, joints, contact events and queries. Both
// update and step lead to simulate, which copies the nodes' state into the bodies, divides up the
// time, runs spaceStep and copies the results back. _locked is set while chipmunk is inside a
// step; body removals and new joints then wait in lists that flushPending works off after the
// sub-step. A reported pair carries one PhysicsContact in its arbiter from onBegin to onSeparate.
// Debug drawing gathers chipmunk's callbacks into one batch of lines.
PhysicsShape* shapeOf(const cpShape* shape) { return static_cast<PhysicsShape*>(cpShapeGetUserData(shape)); }

PhysicsContactData contactDataOf(cpArbiter* arb)
{
    PhysicsContactData data;
    const cpContactPointSet set = cpArbiterGetContactPointSet(arb);
    // Keeps the copy within the fixed points array, whatever count chipmunk reports.
    data.count = std::min(set.count, PhysicsContactData::POINT_MAX);
    for (int i = 0; i < data.count; ++i)
        data.points[i] = toVec2(set.points[i].pointA);
    data.normal = toVec2(set.normal);
    return data;
}

void dispatch(PhysicsContact* contact)
{
    // Without a dispatcher the event is dropped and the contact keeps the result it already had.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(contact);
}

// Debug lines in world coordinates, each two vertices a line.
struct DebugLines {
    std::vector<V3F_C4B_T2F> vertices;
    Color4B colour;

    void line(cpVect a, cpVect b)
    {
        V3F_C4B_T2F from;
        from.vertices = Vec3(static_cast<float>(a.x), static_cast<float>(a.y), 0.0f);
        from.colors = colour;
        V3F_C4B_T2F to = from;
        to.vertices = Vec3(static_cast<float>(b.x), static_cast<float>(b.y), 0.0f);
        vertices.push_back(from);
        vertices.push_back(to);
    }
    void outline(int count, const cpVect* points)
    {
        // The modulo closes the outline: with 4 points the last line runs from point 3 to point 0.
        for (int i = 0; i < count; ++i)
            line(points[i], points[(i + 1) % count]);
    }
};

Color4B colourOf(cpSpaceDebugColor c)
{
    // Clamped before scaling, so that a value outside 0 to 1 cannot wrap around in the byte. 0.5
    // gives 127.5, which rounds to 128.
    auto byte = [](float v) { return static_cast<GLubyte>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255)); };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

cpSpaceDebugColor debugColour(const Color4B& c)
{
    // The inverse of colourOf: 255 becomes 1.0 here and 255 again when a drawing callback converts
    // it back.
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void drawCircle(cpVect pos, cpFloat angle, cpFloat radius, cpSpaceDebugColor outline, cpSpaceDebugColor, void* data)
{
    auto* lines = static_cast<DebugLines*>(data);
    lines->colour = colourOf(outline);
    constexpr int kSegments = 32;
    cpVect points[kSegments];
    for (int i = 0; i < kSegments; ++i) {
        // 32 points lie 11.25 degrees apart, so with radius 10 point 0 is 10 to the right of the
        // centre and point 8 is 10 above it.
        const double a = 2.0 * 3.14159265358979 * i / kSegments;
        points[i] = cpv(pos.x + radius * std::cos(a), pos.y + radius * std::sin(a));
    }
    lines->outline(kSegments, points);
    // The radius at the body's angle shows its turn.
    lines->line(pos, cpv(pos.x + radius * std::cos(angle), pos.y + radius * std::sin(angle)));
}

void drawSegment(cpVect a, cpVect b, cpSpaceDebugColor colour, void* data)
{
    auto* lines = static_cast<DebugLines*>(data);
    lines->colour = colourOf(colour);
    lines->line(a, b);
}

void drawFatSegment(cpVect a, cpVect b, cpFloat, cpSpaceDebugColor outline, cpSpaceDebugColor, void* data)
{
    // The radius is ignored, so a thick segment shows as its centre line.
    drawSegment(a, b, outline, data);
}

void drawPolygon(int count, const cpVect* points, cpFloat, cpSpaceDebugColor outline, cpSpaceDebugColor, void* data)
{
    auto* lines = static_cast<DebugLines*>(data);
    lines->colour = colourOf(outline);
    lines->outline(count, points);
}

// A dot is a small cross.
void drawDot(cpFloat size, cpVect pos, cpSpaceDebugColor colour, void* data)
{
    auto* lines = static_cast<DebugLines*>(data);
    lines->colour = colourOf(colour);
    // The arms are never shorter than 1, so small dots stay visible: size 1 gives 1, size 5 gives
    // 2.5.
    const cpFloat half = std::max<cpFloat>(size, 2.0) / 2;
    lines->line(cpv(pos.x - half, pos.y), cpv(pos.x + half, pos.y));
    lines->line(cpv(pos.x, pos.y - half), cpv(pos.x, pos.y + half));
}

// Chipmunk asks for a fill colour for the shapes it draws, so this must be supplied even though
// the callbacks above leave the fill out.
cpSpaceDebugColor shapeColour(cpShape*, void*) { return debugColour(PhysicsWorld::DEBUG_SHAPE_COLOR); }

} // namespace

const Color4B PhysicsWorld::DEBUG_SHAPE_COLOR(255, 0, 0, 255);
const Color4B PhysicsWorld::DEBUG_JOINT_COLOR(0, 255, 0, 255);
const Color4B PhysicsWorld::DEBUG_CONTACT_COLOR(255, 255, 0, 255);

void PhysicsWorld::debugDraw(Renderer* renderer)
{
    if (!renderer || (_debugDrawMask & DEBUGDRAW_ALL) == 0)
        return;
    cpSpaceDebugDrawOptions options = {};
    options.drawCircle = drawCircle;
    options.drawSegment = drawSegment;
    options.drawFatSegment = drawFatSegment;
    options.drawPolygon = drawPolygon;
    options.drawDot = drawDot;
    int flags = 0;
    if (_debugDrawMask & DEBUGDRAW_SHAPE)
        flags |= CP_SPACE_DEBUG_DRAW_SHAPES;
    if (_debugDrawMask & DEBUGDRAW_JOINT)
        flags |= CP_SPACE_DEBUG_DRAW_CONSTRAINTS;
    if (_debugDrawMask & DEBUGDRAW_CONTACT)
        flags |= CP_SPACE_DEBUG_DRAW_COLLISION_POINTS;
    options.flags = static_cast<cpSpaceDebugDrawFlags>(flags);
    options.shapeOutlineColor = debugColour(DEBUG_SHAPE_COLOR);
    options.colorForShape = shapeColour;
    options.constraintColor = debugColour(DEBUG_JOINT_COLOR);
    options.collisionPointColor = debugColour(DEBUG_CONTACT_COLOR);
    DebugLines lines;
    // The callbacks get this local object as their data and append to it while cpSpaceDebugDraw
    // runs, so it has to outlive that call and no more.
    options.data = &lines;
    cpSpaceDebugDraw(_space, &options);
    if (lines.vertices.empty())
        return;
    // The renderer is given a plain pointer below, so the command is a member that outlives this
    // call; it is created on first use and then refilled.
    if (!_debugCommand)
        _debugCommand = std::make_unique<TrianglesCommand>();
    // The vertices are already in world coordinates, hence the identity matrix.
    _debugCommand->init(std::numeric_limits<float>::max(), nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                        std::move(lines.vertices), Mat4::IDENTITY, TrianglesCommand::Mode::LINES);
    renderer->addCommand(_debugCommand.get());
}

PhysicsWorld::PhysicsWorld(Scene& scene) : _scene(scene)
{
    _space = cpSpaceNew();
    cpSpaceSetGravity(_space, cpVec(_gravity));
    // The default handler serves pairs of shapes that have no handler of their own, so one set of
    // functions covers the whole space.
    _handler = cpSpaceAddDefaultCollisionHandler(_space);
    // Set from the start, even if nobody wants events: onBegin also does the filtering by group
    // and mask, and onSeparate releases what onBegin created.
    _handler->beginFunc = onBegin;
    _handler->separateFunc = onSeparate;
    _handler->userData = this;
}

// Until this is called chipmunk's own pre-solve and post-solve functions stay in place, which
// spares two callbacks per touching pair and step. Calling it again changes nothing, and nothing
// here switches it off.
void PhysicsWorld::enableContactEvents()
{
    _handler->preSolveFunc = onPreSolve;
    _handler->postSolveFunc = onPostSolve;
}

PhysicsWorld::~PhysicsWorld()
{
    // Joints go first, while their bodies still exist, then the bodies, then the space.
    // cpSpaceFree does not free bodies, shapes or constraints, so they have to be taken out before
    // it. Removing touching shapes can still send separate events at this point.
    removeAllJoints(true);
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_pendingJoints))
        delete joint;
    _pendingJoints.clear();
    removeAllBodies();
    flushPending();
    cpSpaceFree(_space);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removePlainObject(this);
}

void PhysicsWorld::setGravity(const Vec2& gravity)
{
    requireFinite(gravity, "the gravity");
    _gravity = gravity;
    cpSpaceSetGravity(_space, cpVec(gravity));
}

// Bodies --------------------------------------------------------------------

void PhysicsWorld::addBody(PhysicsBody* body)
{
    if (!body)
        return;
    if (body->getWorld() == this) {
        // The body was removed during the current step and is being added again, so cancelling the
        // queued removal is enough; it has not left the space yet.
        if (_pendingRemovals.contains(body))
            _pendingRemovals.eraseObject(body);
        return;
    }
    if (body->getWorld())
        body->getWorld()->removeBody(body);
    _bodies.pushBack(body);
    // Set before the pending joints are tried below, since addJointToSpace tests the bodies' world
    // pointers.
    body->setWorld(this);
    addBodyToSpace(body);
    // Joints waiting for this body.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_pendingJoints))
        addJointToSpace(joint);
}

void PhysicsWorld::addBodyToSpace(PhysicsBody* body)
{
    if (_locked) {
        // The space takes it after the step; the shapes go with the body.
        cpSpaceAddPostStepCallback(
            _space,
            [](cpSpace*, void* key, void* data) {
                auto* world = static_cast<PhysicsWorld*>(data);
                auto* b = static_cast<PhysicsBody*>(key);
                if (b->getWorld() == world && !cpBodyGetSpace(b->getCPBody()))
                    world->addBodyToSpace(b);
            },
            body, this);
        return;
    }
    cpBody* cpbody = body->getCPBody();
    // This test and the one for shapes add only what is not in a space yet, because chipmunk
    // refuses a second adding.
    if (!cpBodyGetSpace(cpbody))
        cpSpaceAddBody(_space, cpbody);
    for (PhysicsShape* shape : body->getShapes()) {
        // Catches masks that were set before the body had a world, when setContactTestBitmask had
        // nothing to notify.
        if (shape->getContactTestBitmask() != 0)
            enableContactEvents();
        for (cpShape* cp : shape->cpShapes())
            if (!cpShapeGetSpace(cp))
                cpSpaceAddShape(_space, cp);
    }
}

void PhysicsWorld::removeBody(PhysicsBody* body)
{
    if (!body || body->getWorld() != this)
        return;
    // Chipmunk does not allow removals inside a step. Until flushPending runs, the body stays in
    // _bodies and getWorld still returns this world; the contains test keeps it from being queued
    // twice.
    if (_locked) {
        if (!_pendingRemovals.contains(body))
            _pendingRemovals.pushBack(body);
        return;
    }
    removeBodyNow(body);
}

void PhysicsWorld::removeBodyNow(PhysicsBody* body)
{
    // Erasing it from _bodies may drop the last reference, so the body is held until the end of
    // this method.
    body->retain();
    // Walks a copy, so deleting joints cannot disturb the loop. Joints still waiting for their
    // other body are included, as their world is set too.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(body->getJoints()))
        if (joint->getWorld() == this)
            removeJoint(joint, true);
    // Shapes leave before their body. Taking out a touching shape makes chipmunk call onSeparate,
    // so listeners may run here, while the body still has its world.
    for (PhysicsShape* shape : body->getShapes())
        for (cpShape* cp : shape->cpShapes())
            if (cpShapeGetSpace(cp) == _space)
                cpSpaceRemoveShape(_space, cp);
    if (cpBodyGetSpace(body->getCPBody()) == _space)
        cpSpaceRemoveBody(_space, body->getCPBody());
    body->setWorld(nullptr);
    _bodies.eraseObject(body);
    body->release();
}

// An unknown tag gives null, which the other overload ignores. If several bodies share the tag,
// one of them is removed per call.
void PhysicsWorld::removeBody(int tag) { removeBody(getBody(tag)); }

void PhysicsWorld::removeAllBodies()
{
    // Walks a copy, because outside a step removeBody erases from _bodies at once.
    for (PhysicsBody* body : Vector<PhysicsBody*>(_bodies))
        removeBody(body);
}

PhysicsBody* PhysicsWorld::getBody(int tag) const
{
    // Bodies are searched in the order they were added, so the earliest one with the tag wins.
    for (PhysicsBody* body : _bodies)
        if (body->getTag() == tag)
            return body;
    return nullptr;
}

// Joints --------------------------------------------------------------------

void PhysicsWorld::addJoint(PhysicsJoint* joint)
{
    if (!joint)
        return;
    // Taken out without destruction: the joint keeps its constraints, which are then placed in
    // this world's space.
    if (joint->getWorld() && joint->getWorld() != this)
        joint->getWorld()->removeJoint(joint, false);
    if (std::find(_joints.begin(), _joints.end(), joint) != _joints.end() ||
        std::find(_pendingJoints.begin(), _pendingJoints.end(), joint) != _pendingJoints.end())
        return;
    joint->setWorld(this);
    // A joint starts as pending even if its bodies are ready; addJointToSpace moves it to _joints
    // at once when nothing holds it back.
    _pendingJoints.push_back(joint);
    addJointToSpace(joint);
}

// Leaves the joint pending if a body is elsewhere or a step is running; addBody and flushPending
// try again. Those callers walk a copy of _pendingJoints, because success erases the joint from
// it.
void PhysicsWorld::addJointToSpace(PhysicsJoint* joint)
{
    // Constraints are made once both bodies are in this world.
    if (joint->getBodyA()->getWorld() != this || joint->getBodyB()->getWorld() != this || _locked)
        return;
    _pendingJoints.erase(std::remove(_pendingJoints.begin(), _pendingJoints.end(), joint), _pendingJoints.end());
    _joints.push_back(joint);
    // A joint that was removed without destruction still has its constraints; building them again
    // would double them.
    if (!joint->hasConstraints())
        joint->createConstraints();
    placeJointConstraints(joint);
}

namespace {

// Static and kinematic bodies do not count, as no force moves them.
bool movable(cpBody* body) { return cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC; }

// A dynamic body with an infinite moment can be pushed but not turned.
bool turnable(cpBody* body) { return movable(body) && cpBodyGetMoment(body) < INFINITY; }

// chipmunk aborts the step on a constraint that neither of its bodies can
// answer: a linear one between two bodies that cannot move, a rotary one
// between two that cannot turn.
bool solvable(const cpConstraint* constraint)
{
    cpBody* a = cpConstraintGetBodyA(constraint);
    cpBody* b = cpConstraintGetBodyB(constraint);
    // Kinds not named here are treated as linear. A motor between a static body and a dynamic one
    // of infinite moment is thus not solvable, while a pivot between the same two is.
    const bool rotary = cpConstraintIsGearJoint(constraint) || cpConstraintIsRotaryLimitJoint(constraint) ||
                        cpConstraintIsDampedRotarySpring(constraint) || cpConstraintIsRatchetJoint(constraint) ||
                        cpConstraintIsSimpleMotor(constraint);
    return rotary ? turnable(a) || turnable(b) : movable(a) || movable(b);
}

} // namespace

// Brings the space in line with the joint's current state. It acts only where the two differ, so
// spaceStep can repeat it ahead of every sub-step.
void PhysicsWorld::placeJointConstraints(PhysicsJoint* joint)
{
    if (_locked || joint->getWorld() != this)
        return;
    for (cpConstraint* constraint : joint->constraints()) {
        // Judged per constraint, so one part of a joint can be in the space while another is left
        // out.
        const bool wanted = joint->isEnabled() && solvable(constraint);
        cpSpace* space = cpConstraintGetSpace(constraint);
        if (wanted && !space)
            cpSpaceAddConstraint(_space, constraint);
        else if (!wanted && space == _space)
            cpSpaceRemoveConstraint(_space, constraint);
    }
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy)
{
    if (!joint || joint->getWorld() != this)
        return;
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    _pendingJoints.erase(std::remove(_pendingJoints.begin(), _pendingJoints.end(), joint), _pendingJoints.end());
    for (cpConstraint* constraint : joint->constraints())
        if (cpConstraintGetSpace(constraint) == _space) {
            // During a step the removal is queued. Chipmunk runs queued callbacks in the order
            // they were added, so the constraints are out of the space before the deletion queued
            // further down.
            if (_locked)
                cpSpaceAddPostStepCallback(
                    _space, [](cpSpace* space, void* key, void*) { cpSpaceRemoveConstraint(space, static_cast<cpConstraint*>(key)); },
                    constraint, nullptr);
            else
                cpSpaceRemoveConstraint(_space, constraint);
        }
    // Cleared at once, even if the deletion has to wait, so a second removeJoint in the same step
    // returns at its first test and the joint is not deleted twice.
    joint->setWorld(nullptr);
    if (destroy) {
        if (_locked)
            cpSpaceAddPostStepCallback(
                _space, [](cpSpace*, void* key, void*) { delete static_cast<PhysicsJoint*>(key); }, joint, nullptr);
        else
            delete joint;
    }
}

void PhysicsWorld::removeAllJoints(bool destroy)
{
    // Copies are walked here and below, because removeJoint erases from both lists.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_joints))
        removeJoint(joint, destroy);
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_pendingJoints))
        removeJoint(joint, destroy);
}

// Stepping ------------------------------------------------------------------

void PhysicsWorld::update(float delta)
{
    // With automatic stepping off, time advances only through step.
    if (_autoStep)
        simulate(delta, true);
}

void PhysicsWorld::step(float delta)
{
    requireFinite(delta, "the time step");
    simulate(delta, false);
}

void PhysicsWorld::setSpeed(float speed)
{
    requireFinite(speed, "the speed");
    // A negative speed is treated as 0, so time can stand still but not run backwards.
    _speed = speed >= 0 ? speed : 0;
}

namespace {
// The longest world step of a frame: chipmunk is given one step length, the
// director's frame interval up to this.
const float kFrameStep = 1.0f / 60;
// Limits the catching up of both the fixed rate and the frame steps.
const int kMostSteps = 8;
} // namespace

void PhysicsWorld::simulate(float delta, bool frame)
{
    // _locked is set when a contact listener asks for a step from inside one; chipmunk cannot nest
    // steps, so the request is ignored.
    if (delta <= 0 || _locked)
        return;
    // Done before the time is divided up, so that moved nodes reach their bodies even in a frame
    // that ends up making no step.
    for (PhysicsBody* body : _bodies)
        body->syncFromNode();
    delta *= _speed;
    // A NaN passes the test for delta <= 0, and a large delta times the speed can overflow. Either
    // one would stay in the running sums below for good.
    if (!std::isfinite(delta))
        return;
    if (_fixedRate > 0) {
        const float fixed = 1.0f / static_cast<float>(_fixedRate);
        // At a fixed rate of 50 a step is 0.02, so a frame of 0.05 makes two steps and carries
        // about 0.01 over to the next.
        _fixedTime += delta;
        // A long frame does not run away: at most a few fixed steps catch up.
        for (int steps = 0; _fixedTime >= fixed && steps < kMostSteps; ++steps) {
            spaceStep(fixed);
            _fixedTime -= fixed;
        }
        // Still a whole step behind after the limit, so the backlog is dropped. At rate 50 a frame
        // of 0.2 makes 8 steps, and the remaining 0.04 is discarded.
        if (_fixedTime >= fixed)
            _fixedTime = 0;
    } else {
        _updateTime += delta;
        // With an update rate of 3, two calls only add up their time and the third steps over the
        // sum of all three.
        if (++_updateRateCount < _updateRate)
            return;
        _updateRateCount = 0;
        // Frame time is cut into even steps, while a call to step covers its whole time at once,
        // divided only by the sub-steps.
        if (frame)
            stepFrameTime(_updateTime);
        else
            spaceStep(_updateTime);
        _updateTime = 0;
    }
    for (PhysicsBody* body : _bodies)
        body->syncToNode();
}

// chipmunk starts a step from the impulses of the step before, scaled by the
// ratio of the two lengths, but solves on from the unscaled sums: a step
// longer than the one before pushes bodies in contact apart by the
// difference (a box landing in a short step leaves the floor faster than it
// hit it in a longer one). So frames of any length step the world in steps of
// kFrameStep alone, at most kMostSteps a frame (one chipmunk step over a long
// frame carries bodies through each other; the time past them is dropped);
// less than a step waits for the next frame. The step is the director's
// frame interval when that is shorter, so that a faster game still steps
// every frame.
void PhysicsWorld::stepFrameTime(float time)
{
    const float interval = Director::getInstance()->getAnimationInterval();
    // An interval of 1/120 is used as it is; one of 1/30 is longer than the limit, so such a frame
    // makes two steps of 1/60.
    const float step = interval > 0 && interval < kFrameStep ? interval : kFrameStep;
    _frameTimeLeft += time;
    // Bounded while still a float: a script's long step does not fit an int.
    // A frame a hair short of a step (float sums) still makes it.
    const float whole = std::floor(_frameTimeLeft / step + 1e-3f);
    // At 1/60 a step, 0.04 is 2.4 steps, so two are made and about 0.0067 is left. 0.5 is 30
    // steps, of which eight are made.
    const int steps = static_cast<int>(std::min(whole, static_cast<float>(kMostSteps)));
    for (int i = 0; i < steps; ++i)
        spaceStep(step);
    // Over the limit the whole rest is dropped. Otherwise the lower bound of 0 absorbs the small
    // tolerance: 0.9995 of a step counts as one and would leave a slightly negative rest.
    _frameTimeLeft = whole > kMostSteps ? 0.0f : std::max(0.0f, _frameTimeLeft - step * static_cast<float>(steps));
}

void PhysicsWorld::spaceStep(float dt)
{
    // The sub-steps share the time: 1/60 with 4 sub-steps gives 1/240 each.
    const float sub = dt / static_cast<float>(_substeps);
    // The bodies stay alive while listeners run, whatever they remove.
    Vector<PhysicsBody*> keep(_bodies);
    for (int i = 0; i < _substeps; ++i) {
        // Bodies change kind between steps: a joint takes part only while solvable.
        for (PhysicsJoint* joint : _joints)
            placeJointConstraints(joint);
        // Set around the chipmunk call alone, so that listeners called from it queue changes,
        // while flushPending below can carry them out.
        _locked = true;
        cpSpaceStep(_space, sub);
        // Counts sub-steps, so one call with 4 sub-steps adds 4.
        ++_spaceStepsRun;
        _locked = false;
        flushPending();
    }
}

void PhysicsWorld::flushPending()
{
    // The list is moved out before it is walked, because removing bodies can run listeners. The
    // loop repeats until nothing new has been queued.
    while (!_pendingRemovals.empty()) {
        Vector<PhysicsBody*> pending(std::move(_pendingRemovals));
        for (PhysicsBody* body : pending)
            if (body->getWorld() == this)
                removeBodyNow(body);
    }
    // Follows the removals, which delete the joints of departing bodies, so no constraints are
    // built for a joint about to go.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_pendingJoints))
        addJointToSpace(joint);
}

// Contacts ------------------------------------------------------------------

unsigned char PhysicsWorld::onBegin(cpArbiter* arb, cpSpace*, void*)
{
    CP_ARBITER_GET_SHAPES(arb, a, b);
    PhysicsShape* shapeA = shapeOf(a);
    PhysicsShape* shapeB = shapeOf(b);
    // Cleared before the early returns, because the other three callbacks take null to mean that
    // this pair has no contact object.
    cpArbiterSetUserData(arb, nullptr);
    // Returning false makes chipmunk ignore the pair until it separates, so the filters are not
    // asked again while the shapes overlap.
    if (!shapeA || !shapeB || !PhysicsShape::collides(shapeA, shapeB))
        return cpFalse;
    // The pair collides as usual, but no contact object is made and no event is sent.
    if (!PhysicsShape::reportsContact(shapeA, shapeB))
        return cpTrue;
    // The reference from new is kept through the arbiter until onSeparate releases it.
    auto* contact = new PhysicsContact(shapeA, shapeB);
    cpArbiterSetUserData(arb, contact);
    contact->setContactData(contactDataOf(arb));
    contact->setEventCode(PhysicsContact::EventCode::BEGIN);
    dispatch(contact);
    // A listener that sets the result to false during BEGIN lets the two shapes pass through each
    // other for the whole contact.
    return contact->getResult();
}

unsigned char PhysicsWorld::onPreSolve(cpArbiter* arb, cpSpace*, void*)
{
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arb));
    if (!contact)
        return cpTrue;
    contact->setContactData(contactDataOf(arb));
    contact->setEventCode(PhysicsContact::EventCode::PRESOLVE);
    // Reset for this step, so that a false left by BEGIN or an earlier PRESOLVE does not carry
    // over.
    contact->setResult(true);
    PhysicsContactPreSolve record(arb);
    // The record is on the stack and wraps an arbiter that is valid only during this callback, so
    // the pointer is taken back after the event. Listeners must not keep it.
    contact->setUserData(&record);
    dispatch(contact);
    contact->setUserData(nullptr);
    // False skips the collision for this step alone; the question comes up again in the next one.
    return contact->getResult();
}

void PhysicsWorld::onPostSolve(cpArbiter* arb, cpSpace*, void*)
{
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arb));
    if (!contact)
        return;
    contact->setEventCode(PhysicsContact::EventCode::POSTSOLVE);
    PhysicsContactPostSolve record(arb);
    // Lent for the length of the event, as in onPreSolve. The result is not read afterwards, since
    // the collision has already been solved.
    contact->setUserData(&record);
    dispatch(contact);
    contact->setUserData(nullptr);
}

void PhysicsWorld::onSeparate(cpArbiter* arb, cpSpace*, void*)
{
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arb));
    if (!contact)
        return;
    // Detached before the event, so that nothing reaching this arbiter later finds a contact that
    // has been released.
    cpArbiterSetUserData(arb, nullptr);
    contact->setEventCode(PhysicsContact::EventCode::SEPARATE);
    dispatch(contact);
    // Gives back the reference made in onBegin; a listener that wants the contact for longer must
    // retain it.
    contact->release();
}

// Queries -------------------------------------------------------------------

void PhysicsWorld::queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data)
{
    if (!func)
        return;
    // Hits are collected first: the callback may change the world.
    Vector<PhysicsShape*> hits = getShapes(point);
    // The callback returns false to end the query early.
    for (PhysicsShape* shape : hits)
        if (!func(*this, *shape, data))
            break;
}

void PhysicsWorld::queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data)
{
    if (!func)
        return;
    Vector<PhysicsShape*> hits;
    const cpBB box = cpBBNew(rect.getMinX(), rect.getMinY(), rect.getMaxX(), rect.getMaxY());
    // Chipmunk compares bounding boxes only, so a circle can be reported although the rectangle
    // touches just the empty corner of its box.
    cpSpaceBBQuery(
        _space, box, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, void* out) {
            auto* list = static_cast<Vector<PhysicsShape*>*>(out);
            PhysicsShape* s = shapeOf(shape);
            // An edge box consists of four chipmunk segments, and without this test it could be
            // listed four times.
            if (s && !list->contains(s))
                list->pushBack(s);
        },
        &hits);
    for (PhysicsShape* shape : hits)
        if (!func(*this, *shape, data))
            break;
}

void PhysicsWorld::rayCast(PhysicsRayCastCallbackFunc func, const Vec2& start, const Vec2& end, void* data)
{
    // A ray without length has no direction, so it reports nothing.
    if (!func || start == end)
        return;
    struct Hit {
        // Holds a reference, so that a shape removed by one callback still exists when its own hit
        // is reported.
        RefPtr<PhysicsShape> shape;
        PhysicsRayCastInfo info;
    };
    struct Walk {
        std::vector<Hit> hits;
        Vec2 start, end;
    } walk{{}, start, end};
    cpSpaceSegmentQuery(
        _space, cpVec(start), cpVec(end), 0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect point, cpVect normal, cpFloat alpha, void* out) {
            auto* w = static_cast<Walk*>(out);
            Hit hit;
            hit.shape = shapeOf(shape);
            hit.info.shape = shapeOf(shape);
            hit.info.start = w->start;
            hit.info.end = w->end;
            hit.info.contact = toVec2(point);
            hit.info.normal = toVec2(normal);
            hit.info.fraction = static_cast<float>(alpha);
            // Hits are kept per chipmunk shape and not merged: a ray crossing an edge box reports
            // it once on the way in and once on the way out.
            w->hits.push_back(hit);
        },
        &walk);
    // Nearest first.
    std::stable_sort(walk.hits.begin(), walk.hits.end(),
                     [](const Hit& a, const Hit& b) { return a.info.fraction < b.info.fraction; });
    // The fraction gives the place along the ray: on a ray from (0,0) to (100,0), 0.25 is a
    // contact at x = 25 and comes before one at 0.6.
    for (Hit& hit : walk.hits) {
        hit.info.data = data;
        if (!func(*this, hit.info, data))
            break;
    }
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const
{
    Vector<PhysicsShape*> hits;
    // A maximum distance of 0 limits the query to shapes that contain the point, with no search
    // around it.
    cpSpacePointQuery(
        _space, cpVec(point), 0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpFloat, cpVect, void* out) {
            auto* list = static_cast<Vector<PhysicsShape*>*>(out);
            PhysicsShape* s = shapeOf(shape);
            // An edge shape can answer with several of its segments, but it is listed once.
            if (s && !list->contains(s))
                list->pushBack(s);
        },
        &hits);
    return hits;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const
{
    Vector<PhysicsShape*> hits = getShapes(point);
    // The first shape chipmunk reports. Where several overlap, that order says nothing about which
    // is drawn on top.
    return hits.empty() ? nullptr : hits.front();
}

} // namespace cc
