// Camera actions of the engine stand-in (see ActionCamera.h).
#include "actions/ActionCamera.h"

#include "2d/Node.h"

#include <cmath>

namespace cc {

namespace {
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
}

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform()
{
    // Setters called before the action has a target only store their value; the next call with a
    // target builds the matrix from all three vectors.
    if (!_target)
        return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);
    _target->setAdditionalTransform(&lookAt);
}

ActionCamera* ActionCamera::clone() const
{
    auto* action = new ActionCamera();
    // The copy has no target yet, so the vectors go straight into its fields and no transform is
    // applied.
    action->initWithDuration(_duration);
    action->_center = _center;
    action->_eye = _eye;
    action->_up = _up;
    action->autorelease();
    return action;
}

// This action itself, not a clone, is handed to ReverseTime.
ActionInterval* ActionCamera::reverse() const { return ReverseTime::create(const_cast<ActionCamera*>(this)); }

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    auto* action = new OrbitCamera();
    action->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    action->autorelease();
    return action;
}

bool OrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    ActionInterval::initWithDuration(duration);
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // Only the deltas become radians here. The start angles wait for startWithTarget, which may
    // still replace them.
    _radDeltaZ = deltaAngleZ * kRadiansPerDegree;
    _radDeltaX = deltaAngleX * kRadiansPerDegree;
    return true;
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const Vec3 d = _eye - _center;
    const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float s = std::sqrt(d.x * d.x + d.y * d.y);
    const float planar = s == 0.0f ? 1e-7f : s;
    const float radius = r == 0.0f ? 1e-7f : r;
    if (zenith)
        *zenith = std::acos(d.z / radius);
    // asin covers only -90 to 90 degrees, so a negative x is mirrored: an offset of (-1, 1, 0)
    // gives 180 - 45 = 135 degrees.
    if (azimuth)
        *azimuth = d.x < 0 ? 3.14159265358979323846f - std::asin(d.y / planar) : std::asin(d.y / planar);
    if (newRadius)
        *newRadius = radius;
}

OrbitCamera* OrbitCamera::clone() const
{
    // Once started, a NaN start value has been replaced by the measured one, and the clone gets
    // that.
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);
    float radius = 0, zenith = 0, azimuth = 0;
    sphericalRadius(&radius, &zenith, &azimuth);
    // A NaN start (the eye on the centre) falls back to the configured ones.
    if (std::isnan(_radius))
        _radius = radius;
    // A configured angle of NaN means starting from the current eye; the measured radians are
    // turned into degrees to suit the field.
    if (std::isnan(_angleZ))
        _angleZ = zenith / kRadiansPerDegree;
    if (std::isnan(_angleX))
        _angleX = azimuth / kRadiansPerDegree;
    // Must follow the replacements above, or a NaN would reach every eye position in update.
    _radZ = _angleZ * kRadiansPerDegree;
    _radX = _angleX * kRadiansPerDegree;
}

void OrbitCamera::update(float time)
{
    // Starts from radius 10, angleZ 90 and angleX 0 with deltaAngleX 90: at time 0.5 the eye is at
    // about (7.07, 7.07, 0) from the centre.
    const float r = (_radius + _deltaRadius * time);
    const float za = _radZ + _radDeltaZ * time;
    const float xa = _radX + _radDeltaX * time;
    const float i = std::sin(za) * std::cos(xa) * r + _center.x;
    const float j = std::sin(za) * std::sin(xa) * r + _center.y;
    const float k = std::cos(za) * r + _center.z;
    setEye(i, j, k);
}

} // namespace cc
