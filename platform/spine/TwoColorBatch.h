// Slots drawn with two colours: each vertex carries the light colour (the
// usual tint) and a dark colour that the texture's dark parts take, drawn by
// a program of its own with a second colour attribute. A custom command,
// since the engine's triangles commands carry one colour per vertex; the
// node queues one per run of equal texture and blend function.
#pragma once

#include <vector>

#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Math.h"
#include "renderer/CustomCommand.h"
#include "renderer/Texture2D.h"

namespace cc {
class GLProgram;
}

namespace spine {

struct TwoColorVertex {
    cc::Vec3 position;
    cc::Color4B light;
    cc::Color4B dark;  // alpha 255 for premultiplied textures, 0 for straight ones
    cc::Tex2F texCoords;
};

class TwoColorBatch {
public:
    TwoColorBatch();
    TwoColorBatch(const TwoColorBatch&) = delete;
    TwoColorBatch& operator=(const TwoColorBatch&) = delete;

    // The run's material and triangles (three vertices each), queued with
    // the node's transform.
    void init(float globalZOrder, cc::Texture2D* texture, const cc::BlendFunc& blend,
              std::vector<TwoColorVertex> vertices, const cc::Mat4& modelView);
    cc::CustomCommand* getCommand() { return &_command; }
    const std::vector<TwoColorVertex>& getVertices() const { return _vertices; }

    // The program of the current context ("a_color2" is the dark colour);
    // null without one.
    static cc::GLProgram* program();

private:
    void draw();

    cc::CustomCommand _command;
    cc::RefPtr<cc::Texture2D> _texture;
    cc::BlendFunc _blend;
    std::vector<TwoColorVertex> _vertices;
    cc::Mat4 _modelView;
};

}  // namespace spine
