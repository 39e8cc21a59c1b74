// The command that nodes draw with: a list of coloured, textured vertices
// drawn in one GL call with a program of the program cache (or the node's
// own program or program state), one texture (or none), a blend function and
// the node's model-view transform under the director's projection. The command keeps its own copy of the vertices, so
// a node may change after queueing it; the texture and program are held
// until the next init.
#pragma once

#include <vector>

#include "base/RefPtr.h"
#include "base/Types.h"
#include "math/Math.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/RenderCommand.h"
#include "renderer/Texture2D.h"

namespace cc {

class TrianglesCommand : public RenderCommand {
public:
    // GL primitive kinds (GLenum values).
    enum class Mode : unsigned int { POINTS = 0x0000, LINES = 0x0001, TRIANGLES = 0x0004 };

    // The key in the program cache of the program for A8 textures: each
    // fragment is the vertex colour times the texture's alpha.
    static const char* const SHADER_POSITION_TEXTURE_A8_COLOR;

    TrianglesCommand() : RenderCommand(Type::TRIANGLES_COMMAND) {}

    // The program of the cache that draws the texture: "position_color"
    // without one, the A8 program for an A8 texture, otherwise
    // "position_texture_color". Null without a GL context.
    static GLProgram* programFor(const Texture2D* texture);

    // The program is chosen with programFor. The mode's vertices: each
    // three a triangle, each two a line, each one a point.
    void init(float globalZOrder, Texture2D* texture, const BlendFunc& blendFunc, std::vector<V3F_C4B_T2F> vertices,
              const Mat4& modelView, Mode mode = Mode::TRIANGLES);
    // Queued again with what the last init gave it, at a new order and transform.
    void reinit(float globalZOrder, const Mat4& modelView)
    {
        RenderCommand::init(globalZOrder);
        _modelView = modelView;
    }
    // A node's own shader: the state's program with its uniforms and
    // textures, else the program; with neither the program chosen at init
    // stays. Reset by init.
    void useProgram(GLProgram* program, GLProgramState* state);
    // Lines are drawn this wide, in pixels.
    void setLineWidth(float width) { _lineWidth = width; }

    const std::vector<V3F_C4B_T2F>& getVertices() const { return _vertices; }
    Texture2D* getTexture() const { return _texture; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    const Mat4& getModelView() const { return _modelView; }
    Mode getMode() const { return _mode; }

    // Draws in the current context; nothing without vertices or a program.
    void execute() override;

    // The two triangles of a quad, appended in the order bl, br, tl and tl, br, tr.
    static void appendQuad(std::vector<V3F_C4B_T2F>* vertices, const V3F_C4B_T2F_Quad& quad);

private:
    RefPtr<Texture2D> _texture;
    RefPtr<GLProgram> _program;
    RefPtr<GLProgramState> _programState;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<V3F_C4B_T2F> _vertices;
    Mat4 _modelView;
    Mode _mode = Mode::TRIANGLES;
    float _lineWidth = 1.0f;
};

} // namespace cc
