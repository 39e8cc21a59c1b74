// Physics shapes on chipmunk: circles, boxes, polygons and the edge shapes
// (segment, box, polygon, chain). Area, moment, centre and containment come
// from chipmunk; a shape holds one chipmunk shape, an edge shape one segment
// per side. Shapes are attached to at most one body.
#pragma once

#include <vector>

#include "base/Field.h"
#include "base/Ref.h"
#include "math/Math.h"
#include "records/PhysicsRecords.h"

// Declares the shape classes that tie an engine object to one or more chipmunk shapes. The base
// class owns those shapes and holds the material, mass, moment and filter settings; the derived
// classes add geometry and a static create function that fills it in. Circles and polygons
// override calculateDefaultMoment, which the base calls whenever the mass changes, while edge
// shapes inherit its zero. A body links itself through attachTo, and from then on the mass and
// moment setters report their changes to it. The world reads the filter settings when two shapes
// begin to touch.
struct cpShape;
struct cpBody;

namespace cc {

class PhysicsBody;

// Used where an infinite mass or moment is meant.
extern const float PHYSICS_INFINITY;

class PhysicsShape : public Ref {
public:
    enum class Type { UNKNOWN, CIRCLE, BOX, POLYGON, EDGESEGMENT, EDGEBOX, EDGEPOLYGON, EDGECHAIN };

    ~PhysicsShape() override;

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMoment() const { return _moment; }
    // Lasts until the next change of mass or density, which computes the default moment again.
    void setMoment(float moment);
    float getMass() const { return _mass; }
    void setMass(float mass);
    float getDensity() const { return _material.density; }
    void setDensity(float density);
    float getRestitution() const { return _material.restitution; }
    void setRestitution(float restitution);
    float getFriction() const { return _material.friction; }
    void setFriction(float friction);
    const PhysicsMaterial& getMaterial() const { return _material; }
    void setMaterial(const PhysicsMaterial& material);
    bool isSensor() const { return _sensor; }
    void setSensor(bool sensor);

    // Called by updateMassFromDensity and setMass, so an override may rely on _mass being current,
    // but the geometry must be filled in before either runs.
    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    // Whether the point (in world coordinates) lies inside the shape.
    bool containsPoint(const Vec2& point) const;

    // Shifts the caller's points in place so that their centroid lands on center; a null array or
    // a count of zero or less is left alone.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolygonCenter(const Vec2* points, int count);

    CC_FIELD(int, _tag, Tag, 0)
    int getCategoryBitmask() const { return _categoryBitmask; }
    // Read when two shapes begin to touch. A pair already in contact keeps its earlier verdict
    // until it separates, and the same holds for the collision mask and the group.
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    // Not inline, unlike the other mask setters, because a nonzero mask may have to switch on the
    // world's contact callbacks.
    void setContactTestBitmask(int bitmask);
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getGroup() const { return _group; }
    // Two shapes with the same group always collide if it is positive and never if it is negative;
    // 0 means no group.
    void setGroup(int group) { _group = group; }

    // Whether two shapes collide (groups first, then the masks), and whether
    // their contact is reported.
    static bool collides(const PhysicsShape* a, const PhysicsShape* b);
    // Meaningful for pairs that collides has accepted, as it looks at the masks and not at the
    // group.
    static bool reportsContact(const PhysicsShape* a, const PhysicsShape* b);

    // Engine side.
    const std::vector<cpShape*>& cpShapes() const { return _shapes; }
    void attachTo(PhysicsBody* body);

protected:
    PhysicsShape() = default;
    void addCpShape(cpShape* shape);
    void updateMassFromDensity();
    void applyMaterial();

    // Owned here: the destructor takes them out of their space and frees them.
    std::vector<cpShape*> _shapes;
    // Plain pointer without a reference; attachTo(nullptr) clears it.
    PhysicsBody* _body = nullptr;
    Type _type = Type::UNKNOWN;
    float _area = 0.0f;
    // Kept on this side only. The chipmunk shapes are not told, so a change reaches the simulation
    // through the body.
    float _mass = 0.0f;
    float _moment = 0.0f;
    bool _sensor = false;
    PhysicsMaterial _material;
    // -1 has all bits set, so with the defaults -1 & -1 is nonzero both ways and shapes collide
    // with one another.
    int _categoryBitmask = -1;
    // With 0 no contact is reported, even though the shapes do collide.
    int _contactTestBitmask = 0;
    int _collisionBitmask = -1;
    int _group = 0;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PhysicsMaterial(),
                                      const Vec2& offset = Vec2(0, 0));
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);
    float calculateDefaultMoment() override;
    float getRadius() const { return _radius; }
    Vec2 getOffset() override { return _offset; }

private:
    // Greater than 0 in a shape returned by create.
    float _radius = 0.0f;
    Vec2 _offset;
};

class PhysicsShapePolygon : public PhysicsShape {
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count, const PhysicsMaterial& material = PhysicsMaterial(),
                                       const Vec2& offset = Vec2::ZERO, float radius = 0.0f);
    static float calculateArea(const Vec2* points, int count);
    // Pass the offset only if the points do not include it yet; calculateDefaultMoment passes zero
    // because _points already do.
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO,
                                 float radius = 0.0f);
    float calculateDefaultMoment() override;
    Vec2 getPoint(int i) const;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override { return _center; }
    Vec2 getOffset() override { return _offset; }

protected:
    bool initPolygon(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset, float radius);
    std::vector<Vec2> _points; // relative to the body, offset included
    Vec2 _offset;
    Vec2 _center;
    // Rounding around the hull, counted in both the area and the moment.
    float _radius = 0.0f;
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PhysicsMaterial(),
                                   const Vec2& offset = Vec2::ZERO, float radius = 0.0f);
    Size getSize() const { return _size; }

private:
    // The size as requested, without the rounding radius.
    Size _size;
};

// Has no area, so it starts with mass and moment 0, and setMass leaves its density at 0.
class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PhysicsMaterial(), float border = 1);
    Vec2 getPointA() const { return _a; }
    Vec2 getPointB() const { return _b; }
    Vec2 getCenter() override { return (_a + _b) / 2; }

private:
    Vec2 _a, _b;
};

// Edges along a closed (polygon, box) or open (chain) line of points.
class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PhysicsMaterial(), float border = 1);
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override { return _center; }

protected:
    bool initEdges(const Vec2* points, int count, const PhysicsMaterial& material, float border, bool closed);
    // The points as given, with no hull taken, unlike those of PhysicsShapePolygon.
    std::vector<Vec2> _points;
    Vec2 _center;
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size, const PhysicsMaterial& material = PhysicsMaterial(),
                                       float border = 0, const Vec2& offset = Vec2::ZERO);
    // The mean of the four corners is the offset they were built around, so no separate field is
    // needed.
    Vec2 getOffset() override { return _center; }
};

class PhysicsShapeEdgeChain : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PhysicsMaterial(), float border = 1);
};

} // namespace cc
