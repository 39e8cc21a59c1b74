// An agent of a navigation mesh: a component that a Detour crowd moves over
// the mesh toward its destination, kept in step with its node. Real: the
// crowd parameters, moves with their callbacks, pause, resume and stop,
// velocities, syncing with the node both ways, turning the node along its
// velocity, off-mesh links (the link being crossed, finishing it at once).
// Simplified: the crowd always crosses links by itself (the auto-traverse
// flag is stored only).
#pragma once

#include <functional>
#include <string>

#include "base/Component.h"
#include "base/Field.h"
#include "math/Math.h"
#include "records/NavMeshRecords.h"

class dtCrowd;

namespace cc {

class NavMesh;

class NavMeshAgent : public Component {
public:
    enum NavMeshAgentSyncFlag { NONE = 0, NODE_TO_AGENT = 1, AGENT_TO_NODE = 2, NODE_AND_NODE = 3 };
    // (agent, seconds since the move started), every frame of a move.
    using MoveCallback = std::function<void(NavMeshAgent* agent, float totalTimeAfterMove)>;

    static NavMeshAgent* create(const NavMeshAgentParam& param);
    static const std::string& getNavMeshAgentComponentName();

    NavMeshAgent();
    ~NavMeshAgent() override;
    bool initWith(const NavMeshAgentParam& param);

    void setRadius(float radius);
    float getRadius() const { return _param.radius; }
    void setHeight(float height);
    float getHeight() const { return _param.height; }
    void setMaxAcceleration(float maxAcceleration);
    float getMaxAcceleration() const { return _param.maxAcceleration; }
    void setMaxSpeed(float maxSpeed);
    float getMaxSpeed() const { return _param.maxSpeed; }
    void setSeparationWeight(float weight);
    float getSeparationWeight() const { return _param.separationWeight; }
    void setObstacleAvoidanceType(unsigned char type);
    unsigned char getObstacleAvoidanceType() const { return _param.obstacleAvoidanceType; }
    const NavMeshAgentParam& getParam() const { return _param; }

    // The velocity the crowd gave the agent in the last frame, and the one
    // it steers toward.
    Vec3 getCurrentVelocity() const;
    Vec3 getVelocity() const;

    // Heads for the point of the mesh nearest to `destination`. The callback
    // runs every frame of the move, the frame of arrival last; a new move or
    // stop ends the move without a further call.
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    void pause();
    void resume();
    void stop();
    bool isMoving() const { return _moving; }
    const Vec3& getDestination() const { return _destination; }

    CC_FIELD_REF(Vec3, _refAxes, OrientationRefAxes, Vec3(0, 0, 1))
    CC_FLAG(_autoOrientation, AutoOrientation, true)
    CC_FLAG(_autoTraverseOffMeshLink, AutoTraverseOffMeshLink, true)
    bool isOnOffMeshLink() const;
    // Ends a link crossing at once: the agent stands at the link's end.
    void completeOffMeshLink();
    OffMeshLinkData getCurrentOffMeshLinkData() const;

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setSyncFlag(const NavMeshAgentSyncFlag& flag) { _syncFlag = flag; }
    NavMeshAgentSyncFlag getSyncFlag() const { return _syncFlag; }

    // The node's world position to the agent, and the agent's to the node.
    void syncToAgent();
    void syncToNode();

    // Mesh side: joining and leaving the crowd, the frame steps.
    void attach(NavMesh* mesh);
    void detach();

    // As a component of a node: enrolled in the navigation mesh of the
    // node's scene when the node enters it, withdrawn when it leaves.
    void onEnter() override;
    void onExit() override;
    void beforeCrowdUpdate();
    void afterCrowdUpdate(float dt);
    int getAgentIndex() const { return _agentIndex; }

private:
    void applyParam();
    bool requestTarget();
    bool ownerWorldPosition(Vec3* position) const;
    // Moves the crowd agent to the mesh point nearest to `position`.
    void placeAt(const Vec3& position);
    // Records the link the agent entered in this frame.
    void noteOffMeshLink();

    NavMeshAgentParam _param;
    NavMesh* _mesh = nullptr;
    int _agentIndex = -1;
    NavMeshAgentSyncFlag _syncFlag = NODE_AND_NODE;
    MoveCallback _callback;
    Vec3 _destination;
    Vec3 _target;          // the mesh point the crowd heads for
    Vec3 _lastSynced;      // the node's world position when last synced
    Vec3 _agentSynced;     // the agent's position that the node was last given
    bool _synced = false;
    bool _moving = false;
    bool _paused = false;
    float _totalTimeAfterMove = 0.0f;
    void* _userData = nullptr;
    OffMeshLinkData _linkData;
    bool _onLink = false;
};

} // namespace cc
