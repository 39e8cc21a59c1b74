// Stand-in types of the engine: Nodes with clipping, grids, parallax or protected children; cameras and lights.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class BaseLight : public Node {};
class SpotLight : public BaseLight {};
class DirectionLight : public BaseLight {};
class ClippingNode : public Node {};
class NodeGrid : public Node {};
class Camera : public Node {};
class PointLight : public BaseLight {};
class ParallaxNode : public Node {};
class ClippingRectangleNode : public Node {};
class ProtectedNode : public Node {};
class AmbientLight : public BaseLight {};

} // namespace cc
