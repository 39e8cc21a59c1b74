// Stand-in types of the engine: Polygons traced around the opaque part of an image.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

namespace cc {

class PolygonInfo {};
class AutoPolygon {};

} // namespace cc
