// Stand-in types of the engine: Lights: ambient, directional, point and spot lights.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built. The
// spot light keeps its direction (in its own space, turned into world space
// through its node transform), its range and its inner and outer angles (in
// radians) with their cosines; nothing is lit.
#pragma once

#include "2d/Node.h"

namespace cc {

class BaseLight : public Node {};
class DirectionLight : public BaseLight {};
class PointLight : public BaseLight {};
class SpotLight : public BaseLight {
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);

    // A zero or non-finite direction keeps the one before.
    void setDirection(const Vec3& dir);
    Vec3 getDirection() const { return _direction; }
    Vec3 getDirectionInWorld() const;
    void setRange(float range) { _range = range; }
    float getRange() const { return _range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    Vec3 _direction{0.0f, 0.0f, -1.0f};
    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};
class AmbientLight : public BaseLight {};

} // namespace cc
