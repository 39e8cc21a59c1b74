// Stand-in types of the engine: Render state, materials, shader program state, caches, sprite frames, images, animations and polygons.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "base/Ref.h"
#include "platform/Image.h"
#include "renderer/TextureCache.h"

namespace cc {

class RenderState : public Ref {};
class Material : public RenderState {};
class AnimationCache : public Ref {};
class CameraBackgroundBrush : public Ref {};
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {};
class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {};
class Technique : public RenderState {};
class AutoPolygon {};
class Pass : public RenderState {};
class Properties {};
class SpriteFrame : public Ref {};
class SpriteFrameCache : public Ref {};
class GLProgramState : public Ref {};
class PolygonInfo {};
class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {};
class Animation : public Ref {};
class AnimationFrame : public Ref {};
class GLProgramCache : public Ref {};

} // namespace cc
