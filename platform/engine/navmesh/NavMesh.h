// The navigation mesh: walkable geometry built with Recast into a Detour
// tile cache and mesh, a Detour crowd that moves the agents added to it and
// the obstacles that cut the mesh. Real: the build (from an OBJ file of the
// walkable triangles and a JSON settings file, docs/navmesh.md), path finding
// and steering through the crowd, obstacles through the tile cache, frame
// updates that sync agents and obstacles with their nodes, debug drawing of
// the polygons' outlines (counted, and queued as lines for a renderer).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Math.h"
#include "navmesh/NavMeshBuilder.h"

class dtCrowd;
class dtNavMeshQuery;

namespace cc {

class NavMeshAgent;
class NavMeshObstacle;
class Node;
class Renderer;
class TrianglesCommand;

// A node's position in world space, and setting it from one (through its
// parent's transform).
Vec3 nodeWorldPosition(const Node* node);
void setNodeWorldPosition(Node* node, const Vec3& position);

class NavMesh : public Ref {
public:
    // Null when the geometry file does not read or builds no walkable
    // surface, or when a settings file is named and does not read.
    static NavMesh* create(const std::string& navFilePath, const std::string& geomFilePath);

    NavMesh();
    ~NavMesh() override;
    bool initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath);

    // An agent or obstacle joins the mesh (retained) once; null is ignored.
    void addNavMeshAgent(NavMeshAgent* agent);
    void removeNavMeshAgent(NavMeshAgent* agent);
    void addNavMeshObstacle(NavMeshObstacle* obstacle);
    void removeNavMeshObstacle(NavMeshObstacle* obstacle);

    // One frame: nodes to agents and obstacles, the tile cache, the crowd,
    // agents back to their nodes with their move callbacks.
    void update(float dt);

    void setDebugDrawEnable(bool enable) { _debugDrawEnabled = enable; }
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    // Collects the polygon edges when enabled and given a renderer.
    void debugDraw(Renderer* renderer);
    int getDebugEdgeCount() const { return _debugEdgeCount; }

    // Engine side.
    const NavMeshSettings& getSettings() const { return _settings; }
    dtNavMesh* getDetourMesh() const { return _tiles.mesh(); }
    dtTileCache* getTileCache() const { return _tiles.cache(); }
    dtNavMeshQuery* getQuery() const { return _query; }
    dtCrowd* getCrowd() const { return _crowd; }
    // The corners of the straight path between the points nearest to
    // `start` and `end`; false when either is off the mesh or no path exists.
    bool findPath(const Vec3& start, const Vec3& end, std::vector<Vec3>* corners) const;
    // The point of the mesh nearest to `point` within the search box; false
    // when there is none or the point is not placeable.
    bool findNearest(const Vec3& point, Vec3* nearest, unsigned int* polygon = nullptr) const;
    // Whether Detour can turn the point into tile and grid cells: each part
    // finite and within 1e8 of the origin (the smallest tiles, 0.08 wide,
    // then number within an int).
    static bool isPlaceable(const Vec3& point);
    const std::string& getLastError() const { return _error; }

private:
    NavMeshSettings _settings;
    NavMeshTiles _tiles;
    dtNavMeshQuery* _query = nullptr;
    dtCrowd* _crowd = nullptr;
    Vector<NavMeshAgent*> _agents;
    Vector<NavMeshObstacle*> _obstacles;
    std::vector<NavMeshAgent*> _frameAgents;
    std::vector<NavMeshObstacle*> _frameObstacles;
    bool _debugDrawEnabled = false;
    int _debugEdgeCount = 0;
    std::unique_ptr<TrianglesCommand> _debugCommand;
    std::string _error;
};

} // namespace cc
