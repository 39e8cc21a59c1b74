/*
 * Builds Bullet collision shapes from engine sizes, points, triangles, heights or other shapes.
 * Each create function runs the matching init on a fresh object through make, and init checks the
 * input, builds the Bullet shape and hands it to reset. An object takes one shape in its life, as
 * init returns false once _btShape is set. Bullet does not copy triangle meshes, height data or
 * compound children, so the object keeps them in _mesh, _heights and _children for as long as the
 * shape uses them.
 */
#include "physics3d/Physics3DShape.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cstring>
#include <memory>

#include "physics3d/Physics3DConvert.h"

namespace cc {

namespace {

// The new shape autoreleased when its init succeeded, else null (and gone
// when the init throws).
template <class Init>
Physics3DShape* make(Init init)
{
    // The unique_ptr owns the object until autorelease has succeeded. The caller gets a pointer it
    // must retain to keep.
    auto shape = std::make_unique<Physics3DShape>();
    if (!init(shape.get()))
        return nullptr;
    shape->autorelease();
    return shape.release();
}

} // namespace

Physics3DShape* Physics3DShape::createBox(const Vec3& extent)
{
    return make([&](Physics3DShape* s) { return s->initBox(extent); });
}

Physics3DShape* Physics3DShape::createSphere(float radius)
{
    return make([&](Physics3DShape* s) { return s->initSphere(radius); });
}

Physics3DShape* Physics3DShape::createCylinder(float radius, float height)
{
    return make([&](Physics3DShape* s) { return s->initCylinder(radius, height); });
}

Physics3DShape* Physics3DShape::createCapsule(float radius, float height)
{
    return make([&](Physics3DShape* s) { return s->initCapsule(radius, height); });
}

Physics3DShape* Physics3DShape::createConvexHull(const Vec3* points, int numPoints)
{
    return make([&](Physics3DShape* s) { return s->initConvexHull(points, numPoints); });
}

Physics3DShape* Physics3DShape::createMesh(const Vec3* triangles, int numTriangles)
{
    return make([&](Physics3DShape* s) { return s->initMesh(triangles, numTriangles); });
}

Physics3DShape* Physics3DShape::createHeightfield(int heightStickWidth, int heightStickLength,
                                                  const void* heightfieldData, float heightScale, float minHeight,
                                                  float maxHeight, bool useFloatData, bool flipQuadEdges,
                                                  bool useDiamondSubdivision)
{
    return make([&](Physics3DShape* s) {
        return s->initHeightfield(heightStickWidth, heightStickLength, heightfieldData, heightScale, minHeight,
                                  maxHeight, useFloatData, flipQuadEdges, useDiamondSubdivision);
    });
}

Physics3DShape* Physics3DShape::createCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes)
{
    return make([&](Physics3DShape* s) { return s->initCompoundShape(shapes); });
}

Physics3DShape::Physics3DShape() = default;

// The compound's Bullet shape goes before the children it points to.
Physics3DShape::~Physics3DShape()
{
    _btShape.reset();
    // The triangle mesh shape reads its vertices from _mesh, so this too must follow the reset of
    // _btShape. _heights is freed later, with the other members.
    _mesh.reset();
    _children.clear();
}

// Takes ownership of the shape. The type is set together with it, so the two always agree.
void Physics3DShape::reset(ShapeType type, btCollisionShape* shape)
{
    _btShape.reset(shape);
    _shapeType = type;
}

// Sizes below zero make no shape; non-finite numbers are refused.
bool Physics3DShape::initBox(const Vec3& extent)
{
    requireFinite(extent, "the extent");
    if (_btShape || extent.x < 0 || extent.y < 0 || extent.z < 0)
        return false;
    // The extent is the full edge length while Bullet wants half of it: (2, 4, 6) becomes (1, 2,
    // 3).
    reset(ShapeType::BOX, new btBoxShape(toBullet(extent) * btScalar(0.5)));
    return true;
}

bool Physics3DShape::initSphere(float radius)
{
    requireFinite(radius, "the radius");
    if (_btShape || radius < 0)
        return false;
    reset(ShapeType::SPHERE, new btSphereShape(radius));
    return true;
}

bool Physics3DShape::initCylinder(float radius, float height)
{
    requireFinite(radius, "the radius");
    requireFinite(height, "the height");
    if (_btShape || radius < 0 || height < 0)
        return false;
    // The cylinder stands along y and Bullet takes half sizes: radius 1 and height 4 give (1, 2,
    // 1).
    reset(ShapeType::CYLINDER, new btCylinderShape(btVector3(radius, height * 0.5f, radius)));
    return true;
}

bool Physics3DShape::initCapsule(float radius, float height)
{
    requireFinite(radius, "the radius");
    requireFinite(height, "the height");
    if (_btShape || radius < 0 || height < 0)
        return false;
    // Bullet's capsule height is the distance between the centres of its two end spheres, so
    // radius 1 and height 4 make a capsule 6 tall.
    reset(ShapeType::CAPSULE, new btCapsuleShape(radius, height));
    return true;
}

bool Physics3DShape::initConvexHull(const Vec3* points, int numPoints)
{
    if (_btShape || !points || numPoints <= 0)
        return false;
    // All points are checked before the hull is allocated, so a throw leaves nothing to free.
    for (int i = 0; i < numPoints; ++i)
        requireFinite(points[i], "a point");
    auto* hull = new btConvexHullShape();
    // Passing false puts off the bounds update, which would otherwise run for each point. The one
    // recalcLocalAabb call after the loop makes up for it; without it the bounds would not cover
    // the points.
    for (int i = 0; i < numPoints; ++i)
        hull->addPoint(toBullet(points[i]), false);
    hull->recalcLocalAabb();
    reset(ShapeType::CONVEX, hull);
    return true;
}

bool Physics3DShape::initMesh(const Vec3* triangles, int numTriangles)
{
    if (_btShape || !triangles || numTriangles <= 0)
        return false;
    // Three vertices in a row make one triangle, without indices: two triangles read entries 0 to
    // 5.
    for (int i = 0; i < numTriangles * 3; ++i)
        requireFinite(triangles[i], "a vertex");
    auto mesh = std::make_unique<btTriangleMesh>();
    for (int i = 0; i < numTriangles; ++i)
        mesh->addTriangle(toBullet(triangles[i * 3]), toBullet(triangles[i * 3 + 1]), toBullet(triangles[i * 3 + 2]));
    // The constructor builds the bounding volume tree from the mesh, so all triangles must be in
    // by now. Bullet means this shape for bodies that do not move.
    auto* shape = new btBvhTriangleMeshShape(mesh.get(), true);
    // Moving the unique_ptr does not move the mesh itself, so the pointer held by the shape stays
    // valid.
    _mesh = std::move(mesh);
    reset(ShapeType::MESH, shape);
    return true;
}

bool Physics3DShape::initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                                     float heightScale, float minHeight, float maxHeight, bool useFloatData,
                                     bool flipQuadEdges, bool useDiamondSubdivision)
{
    requireFinite(heightScale, "the height scale");
    requireFinite(minHeight, "the minimum height");
    requireFinite(maxHeight, "the maximum height");
    // A grid needs two samples per side to have one cell. Equal minimum and maximum heights are
    // allowed, for flat ground.
    if (_btShape || !heightfieldData || heightStickWidth < 2 || heightStickLength < 2 || minHeight > maxHeight)
        return false;
    // Widened before multiplying: 50000 by 50000 samples is 2500000000, more than a 32-bit int
    // holds.
    const size_t count = static_cast<size_t>(heightStickWidth) * static_cast<size_t>(heightStickLength);
    // Only float samples can be NaN or infinite; bytes need no check.
    if (useFloatData)
        for (size_t i = 0; i < count; ++i)
            requireFinite(static_cast<const float*>(heightfieldData)[i], "a height");
    // Bullet keeps a pointer to the samples, so they are copied and the caller may free its array
    // afterwards. A 3 by 3 grid takes 36 bytes as 4-byte floats or 9 as bytes.
    std::vector<unsigned char> heights(count * (useFloatData ? sizeof(float) : 1));
    std::memcpy(heights.data(), heightfieldData, heights.size());
    // The 1 makes y the up axis. Bullet applies heightScale to byte samples only and centres the
    // shape between the two limits: with 0 and 10, height 5 lies at the local origin.
    auto* shape = new btHeightfieldTerrainShape(heightStickWidth, heightStickLength, heights.data(), heightScale,
                                                minHeight, maxHeight, 1, useFloatData ? PHY_FLOAT : PHY_UCHAR,
                                                flipQuadEdges);
    shape->setUseDiamondSubdivision(useDiamondSubdivision);
    // Moving the vector hands over its buffer, so the address given to Bullet still holds.
    _heights = std::move(heights);
    reset(ShapeType::HEIGHT_FIELD, shape);
    return true;
}

bool Physics3DShape::initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes)
{
    if (_btShape)
        return false;
    // Every transform is checked, even one whose child is skipped below, and before the compound
    // is allocated.
    for (const auto& entry : shapes)
        requireFinite(entry.second, "a child transform");
    auto* compound = new btCompoundShape();
    std::vector<RefPtr<Physics3DShape>> children;
    for (const auto& [child, transform] : shapes) {
        // Unusable entries are passed over without failing the rest, so an empty list still makes
        // a compound, one without children.
        if (!child || !child->getbtShape() || child == this)
            continue;
        compound->addChildShape(toBullet(transform), child->getbtShape());
        // Each accepted entry is retained, since the compound holds only plain pointers to the
        // child shapes.
        children.emplace_back(child);
    }
    reset(ShapeType::COMPOUND, compound);
    _children = std::move(children);
    return true;
}

} // namespace cc
