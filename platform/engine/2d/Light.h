// Stand-in types of the engine: Lights: ambient, directional, point and spot lights.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class BaseLight : public Node {};
class DirectionLight : public BaseLight {};
class PointLight : public BaseLight {};
class SpotLight : public BaseLight {};
class AmbientLight : public BaseLight {};

} // namespace cc
