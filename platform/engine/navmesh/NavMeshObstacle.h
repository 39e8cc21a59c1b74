// An obstacle of a navigation mesh: a component whose cylinder (radius and
// height, standing at its node's world position) the tile cache cuts out of
// the mesh. Real: adding, moving and removing the cut; syncing with the node.
#pragma once

#include <string>

#include "base/Component.h"
#include "math/Math.h"

namespace cc {

class NavMesh;

class NavMeshObstacle : public Component {
public:
    enum NavMeshObstacleSyncFlag { NONE = 0, NODE_TO_OBSTACLE = 1, OBSTACLE_TO_NODE = 2, NODE_AND_NODE = 3 };

    static NavMeshObstacle* create(float radius, float height);
    static const std::string& getNavMeshObstacleComponentName();

    NavMeshObstacle();
    ~NavMeshObstacle() override;
    // A new size moves the cut at the next frame.
    bool initWith(float radius, float height);

    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    void setSyncFlag(const NavMeshObstacleSyncFlag& flag) { _syncFlag = flag; }
    NavMeshObstacleSyncFlag getSyncFlag() const { return _syncFlag; }

    // The node's world position to the cut, and the cut's to the node.
    void syncToObstacle();
    void syncToNode();
    const Vec3& getPosition() const { return _position; }
    bool isInMesh() const { return _obstacleRef != 0; }

    // Mesh side.
    void attach(NavMesh* mesh);
    void detach();

    // As a component of a node: enrolled in the navigation mesh of the
    // node's scene when the node enters it, withdrawn when it leaves.
    void onEnter() override;
    void onExit() override;
    void beforeMeshUpdate();
    void afterMeshUpdate();

private:
    void place(const Vec3& position);
    void removeCut();

    NavMesh* _mesh = nullptr;
    unsigned int _obstacleRef = 0;
    float _radius = 0.0f;
    float _height = 0.0f;
    Vec3 _position;
    bool _dirty = false;
    NavMeshObstacleSyncFlag _syncFlag = NODE_TO_OBSTACLE;
};

} // namespace cc
