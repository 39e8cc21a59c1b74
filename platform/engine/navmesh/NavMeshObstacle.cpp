/*
 * Keeps one cylinder cut in a mesh's tile cache in step with a node. Every placement runs through
 * place(), which drops the old cut before it asks for a new one, so an obstacle holds at most one
 * cache reference. Before a mesh update a moved node or a changed size is carried into the cut;
 * after it the stored position can go back to the node, as the sync flag allows.
 */
#include "navmesh/NavMeshObstacle.h"

#include <DetourTileCache.h>

#include <cmath>
#include <stdexcept>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "navmesh/NavMesh.h"

namespace cc {

namespace {

// The tile cache marks the tiles the obstacle's bounds cover: sizes must be
// finite and at most 1000 (refused otherwise; a Lua error in the bindings).
void requireObstacleSize(float radius, float height)
{
    // Only the upper bound is tested: a radius of 0 or -1 passes here, and place() then cuts
    // nothing for it.
    if (!(std::isfinite(radius) && radius <= 1000 && std::isfinite(height) && height <= 1000))
        throw std::invalid_argument("the obstacle radius and height must be finite numbers up to 1000");
}

} // namespace

NavMeshObstacle* NavMeshObstacle::create(float radius, float height)
{
    requireObstacleSize(radius, height);
    auto* obstacle = new NavMeshObstacle();
    if (obstacle->initWith(radius, height)) {
        obstacle->autorelease();
        return obstacle;
    }
    delete obstacle;
    return nullptr;
}

const std::string& NavMeshObstacle::getNavMeshObstacleComponentName()
{
    static const std::string name = "navMeshObstacle";
    return name;
}

NavMeshObstacle::NavMeshObstacle() { setName(getNavMeshObstacleComponentName()); }

NavMeshObstacle::~NavMeshObstacle() = default;

bool NavMeshObstacle::initWith(float radius, float height)
{
    requireObstacleSize(radius, height);
    _radius = radius;
    _height = height;
    _dirty = true;
    return true;
}

void NavMeshObstacle::attach(NavMesh* mesh)
{
    // Must come before _mesh changes, since the reference is only valid in the cache that issued
    // it.
    detach();
    _mesh = mesh;
    if (_owner)
        _position = nodeWorldPosition(_owner);
    place(_position);
}

void NavMeshObstacle::onEnter()
{
    Component::onEnter();
    Scene* scene = _owner ? _owner->getScene() : nullptr;
    if (NavMesh* mesh = scene ? scene->getNavMesh() : nullptr)
        mesh->addNavMeshObstacle(this);
}

void NavMeshObstacle::onExit()
{
    Component::onExit();
    if (_mesh)
        _mesh->removeNavMeshObstacle(this);
}

void NavMeshObstacle::detach()
{
    removeCut();
    _mesh = nullptr;
}

void NavMeshObstacle::removeCut()
{
    if (_mesh && _mesh->getTileCache() && _obstacleRef)
        _mesh->getTileCache()->removeObstacle(_obstacleRef);
    _obstacleRef = 0;
}

void NavMeshObstacle::place(const Vec3& position)
{
    _position = position;
    // Cleared even when there is no mesh yet: attach() places again with the current size.
    _dirty = false;
    if (!_mesh || !_mesh->getTileCache())
        return;
    removeCut();
    // A node at a point Detour cannot place cuts nothing (the cache would
    // walk its bounds' tiles).
    if (_radius <= 0.0f || _height <= 0.0f || !NavMesh::isPlaceable(position))
        return;
    const float pos[3] = {position.x, position.y, position.z};
    dtObstacleRef ref = 0;
    // On failure the reference stays 0, so isInMesh() reports false.
    if (dtStatusSucceed(_mesh->getTileCache()->addObstacle(pos, _radius, _height, &ref)))
        _obstacleRef = ref;
}

void NavMeshObstacle::syncToObstacle()
{
    if (_owner)
        place(nodeWorldPosition(_owner));
}

void NavMeshObstacle::syncToNode()
{
    if (_owner)
        setNodeWorldPosition(_owner, _position);
}

void NavMeshObstacle::beforeMeshUpdate()
{
    // The limit is a squared distance: 1e-8 means a move of 0.0001 units. A move of 0.001 gives
    // 1e-6 and places the cut again. This branch also covers a new size, as place() clears _dirty.
    if ((_syncFlag & NODE_TO_OBSTACLE) && _owner && nodeWorldPosition(_owner).distanceSquared(_position) > 1e-8f)
        syncToObstacle();
    else if (_dirty)
        place(_position);
}

void NavMeshObstacle::afterMeshUpdate()
{
    if (_syncFlag & OBSTACLE_TO_NODE)
        syncToNode();
}

} // namespace cc
