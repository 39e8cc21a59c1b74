#include "2d/Light.h"

#include <cmath>

namespace cc {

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
    if (!(length > 0.0f))
        return _direction;
    return Vec3(world.x / length, world.y / length, world.z / length);
}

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
