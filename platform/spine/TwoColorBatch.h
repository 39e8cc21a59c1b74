// Slots drawn with two colours: each vertex carries the light colour (the
// usual tint) and a dark colour that the texture's dark parts take, drawn by
// a program of its own with a second colour attribute. A command of its own
// vertex layout, since the engine's triangles commands carry one colour per
// vertex: its vertices go into the renderer's kept vertex buffer, its state
// through the GL state cache, under the pass's projection, and its draw is
// counted with the renderer's. The node queues one per run of equal texture
// and blend function.
#pragma once

#include <vector>

#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Math.h"
#include "renderer/RenderCommand.h"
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

class TwoColorBatch : public cc::RenderCommand {
public:
    TwoColorBatch() : cc::RenderCommand(Type::STREAM_COMMAND) {}
    TwoColorBatch(const TwoColorBatch&) = delete;
    TwoColorBatch& operator=(const TwoColorBatch&) = delete;

    // The run's material and triangles (three vertices each), queued with
    // the node's transform.
    void init(float globalZOrder, cc::Texture2D* texture, const cc::BlendFunc& blend,
              std::vector<TwoColorVertex> vertices, const cc::Mat4& modelView);
    cc::RenderCommand* getCommand() { return this; }
    const std::vector<TwoColorVertex>& getVertices() const { return _vertices; }

    // The program of the current context ("a_color2" is the dark colour);
    // null without one.
    static cc::GLProgram* program();

    void execute(cc::Renderer& renderer) override;

private:
    cc::RefPtr<cc::Texture2D> _texture;
    cc::BlendFunc _blend;
    std::vector<TwoColorVertex> _vertices;
    cc::Mat4 _modelView;
};

}  // namespace spine
