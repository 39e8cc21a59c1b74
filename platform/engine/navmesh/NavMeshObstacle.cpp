#include "navmesh/NavMeshObstacle.h"

#include <DetourTileCache.h>

#include "2d/Node.h"
#include "navmesh/NavMesh.h"

namespace cc {

NavMeshObstacle* NavMeshObstacle::create(float radius, float height)
{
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
    _radius = radius;
    _height = height;
    _dirty = true;
    return true;
}

void NavMeshObstacle::attach(NavMesh* mesh)
{
    detach();
    _mesh = mesh;
    if (_owner)
        _position = nodeWorldPosition(_owner);
    place(_position);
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
    _dirty = false;
    if (!_mesh || !_mesh->getTileCache())
        return;
    removeCut();
    if (_radius <= 0.0f || _height <= 0.0f)
        return;
    const float pos[3] = {position.x, position.y, position.z};
    dtObstacleRef ref = 0;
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
