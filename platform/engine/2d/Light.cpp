/*
 * Builds ambient, directional, point and spot lights as autoreleased nodes and keeps their
 * directions at unit length. Each factory fills in the light before handing it over, so a caller
 * who wants it to last must retain it or add it to a parent. World directions are worked out from
 * the node's transform at each call, with the light's own direction as the fallback.
 */
#include "2d/Light.h"

#include <cmath>

namespace cc {

namespace {

// The unit vector of dir; false for a zero or non-finite one.
bool normalized(const Vec3& dir, Vec3* out)
{
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // Finite input can fail here too: a component of 1e20 squares past the float range, the length
    // becomes infinite, and *out keeps its old value.
    if (!std::isfinite(length) || length <= 0.0f)
        return false;
    *out = Vec3(dir.x / length, dir.y / length, dir.z / length);
    return true;
}

// A light's own direction through its node's world transform, as a unit vector.
Vec3 inWorld(const Node& node, const Vec3& direction)
{
    Vec3 world;
    node.getNodeToWorldTransform().transformVector(direction, &world);
    Vec3 unit;
    // A transform that flattens the vector, such as a scale of 0, leaves nothing to normalize, so
    // the untransformed direction stands in.
    return normalized(world, &unit) ? unit : direction;
}

template <class T>
T* colored(T* light, const Color3B& color)
{
    light->setColor(color);
    light->autorelease();
    return light;
}

} // namespace

AmbientLight* AmbientLight::create(const Color3B& color) { return colored(new AmbientLight(), color); }

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color)
{
    auto* light = new DirectionLight();
    light->setDirection(direction);
    return colored(light, color);
}

void DirectionLight::setDirection(const Vec3& dir) { normalized(dir, &_direction); }

Vec3 DirectionLight::getDirectionInWorld() const { return inWorld(*this, _direction); }

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range)
{
    auto* light = new PointLight();
    light->setPosition3D(position);
    light->setRange(range);
    return colored(light, color);
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range)
{
    auto* light = new SpotLight();
    light->setDirection(direction);
    light->setPosition3D(position);
    light->setColor(color);
    light->setInnerAngle(innerAngle);
    light->setOuterAngle(outerAngle);
    light->setRange(range);
    light->autorelease();
    return light;
}

void SpotLight::setDirection(const Vec3& dir)
{
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!std::isfinite(length) || length <= 0.0f)
        return;
    _direction = Vec3(dir.x / length, dir.y / length, dir.z / length);
}

Vec3 SpotLight::getDirectionInWorld() const
{
    Vec3 world = getNodeToWorldTransform() * _direction;
    const float length = std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z);
    // The negated comparison also catches a NaN length, since NaN > 0 is false.
    if (!(length > 0.0f))
        return _direction;
    return Vec3(world.x / length, world.y / length, world.z / length);
}

// Angle and cosine change together so that their getters agree; an angle of 0 gives 1, the field's
// default.
void SpotLight::setInnerAngle(float angle)
{
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle)
{
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

} // namespace cc
