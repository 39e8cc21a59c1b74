#include "navmesh/NavMeshAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "navmesh/NavMesh.h"

namespace cc {

namespace {

// The crowd indexes fixed tables with the avoidance and filter types: a
// type past them takes the first entry (the agent keeps the value it was
// given). Sizes below zero count as zero.
dtCrowdAgentParams toCrowd(const NavMeshAgentParam& p, void* user)
{
    dtCrowdAgentParams out{};
    out.radius = std::max(0.0f, p.radius);
    out.height = std::max(0.0f, p.height);
    out.maxAcceleration = p.maxAcceleration;
    out.maxSpeed = p.maxSpeed;
    out.collisionQueryRange = p.collisionQueryRange;
    out.pathOptimizationRange = p.pathOptimizationRange;
    out.separationWeight = p.separationWeight;
    out.updateFlags = p.updateFlags;
    out.obstacleAvoidanceType = p.obstacleAvoidanceType < DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS ? p.obstacleAvoidanceType : 0;
    out.queryFilterType = p.queryFilterType < DT_CROWD_MAX_QUERY_FILTER_TYPE ? p.queryFilterType : 0;
    out.userData = user;
    return out;
}

// Detour's crowd walks the grid cells an agent's radius and ranges cover:
// the numbers must be finite, and sizes at most the settings' largest
// (1000). Speeds, accelerations and weights below zero turn the steering
// round, and past 1e6 their squares and products near the float's range:
// they lie from 0 to 1e6. Others are refused (a Lua error in the bindings).
void requireAgentNumber(float value, const char* what)
{
    if (!(std::isfinite(value) && value >= 0.0f && value <= 1e6f))
        throw std::invalid_argument(std::string(what) + " must be a finite number from 0 to 1000000");
}

void requireAgentSize(float value, const char* what)
{
    if (!(std::isfinite(value) && value <= 1000.0f))
        throw std::invalid_argument(std::string(what) + " must be a finite number up to 1000");
}

// The crowd files agents in grid cells by position: a point Detour cannot
// place (a node placed at infinity or far beyond the mesh) stands for the
// origin.
Vec3 finitePoint(const Vec3& point)
{
    return NavMesh::isPlaceable(point) ? point : Vec3();
}

void requireAgentParam(const NavMeshAgentParam& param)
{
    requireAgentSize(param.radius, "the agent radius");
    requireAgentSize(param.height, "the agent height");
    requireAgentSize(param.collisionQueryRange, "the collision query range");
    requireAgentSize(param.pathOptimizationRange, "the path optimization range");
    requireAgentNumber(param.maxAcceleration, "the maximum acceleration");
    requireAgentNumber(param.maxSpeed, "the maximum speed");
    requireAgentNumber(param.separationWeight, "the separation weight");
}

} // namespace

NavMeshAgent* NavMeshAgent::create(const NavMeshAgentParam& param)
{
    requireAgentParam(param);
    auto* agent = new NavMeshAgent();
    if (agent->initWith(param)) {
        agent->autorelease();
        return agent;
    }
    delete agent;
    return nullptr;
}

const std::string& NavMeshAgent::getNavMeshAgentComponentName()
{
    static const std::string name = "navMeshAgent";
    return name;
}

NavMeshAgent::NavMeshAgent() { setName(getNavMeshAgentComponentName()); }

NavMeshAgent::~NavMeshAgent() = default;


bool NavMeshAgent::initWith(const NavMeshAgentParam& param)
{
    requireAgentParam(param);
    _param = param;
    applyParam();
    return true;
}

void NavMeshAgent::applyParam()
{
    if (_mesh && _agentIndex >= 0) {
        const dtCrowdAgentParams params = toCrowd(_param, this);
        _mesh->getCrowd()->updateAgentParameters(_agentIndex, &params);
    }
}

void NavMeshAgent::setRadius(float radius)
{
    requireAgentSize(radius, "the agent radius");
    _param.radius = radius;
    applyParam();
}

void NavMeshAgent::setHeight(float height)
{
    requireAgentSize(height, "the agent height");
    _param.height = height;
    applyParam();
}

void NavMeshAgent::setMaxAcceleration(float value)
{
    requireAgentNumber(value, "the maximum acceleration");
    _param.maxAcceleration = value;
    applyParam();
}

void NavMeshAgent::setMaxSpeed(float value)
{
    requireAgentNumber(value, "the maximum speed");
    _param.maxSpeed = value;
    applyParam();
}

void NavMeshAgent::setSeparationWeight(float weight)
{
    requireAgentNumber(weight, "the separation weight");
    _param.separationWeight = weight;
    applyParam();
}
void NavMeshAgent::setObstacleAvoidanceType(unsigned char type) { _param.obstacleAvoidanceType = type; applyParam(); }

Vec3 NavMeshAgent::getCurrentVelocity() const
{
    if (!_mesh || _agentIndex < 0)
        return Vec3();
    return Vec3(_mesh->getCrowd()->getAgent(_agentIndex)->vel);
}

Vec3 NavMeshAgent::getVelocity() const
{
    if (!_mesh || _agentIndex < 0)
        return Vec3();
    return Vec3(_mesh->getCrowd()->getAgent(_agentIndex)->dvel);
}

bool NavMeshAgent::ownerWorldPosition(Vec3* position) const
{
    if (!_owner)
        return false;
    *position = nodeWorldPosition(_owner);
    return true;
}

void NavMeshAgent::attach(NavMesh* mesh)
{
    detach();
    _mesh = mesh;
    if (!mesh || !mesh->getCrowd())
        return;  // a mesh that was never built moves nothing
    Vec3 start;
    ownerWorldPosition(&start);
    Vec3 onMesh;
    if (!mesh->findNearest(start, &onMesh))
        onMesh = finitePoint(start);
    const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
    const dtCrowdAgentParams params = toCrowd(_param, this);
    _agentIndex = mesh->getCrowd()->addAgent(pos, &params);
    _lastSynced = start;
    _synced = _owner != nullptr;
    if (_moving && !_paused)
        requestTarget();
}

void NavMeshAgent::onEnter()
{
    Component::onEnter();
    Scene* scene = _owner ? _owner->getScene() : nullptr;
    if (NavMesh* mesh = scene ? scene->getNavMesh() : nullptr)
        mesh->addNavMeshAgent(this);
}

void NavMeshAgent::onExit()
{
    Component::onExit();
    if (_mesh)
        _mesh->removeNavMeshAgent(this);
}

void NavMeshAgent::detach()
{
    if (_mesh && _agentIndex >= 0)
        _mesh->getCrowd()->removeAgent(_agentIndex);
    _agentIndex = -1;
    _mesh = nullptr;
}

bool NavMeshAgent::requestTarget()
{
    if (!_mesh || _agentIndex < 0)
        return false;
    unsigned int ref = 0;
    if (!_mesh->findNearest(_destination, &_target, &ref))
        return false;
    const float pos[3] = {_target.x, _target.y, _target.z};
    return _mesh->getCrowd()->requestMoveTarget(_agentIndex, ref, pos);
}

void NavMeshAgent::move(const Vec3& destination, const MoveCallback& callback)
{
    _destination = destination;
    _callback = callback;
    _totalTimeAfterMove = 0.0f;
    _moving = true;
    _paused = false;
    requestTarget();
}

void NavMeshAgent::pause()
{
    if (!_moving || _paused)
        return;
    _paused = true;
    if (_mesh && _agentIndex >= 0)
        _mesh->getCrowd()->resetMoveTarget(_agentIndex);
}

void NavMeshAgent::resume()
{
    if (!_moving || !_paused)
        return;
    _paused = false;
    requestTarget();
}

void NavMeshAgent::stop()
{
    _moving = false;
    _paused = false;
    _callback = nullptr;
    if (_mesh && _agentIndex >= 0)
        _mesh->getCrowd()->resetMoveTarget(_agentIndex);
}

bool NavMeshAgent::isOnOffMeshLink() const
{
    return _mesh && _agentIndex >= 0 && _mesh->getCrowd()->getAgent(_agentIndex)->state == DT_CROWDAGENT_STATE_OFFMESH;
}

OffMeshLinkData NavMeshAgent::getCurrentOffMeshLinkData() const
{
    return isOnOffMeshLink() ? _linkData : OffMeshLinkData();
}

void NavMeshAgent::noteOffMeshLink()
{
    const bool onLink = isOnOffMeshLink();
    if (onLink && !_onLink) {
        // The crowd keeps the link it crosses to itself: the declared link
        // with an end nearest to the agent is the one it just entered.
        const Vec3 position(_mesh->getCrowd()->getAgent(_agentIndex)->npos);
        float best = -1;
        for (const NavMeshLink& link : _mesh->getSettings().links)
            for (bool forward : {true, false}) {
                const Vec3& from = forward ? link.start : link.end;
                const float d = position.distanceSquared(from);
                if (best < 0 || d < best) {
                    best = d;
                    _linkData.startPosition = from;
                    _linkData.endPosition = forward ? link.end : link.start;
                }
            }
    }
    _onLink = onLink;
}

void NavMeshAgent::completeOffMeshLink()
{
    if (!isOnOffMeshLink())
        return;
    placeAt(getCurrentOffMeshLinkData().endPosition);
    if (_moving && !_paused)
        requestTarget();
}

void NavMeshAgent::placeAt(const Vec3& position)
{
    NavMesh* mesh = _mesh;
    if (!mesh)
        return;
    const bool moving = _moving;
    mesh->getCrowd()->removeAgent(_agentIndex);
    Vec3 onMesh;
    if (!mesh->findNearest(position, &onMesh))
        onMesh = finitePoint(position);
    const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
    const dtCrowdAgentParams params = toCrowd(_param, this);
    _agentIndex = mesh->getCrowd()->addAgent(pos, &params);
    _moving = moving;
}

void NavMeshAgent::syncToAgent()
{
    Vec3 position;
    if (!_mesh || _agentIndex < 0 || !ownerWorldPosition(&position))
        return;
    placeAt(position);
    _lastSynced = position;
    _synced = true;
    if (_moving && !_paused)
        requestTarget();
}

void NavMeshAgent::syncToNode()
{
    if (!_owner || !_mesh || _agentIndex < 0)
        return;
    const dtCrowdAgent* agent = _mesh->getCrowd()->getAgent(_agentIndex);
    const Vec3 position(agent->npos);
    if (!_synced || position != _agentSynced || nodeWorldPosition(_owner) != _lastSynced) {
        setNodeWorldPosition(_owner, position);
        _lastSynced = nodeWorldPosition(_owner);
        _agentSynced = position;
        _synced = true;
    }
    const Vec3 velocity(agent->vel);
    if (_autoOrientation && velocity.x * velocity.x + velocity.z * velocity.z > 1e-6f) {
        // Turn about the vertical axis so that the reference axis points along
        // the velocity.
        const float heading = std::atan2(velocity.x, velocity.z) - std::atan2(_refAxes.x, _refAxes.z);
        _owner->setRotation3D(Vec3(0.0f, heading * 180.0f / static_cast<float>(M_PI), 0.0f));
    }
}

void NavMeshAgent::beforeCrowdUpdate()
{
    // A node moved by someone else takes its agent along.
    if (!(_syncFlag & NODE_TO_AGENT) || !_owner)
        return;
    const Vec3 position = nodeWorldPosition(_owner);
    if (!_synced || position.distanceSquared(_lastSynced) > 1e-8f)
        syncToAgent();
}

void NavMeshAgent::afterCrowdUpdate(float dt)
{
    if (_mesh && _agentIndex >= 0)
        noteOffMeshLink();
    if (_syncFlag & AGENT_TO_NODE)
        syncToNode();
    if (!_moving || _paused || !_mesh || _agentIndex < 0)
        return;
    _totalTimeAfterMove += dt;
    const Vec3 position(_mesh->getCrowd()->getAgent(_agentIndex)->npos);
    const float dx = position.x - _target.x, dz = position.z - _target.z;
    const float reach = std::max(0.05f, _param.radius * 0.25f);
    const bool arrived = dx * dx + dz * dz <= reach * reach && std::fabs(position.y - _target.y) <= _param.height;
    if (arrived) {
        _moving = false;
        _mesh->getCrowd()->resetMoveTarget(_agentIndex);
    }
    if (!_callback)
        return;
    // The callback may start a new move, stop, or drop the last reference to
    // the agent: it runs from a copy, with the agent kept alive.
    MoveCallback callback = arrived ? std::move(_callback) : _callback;
    retain();
    callback(this, _totalTimeAfterMove);
    release();
}

} // namespace cc
