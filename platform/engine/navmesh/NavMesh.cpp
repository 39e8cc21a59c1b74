/*
 * Builds a Detour navigation mesh from triangle geometry, moves a crowd of agents over it and
 * answers nearest-point and path queries. Loading makes the tiles first, then the query and crowd
 * that refer to them. Every update runs in a fixed order: obstacles prepare, changed tiles are
 * rebuilt, agents prepare, the crowd moves, then agents and obstacles are told the outcome. The
 * scene drives this through a small adapter that forwards its step and debug drawing. Two free
 * functions convert node positions between parent and world space.
 */
#include "navmesh/NavMesh.h"

#include <limits>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>

#include <cmath>
#include <memory>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "3d/ObjFile.h"
#include "math/CheckedNumbers.h"
#include "navmesh/NavMeshAgent.h"
#include "navmesh/NavMeshObstacle.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace cc {

namespace {

constexpr int kMaxQueryNodes = 2048;
// Limits both the polygons of a route and the corner points made from it.
constexpr int kMaxPathPolygons = 256;
// Caps the tile rebuilding done in one update; what is left carries on in the next one.
constexpr int kMaxTileUpdatesPerFrame = 64;

} // namespace

// A node's world position is its position carried through its parent's
// transform: the same rule both ways, so a position set is read back as set.
Vec3 nodeWorldPosition(const Node* node)
{
    if (!node)
        return Vec3();
    Vec3 position = node->getPosition3D();
    if (const Node* parent = node->getParent())
        parent->getNodeToWorldTransform().transformPoint(&position);
    return position;
}

void setNodeWorldPosition(Node* node, const Vec3& position)
{
    if (!node)
        return;
    Vec3 local = position;
    // Applies the inverse of the parent's transform: under a parent shifted by (10, 0, 0), world
    // (12, 0, 0) is stored as local (2, 0, 0).
    if (Node* parent = node->getParent())
        parent->getNodeToWorldTransform().getInversed().transformPoint(&local);
    node->setPosition3D(local);
}

// The result is autoreleased, so a caller that keeps it must retain it. On failure the reason is
// logged and null returned.
NavMesh* NavMesh::create(const std::string& navFilePath, const std::string& geomFilePath)
{
    auto* mesh = new NavMesh();
    if (mesh->initWithFilePath(navFilePath, geomFilePath)) {
        mesh->autorelease();
        return mesh;
    }
    log("NavMesh: %s not loaded: %s", navFilePath.c_str(), mesh->_error.c_str());
    delete mesh;
    return nullptr;
}

NavMesh::NavMesh() = default;

NavMesh::~NavMesh()
{
    // Agents and obstacles detach while the crowd, query and tiles still exist. The crowd and
    // query are then freed ahead of the tiles, a member destroyed after this body, whose mesh they
    // point to.
    for (NavMeshAgent* agent : _agents)
        agent->detach();
    for (NavMeshObstacle* obstacle : _obstacles)
        obstacle->detach();
    dtFreeCrowd(_crowd);
    dtFreeNavMeshQuery(_query);
}

// By use, navFilePath is the OBJ geometry and geomFilePath an optional settings file; an empty
// geomFilePath leaves _settings as it was. On false, _error holds the reason that create logs.
bool NavMesh::initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string geometry = files->fullPathForFilename(navFilePath);
    if (navFilePath.empty() || !files->isFileExist(geometry)) {
        _error = "no geometry file " + navFilePath;
        return false;
    }
    if (!geomFilePath.empty()) {
        const std::string text = files->getStringFromFile(geomFilePath);
        // A missing file and an empty one are reported alike.
        if (text.empty()) {
            _error = "no settings file " + geomFilePath;
            return false;
        }
        if (!readNavMeshSettings(text, &_settings, &_error))
            return false;
    }
    const std::vector<Vec3> triangles = readObjTriangles(geometry);
    if (!_tiles.build(triangles, _settings, &_error))
        return false;
    _query = dtAllocNavMeshQuery();
    _crowd = dtAllocCrowd();
    // The order of the tests matters: each pointer is checked before its init is called, and both
    // inits need the mesh built above.
    if (!_query || dtStatusFailed(_query->init(_tiles.mesh(), kMaxQueryNodes)) || !_crowd ||
        !_crowd->init(_settings.maxAgents, _settings.maxAgentRadius, _tiles.mesh())) {
        _error = "the crowd or query did not start";
        return false;
    }
    return true;
}

void NavMesh::addNavMeshAgent(NavMeshAgent* agent)
{
    // Null and repeated adds are ignored, so an agent is attached once per stay in the list.
    if (!agent || _agents.contains(agent))
        return;
    _agents.pushBack(agent);
    agent->attach(this);
}

void NavMesh::removeNavMeshAgent(NavMeshAgent* agent)
{
    if (!agent || !_agents.contains(agent))
        return;
    // Detaching comes first, while the list still holds the agent.
    agent->detach();
    _agents.eraseObject(agent);
}

void NavMesh::addNavMeshObstacle(NavMeshObstacle* obstacle)
{
    if (!obstacle || _obstacles.contains(obstacle))
        return;
    _obstacles.pushBack(obstacle);
    obstacle->attach(this);
}

void NavMesh::removeNavMeshObstacle(NavMeshObstacle* obstacle)
{
    // An obstacle that is not in this mesh is left alone, not detached.
    if (!obstacle || !_obstacles.contains(obstacle))
        return;
    obstacle->detach();
    _obstacles.eraseObject(obstacle);
}

// The crowd moves its agents by velocity times dt: dt must be finite and not
// below zero (refused otherwise).
void NavMesh::update(float dt)
{
    requireNonNegative(dt, "the time step");
    if (!_crowd)
        return;
    // Callbacks may add or remove agents and obstacles: walk this frame's
    // lists, skipping what has left the mesh meanwhile.
    _frameObstacles.assign(_obstacles.begin(), _obstacles.end());
    _frameAgents.assign(_agents.begin(), _agents.end());
    for (NavMeshObstacle* obstacle : _frameObstacles)
        obstacle->beforeMeshUpdate();
    // Obstacle changes take effect in the frame they are made: the cache
    // rebuilds one tile per call.
    bool upToDate = false;
    // Stops early once the cache reports that nothing is pending, or on a failure. If three tiles
    // need rebuilding, about three of the 64 allowed calls are used.
    for (int i = 0; i < kMaxTileUpdatesPerFrame && !upToDate; ++i)
        if (dtStatusFailed(_tiles.cache()->update(dt, _tiles.mesh(), &upToDate)))
            break;
    for (NavMeshAgent* agent : _frameAgents)
        agent->beforeCrowdUpdate();
    // Runs after the tiles are rebuilt, so agents move over the mesh with this frame's obstacles.
    _crowd->update(dt, nullptr);
    for (NavMeshAgent* agent : _frameAgents)
        if (_agents.contains(agent))
            agent->afterCrowdUpdate(dt);
    for (NavMeshObstacle* obstacle : _frameObstacles)
        if (_obstacles.contains(obstacle))
            obstacle->afterMeshUpdate();
}

void NavMesh::debugDraw(Renderer* renderer)
{
    // Reset before the early return, so the count is zero while drawing is off.
    _debugEdgeCount = 0;
    if (!renderer || !_debugDrawEnabled || !_tiles.mesh())
        return;
    // Each polygon's outline, in world space above the rest of the pass.
    const Color4B colour(255, 128, 0, 255);
    std::vector<V3F_C4B_T2F> vertices;
    auto corner = [&](const float* v) {
        V3F_C4B_T2F vertex;
        vertex.vertices = Vec3(v[0], v[1], v[2]);
        vertex.colors = colour;
        vertices.push_back(vertex);
    };
    const dtNavMesh* mesh = _tiles.mesh();
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        // Tile slots without a header hold no data.
        if (!tile || !tile->header)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // Counted before the skip below, so off-mesh connections add to the number although no
            // outline is drawn for them.
            _debugEdgeCount += poly.vertCount;
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            // Line mode takes vertices in pairs, and the modulo closes the outline: a triangle
            // gives 0-1, 1-2 and 2-0, six vertices. An edge shared by two polygons is emitted
            // twice.
            for (int j = 0; j < poly.vertCount; ++j) {
                corner(&tile->verts[poly.verts[j] * 3]);
                corner(&tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3]);
            }
        }
    }
    if (vertices.empty())
        return;
    // The command belongs to the mesh and is reused, since the renderer is handed a bare pointer
    // to it.
    if (!_debugCommand)
        _debugCommand = std::make_unique<TrianglesCommand>();
    _debugCommand->init(std::numeric_limits<float>::max(), nullptr, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                        std::move(vertices), Mat4::IDENTITY, TrianglesCommand::Mode::LINES);
    renderer->addCommand(_debugCommand.get(), this);
}

// False for NaN and infinities as well, because those comparisons fail; this keeps such points out
// of the Detour queries.
bool NavMesh::isPlaceable(const Vec3& point)
{
    const float limit = 1e8f;
    return std::fabs(point.x) <= limit && std::fabs(point.y) <= limit && std::fabs(point.z) <= limit;
}

// Snaps point to the mesh; either output may be null, and neither is written on failure.
bool NavMesh::findNearest(const Vec3& point, Vec3* nearest, unsigned int* polygon) const
{
    if (!_query || !_crowd || !isPlaceable(point))
        return false;
    // Reach of the search on each side of the point, growing with the agent size: radius 0.5 and
    // height 2 give 4 horizontally and 6 vertically.
    const float extents[3] = {_settings.agentRadius * 4 + 2, _settings.agentHeight * 2 + 2,
                              _settings.agentRadius * 4 + 2};
    dtPolyRef ref = 0;
    float found[3];
    const float p[3] = {point.x, point.y, point.z};
    // The search can succeed without finding a polygon, leaving ref at 0, so both are tested. The
    // filter is the crowd's first one, which findPath uses too.
    if (dtStatusFailed(_query->findNearestPoly(p, extents, _crowd->getFilter(0), &ref, found)) || !ref)
        return false;
    if (nearest)
        nearest->set(found[0], found[1], found[2]);
    if (polygon)
        *polygon = ref;
    return true;
}

// Snaps both ends to the mesh, finds a corridor of polygons, then pulls it straight into corner
// points. A false result may still come with corners filled, when the route stops short of the
// goal.
bool NavMesh::findPath(const Vec3& start, const Vec3& end, std::vector<Vec3>* corners) const
{
    Vec3 from, to;
    unsigned int fromRef = 0, toRef = 0;
    if (!corners || !findNearest(start, &from, &fromRef) || !findNearest(end, &to, &toRef))
        return false;
    dtPolyRef path[kMaxPathPolygons];
    int count = 0;
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    if (dtStatusFailed(_query->findPath(fromRef, toRef, a, b, _crowd->getFilter(0), path, &count, kMaxPathPolygons)) || !count)
        return false;
    float closest[3] = {b[0], b[1], b[2]};
    // If the corridor ends before the goal's polygon, aim for the point of its last polygon
    // nearest to the goal.
    if (path[count - 1] != toRef)
        _query->closestPointOnPoly(path[count - 1], b, closest, nullptr);
    float points[kMaxPathPolygons * 3];
    int pointCount = 0;
    if (dtStatusFailed(_query->findStraightPath(a, closest, path, count, points, nullptr, nullptr, &pointCount,
                                                kMaxPathPolygons)))
        return false;
    // Cleared only now, so the failures above leave the caller's list untouched.
    corners->clear();
    for (int i = 0; i < pointCount; ++i)
        corners->emplace_back(&points[3 * i]);
    // A partial path does not reach the goal.
    return path[count - 1] == toRef;
}

// The scene's navigation mesh ------------------------------------------------
// Defined here: the scene graph does not know the mesh. The scene steps the
// mesh and shows its debug view through the scene's navigation debug camera,
// or through its default camera while none is set.

namespace {

// Adapts the mesh to the scene's world interface and holds a reference, so the mesh lives at least
// as long as the slot.
class NavMeshSlot : public Scene::World {
public:
    explicit NavMeshSlot(NavMesh* mesh) : _mesh(mesh) {}

    void step(float deltaTime) override { _mesh->update(deltaTime); }

    void drawDebug(const Scene& scene, const Camera* camera, Renderer* renderer) override
    {
        const Camera* debugCamera = scene.getNavMeshDebugCamera();
        // Draws for one chosen camera, so other cameras rendering the scene do not repeat the
        // outlines.
        if (camera == (debugCamera ? debugCamera : scene.getDefaultCamera()))
            _mesh->debugDraw(renderer);
    }

private:
    RefPtr<NavMesh> _mesh;
};

} // namespace

void Scene::setNavMesh(NavMesh* navMesh)
{
    // Setting the same mesh again keeps the existing slot.
    if (navMesh == _navMesh)
        return;
    _navMesh = navMesh;
    // A null mesh passes a null world for the navigation slot.
    setWorld(NAVIGATION_MESH, navMesh ? std::make_unique<NavMeshSlot>(navMesh) : nullptr);
}

} // namespace cc
