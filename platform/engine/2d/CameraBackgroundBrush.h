// Stand-in types of the engine: Camera background brushes: how a camera clears
// what lies behind the scene. Each class exists with its engine base so that
// registrations, type maps and bindings can name it; members are added as
// their bindings are built.
#pragma once

#include "base/Ref.h"

namespace cc {

class CameraBackgroundBrush : public Ref {};
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {};
class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {};
class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {};

} // namespace cc
