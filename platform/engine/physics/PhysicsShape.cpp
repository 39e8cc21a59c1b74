// Shapes on chipmunk shapes. Real: areas, moments, centroids and
// containment are chipmunk's. Simplified: chipmunk shapes carry no mass
// (the body's mass is kept by PhysicsBody), edge shapes have no mass.
#include "physics/PhysicsShape.h"

#include "physics/ChipmunkConvert.h"

#include <cfloat>

#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

namespace cc {

// Builds collision shapes from radii, points and sizes, and keeps their mass, moment and material
// in line with the chipmunk shapes and the owning body. The create functions check their numbers,
// build chipmunk shapes that have no body yet, and return an autoreleased object, or null when the
// geometry is refused. For circles and polygons the area must be known before the mass, and the
// mass before the moment. Later changes of mass and moment are passed to the body as differences.
// The static collides and reportsContact answer the world's contact callbacks.
const float PHYSICS_INFINITY = FLT_MAX;

namespace {

// A null array or a count of zero or less gives an empty vector, so callers that go on to read
// count points test both first.
std::vector<cpVect> toCp(const Vec2* points, int count)
{
    std::vector<cpVect> out;
    if (points && count > 0)
        for (int i = 0; i < count; ++i)
            out.push_back(cpVec(points[i]));
    return out;
}

void requireMaterial(const PhysicsMaterial& material)
{
    requireFinite(material.density, "the density");
    requireNonNegative(material.restitution, "the restitution");
    requireNonNegative(material.friction, "the friction");
}

// Ends the create functions. A shape that failed to build is deleted and null is returned; a good
// one has its first reference left to the autorelease pool, so a caller that keeps it must retain
// it.
template <class T>
T* autoreleased(T* shape, bool ok)
{
    if (!ok) {
        delete shape;
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

} // namespace

PhysicsShape::~PhysicsShape()
{
    for (cpShape* shape : _shapes) {
        // A shape that is still in a space has to leave it before being freed, or the space would
        // keep a dangling pointer.
        if (cpSpace* space = cpShapeGetSpace(shape))
            cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
    }
}

void PhysicsShape::addCpShape(cpShape* shape)
{
    // The world's callbacks receive chipmunk shapes and find the owning object through this
    // pointer, so new chipmunk shapes have to be registered here.
    cpShapeSetUserData(shape, this);
    _shapes.push_back(shape);
}

// Must run after the chipmunk shapes exist, as it writes to those in the list. Density is not
// sent, because it acts through the mass instead.
void PhysicsShape::applyMaterial()
{
    for (cpShape* shape : _shapes) {
        cpShapeSetFriction(shape, _material.friction);
        cpShapeSetElasticity(shape, _material.restitution);
    }
}

void PhysicsShape::updateMassFromDensity()
{
    // Needs _area and _material to be set. Density 2 on a 10 by 5 box without radius gives 2 * 50
    // = 100, and the moment is then computed from that mass.
    _mass = _material.density * _area;
    _moment = calculateDefaultMoment();
}

// Null detaches the shape. Chipmunk refuses to change the body of a shape that is in a space, so
// it must be taken out first. The body's mass is not touched here.
void PhysicsShape::attachTo(PhysicsBody* body)
{
    _body = body;
    for (cpShape* shape : _shapes)
        cpShapeSetBody(shape, body ? body->getCPBody() : nullptr);
}

// Density and moment both follow the new mass, so a moment set by hand earlier is replaced. A
// negative mass changes nothing.
void PhysicsShape::setMass(float mass)
{
    requireFinite(mass, "the mass");
    if (mass < 0)
        return;
    // The old values are kept so that the body can be given the change alone: going from mass 4 to
    // mass 10 adds 6.
    const float oldMass = _mass, oldMoment = _moment;
    _mass = mass;
    // A shape without area, such as an edge, gets density 0 here instead of a division by zero.
    _material.density = _area > 0 ? mass / _area : 0.0f;
    _moment = calculateDefaultMoment();
    if (_body) {
        _body->addMass(_mass - oldMass);
        _body->addMoment(_moment - oldMoment);
    }
}

void PhysicsShape::setMoment(float moment)
{
    requireFinite(moment, "the moment");
    if (moment < 0)
        return;
    // Comes before the assignment below, because the difference is measured from the old moment.
    if (_body)
        _body->addMoment(moment - _moment);
    _moment = moment;
}

void PhysicsShape::setDensity(float density)
{
    requireFinite(density, "the density");
    if (density < 0)
        return;
    setMass(density * _area);
    // setMass has just derived a density from mass / area, which may be rounded, or 0 when there
    // is no area. Writing the requested value last makes getDensity return exactly that.
    _material.density = density;
}

void PhysicsShape::setRestitution(float restitution)
{
    requireNonNegative(restitution, "the restitution");
    _material.restitution = restitution;
    applyMaterial();
}

void PhysicsShape::setFriction(float friction)
{
    requireNonNegative(friction, "the friction");
    _material.friction = friction;
    applyMaterial();
}

void PhysicsShape::setMaterial(const PhysicsMaterial& material)
{
    // The whole material is checked before the first setter runs, so no field changes ahead of the
    // test of the others.
    requireMaterial(material);
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setContactTestBitmask(int bitmask)
{
    _contactTestBitmask = bitmask;
    // Covers a mask set while the body is already in a world; for a body added later,
    // PhysicsWorld::addBodyToSpace makes the same test. Going back to 0 does not turn the events
    // off.
    if (bitmask != 0 && _body && _body->getWorld())
        _body->getWorld()->enableContactEvents();
}

void PhysicsShape::setSensor(bool sensor)
{
    _sensor = sensor;
    // Chipmunk still reports the touches of a sensor but does not push the bodies apart.
    for (cpShape* shape : _shapes)
        cpShapeSetSensor(shape, sensor);
}

bool PhysicsShape::containsPoint(const Vec2& point) const
{
    // Without a body the shape has no place in the world to compare the point with.
    if (!_body)
        return false;
    for (cpShape* shape : _shapes) {
        // The query works on chipmunk's cached world-space geometry. Refreshing it first tests the
        // shape where its body is now, even if it was moved since the last step.
        cpShapeCacheBB(shape);
        // The query returns the distance to the outline, negative inside, so a point exactly on
        // the outline counts as contained.
        if (cpShapePointQuery(shape, cpVec(point), nullptr) <= 0)
            return true;
    }
    return false;
}

bool PhysicsShape::collides(const PhysicsShape* a, const PhysicsShape* b)
{
    // A shared nonzero group decides alone, whatever the masks say: 3 with 3 collides, -3 with -3
    // does not. Different groups, or group 0, fall through to the masks.
    if (a->_group != 0 && a->_group == b->_group)
        return a->_group > 0;
    // Both directions must agree. Category 1 with mask 2 meets category 2 with mask 1; if the
    // second mask becomes 4, then 1 & 4 is 0 and the pair passes through.
    return (a->_categoryBitmask & b->_collisionBitmask) != 0 && (b->_categoryBitmask & a->_collisionBitmask) != 0;
}

bool PhysicsShape::reportsContact(const PhysicsShape* a, const PhysicsShape* b)
{
    // Both shapes have to ask for the other, so one contact mask of 0 silences the pair. Groups
    // need no test here, because onBegin calls this after collides has accepted the pair.
    return (a->_categoryBitmask & b->_contactTestBitmask) != 0 && (b->_categoryBitmask & a->_contactTestBitmask) != 0;
}

// Edits the caller's array in place. A square from (0,0) to (4,4) has its centroid at (2,2), so
// with the default centre each point moves by (-2,-2) and the corners end at -2 and 2.
void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center)
{
    if (!points || count <= 0)
        return;
    // Moves the centroid to `center`.
    const Vec2 shift = center - getPolygonCenter(points, count);
    for (int i = 0; i < count; ++i)
        points[i] = points[i] + shift;
}

Vec2 PhysicsShape::getPolygonCenter(const Vec2* points, int count)
{
    if (!points || count <= 0)
        return Vec2::ZERO;
    std::vector<cpVect> verts = toCp(points, count);
    // This is the centroid of the area, not the mean of the points, so extra points along one side
    // do not pull it over.
    return toVec2(cpCentroidForPoly(count, verts.data()));
}

// Circle --------------------------------------------------------------------

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    requireFinite(radius, "the radius");
    requireFinite(offset, "the offset");
    requireMaterial(material);
    auto* shape = new PhysicsShapeCircle();
    // A radius of zero or less skips the building below, and create returns null.
    const bool ok = radius > 0;
    if (ok) {
        shape->_type = Type::CIRCLE;
        shape->_radius = radius;
        shape->_offset = offset;
        // Created without a body; attachTo supplies it later.
        shape->addCpShape(cpCircleShapeNew(nullptr, radius, cpVec(offset)));
        shape->_area = calculateArea(radius);
        shape->_material = material;
        // Reads the area and material set above, and the radius and offset through
        // calculateDefaultMoment, so it has to follow them.
        shape->updateMassFromDensity();
        shape->applyMaterial();
    }
    return autoreleased(shape, ok);
}

// An inner radius of 0 makes it a full disc: radius 2 gives about 12.57.
float PhysicsShapeCircle::calculateArea(float radius) { return static_cast<float>(cpAreaForCircle(0, radius)); }

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset)
{
    // The infinite value is handed through, since multiplying it would leave the range of a float.
    // Otherwise an offset adds mass times distance squared: mass 2, radius 2 and offset (3,0) give
    // 2 * (2 + 9) = 22.
    return mass == PHYSICS_INFINITY ? PHYSICS_INFINITY : static_cast<float>(cpMomentForCircle(mass, 0, radius, cpVec(offset)));
}

float PhysicsShapeCircle::calculateDefaultMoment() { return calculateMoment(_mass, _radius, _offset); }

// Polygon and box -----------------------------------------------------------

bool PhysicsShapePolygon::initPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                      const Vec2& offset, float radius)
{
    if (!points || count < 3)
        return false;
    std::vector<cpVect> verts = toCp(points, count);
    // Chipmunk keeps the convex hull of the points, so points inside it or in a dent are dropped.
    // The offset goes into the vertices here.
    cpShape* shape = cpPolyShapeNew(nullptr, count, verts.data(), cpTransformTranslate(cpVec(offset)), radius);
    addCpShape(shape);
    // The hull is read back because it may have fewer points than were given, and in another
    // order. Area, centre and moment then describe what really collides.
    const int hull = cpPolyShapeGetCount(shape);
    for (int i = 0; i < hull; ++i)
        _points.push_back(toVec2(cpPolyShapeGetVert(shape, i)));
    std::vector<cpVect> placed = toCp(_points.data(), hull);
    _type = Type::POLYGON;
    _offset = offset;
    _radius = radius;
    _area = static_cast<float>(cpAreaForPoly(hull, placed.data(), radius));
    _center = toVec2(cpCentroidForPoly(hull, placed.data()));
    _material = material;
    // Comes after the points, radius, area and material, since the mass and the virtual moment
    // calculation read them.
    updateMassFromDensity();
    applyMaterial();
    return true;
}

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                 const Vec2& offset, float radius)
{
    requireFinite(points, count, "a point");
    requireFinite(offset, "the offset");
    requireFinite(radius, "the radius");
    requireMaterial(material);
    auto* shape = new PhysicsShapePolygon();
    return autoreleased(shape, shape->initPolygon(points, count, material, offset, radius));
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count)
{
    if (!points || count < 3)
        return 0.0f;
    // Measures the points in the order given, without a hull or a radius, so the result can differ
    // from the area of a shape created from the same points.
    std::vector<cpVect> verts = toCp(points, count);
    return static_cast<float>(cpAreaForPoly(count, verts.data(), 0));
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset, float radius)
{
    // Returned early for the same reason as with the circle: the formula would take the value out
    // of a float's range.
    if (mass == PHYSICS_INFINITY)
        return PHYSICS_INFINITY;
    if (!points || count < 3)
        return 0.0f;
    std::vector<cpVect> verts = toCp(points, count);
    return static_cast<float>(cpMomentForPoly(mass, count, verts.data(), cpVec(offset), radius));
}

float PhysicsShapePolygon::calculateDefaultMoment()
{
    // The points already carry the offset.
    return calculateMoment(_mass, _points.data(), getPointsCount(), Vec2::ZERO, _radius);
}

Vec2 PhysicsShapePolygon::getPoint(int i) const
{
    // An index outside the hull gives the zero vector, which can also be a real vertex, so callers
    // should check against getPointsCount.
    return i >= 0 && i < getPointsCount() ? _points[static_cast<size_t>(i)] : Vec2::ZERO;
}

void PhysicsShapePolygon::getPoints(Vec2* outPoints) const
{
    // The caller's array needs room for getPointsCount() points. That can be fewer than were
    // passed to create, because the hull is copied.
    if (outPoints)
        std::copy(_points.begin(), _points.end(), outPoints);
}

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset,
                                         float radius)
{
    requireFinite(Vec2(size.width, size.height), "the size");
    requireFinite(offset, "the offset");
    requireFinite(radius, "the radius");
    requireMaterial(material);
    auto* shape = new PhysicsShapeBox();
    const float w = size.width / 2, h = size.height / 2;
    // Corners around the origin, with the offset left to initPolygon: a 10 by 4 box runs from
    // (-5,-2) to (5,2).
    const Vec2 corners[4] = {{-w, -h}, {-w, h}, {w, h}, {w, -h}};
    // The size is tested first, so a flat or negative box never reaches chipmunk and gives null.
    const bool ok = size.width > 0 && size.height > 0 && shape->initPolygon(corners, 4, material, offset, radius);
    if (ok) {
        // Replaces the POLYGON type that initPolygon has just set.
        shape->_type = Type::BOX;
        shape->_size = size;
    }
    return autoreleased(shape, ok);
}

// Edges ---------------------------------------------------------------------

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border)
{
    requireFinite(a, "a point");
    requireFinite(b, "a point");
    requireFinite(border, "the border");
    requireMaterial(material);
    auto* shape = new PhysicsShapeEdgeSegment();
    shape->_type = Type::EDGESEGMENT;
    shape->_a = a;
    shape->_b = b;
    shape->addCpShape(cpSegmentShapeNew(nullptr, cpVec(a), cpVec(b), border));
    // No area is set and no mass derived, so the mass and moment start at 0 although the material
    // keeps its density.
    shape->_material = material;
    shape->applyMaterial();
    return autoreleased(shape, true);
}

bool PhysicsShapeEdgePolygon::initEdges(const Vec2* points, int count, const PhysicsMaterial& material, float border,
                                        bool closed)
{
    if (!points || count < 2)
        return false;
    _points.assign(points, points + count);
    // Four points make four segments when closed, the last running from point 3 back to point 0
    // through the modulo below, and three when open.
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i)
        addCpShape(cpSegmentShapeNew(nullptr, cpVec(points[i]), cpVec(points[(i + 1) % count]), border));
    Vec2 sum;
    for (const Vec2& p : _points)
        sum = sum + p;
    // The plain mean of the points, whatever the lengths of the segments. The count is at least 2
    // here, so the division is defined.
    _center = sum / static_cast<float>(count);
    _material = material;
    applyMaterial();
    return true;
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const
{
    if (outPoints)
        std::copy(_points.begin(), _points.end(), outPoints);
}

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border)
{
    requireFinite(points, count, "a point");
    requireFinite(border, "the border");
    requireMaterial(material);
    auto* shape = new PhysicsShapeEdgePolygon();
    shape->_type = Type::EDGEPOLYGON;
    return autoreleased(shape, shape->initEdges(points, count, material, border, true));
}

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset)
{
    requireFinite(Vec2(size.width, size.height), "the size");
    requireFinite(offset, "the offset");
    requireFinite(border, "the border");
    requireMaterial(material);
    auto* shape = new PhysicsShapeEdgeBox();
    shape->_type = Type::EDGEBOX;
    const float w = size.width / 2, h = size.height / 2;
    // The offset is added to the corners themselves, so their mean, stored in _center, equals the
    // offset.
    const Vec2 corners[4] = {offset + Vec2(-w, -h), offset + Vec2(-w, h), offset + Vec2(w, h), offset + Vec2(w, -h)};
    return autoreleased(shape, shape->initEdges(corners, 4, material, border, true));
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border)
{
    requireFinite(points, count, "a point");
    requireFinite(border, "the border");
    requireMaterial(material);
    auto* shape = new PhysicsShapeEdgeChain();
    shape->_type = Type::EDGECHAIN;
    // The last argument leaves the line open, so no segment joins the last point to the first.
    return autoreleased(shape, shape->initEdges(points, count, material, border, false));
}

} // namespace cc
