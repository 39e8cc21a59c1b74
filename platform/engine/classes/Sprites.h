// Stand-in types of the engine: Sprites, labels and the other drawing nodes.
// Each class exists with its engine base so that registrations, type maps and
// bindings can name it; members are added as their bindings are built.
#pragma once

#include "2d/Node.h"

namespace cc {

class AtlasNode : public Node {};
class TileMapAtlas : public AtlasNode {};
class Label : public Node {};
class LabelAtlas : public AtlasNode {};
class SpriteBatchNode : public Node {};
class RenderTexture : public Node {};
class DrawNode : public Node {};
class ProgressTimer : public Node {};
class MotionStreak3D : public Node {};
class MotionStreak : public Node {};
class Sprite : public Node {};
class LabelLetter : public Sprite {};

} // namespace cc
