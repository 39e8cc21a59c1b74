// Collision shapes of the 3D physics, each owning its Bullet shape: box,
// sphere, cylinder and capsule (along y), convex hull, triangle mesh, height
// field and compound. A shape made by the default constructor has no Bullet
// shape until one of its init calls succeeds; it is made once. Point and height data are
// copied, so the caller's arrays may go when the call returns. A non-finite
// size, point, height or transform throws std::invalid_argument.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "math/Mat4.h"
#include "math/Vec3.h"

class btCollisionShape;
class btStridingMeshInterface;

namespace cc {

class Physics3DShape : public Ref {
public:
    enum class ShapeType { UNKNOWN = 0, BOX, SPHERE, CYLINDER, CAPSULE, CONVEX, MESH, HEIGHT_FIELD, COMPOUND };

    // Each gives null when its data make no shape (a size below zero, no
    // points, no triangles, a height field smaller than 2 x 2).
    static Physics3DShape* createBox(const Vec3& extent);
    static Physics3DShape* createSphere(float radius);
    static Physics3DShape* createCylinder(float radius, float height);
    static Physics3DShape* createCapsule(float radius, float height);
    static Physics3DShape* createConvexHull(const Vec3* points, int numPoints);
    // Reads 3 * numTriangles vertices.
    static Physics3DShape* createMesh(const Vec3* triangles, int numTriangles);
    // Reads width * length heights: floats when useFloatData, else bytes.
    static Physics3DShape* createHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                                             float heightScale, float minHeight, float maxHeight, bool useFloatData,
                                             bool flipQuadEdges, bool useDiamondSubdivision = false);
    // Null shapes among the children are left out.
    static Physics3DShape* createCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes);

    Physics3DShape();
    ~Physics3DShape() override;

    // Each makes the shape's Bullet shape; false (nothing changed) for data
    // that make no shape and for a shape that has one already, which bodies
    // may be using.
    bool initBox(const Vec3& extent);
    bool initSphere(float radius);
    bool initCylinder(float radius, float height);
    bool initCapsule(float radius, float height);
    bool initConvexHull(const Vec3* points, int numPoints);
    bool initMesh(const Vec3* triangles, int numTriangles);
    bool initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData, float heightScale,
                         float minHeight, float maxHeight, bool useFloatData, bool flipQuadEdges,
                         bool useDiamondSubdivision);
    bool initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes);

    ShapeType getShapeType() const { return _shapeType; }
    btCollisionShape* getbtShape() const { return _btShape.get(); }

private:
    void reset(ShapeType type, btCollisionShape* shape);

    ShapeType _shapeType = ShapeType::UNKNOWN;
    std::unique_ptr<btCollisionShape> _btShape;
    std::unique_ptr<btStridingMeshInterface> _mesh;  // triangles of a mesh shape
    std::vector<unsigned char> _heights;             // data of a height field
    std::vector<RefPtr<Physics3DShape>> _children;   // shapes of a compound
};

} // namespace cc
