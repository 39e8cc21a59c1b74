// The command that nodes draw with: coloured, textured vertices drawn with a
// program of the program cache (or the node's own program or program state),
// one texture (or none), a blend function and the node's model-view
// transform under the director's projection. The vertices are a list of
// triangles (or lines or points) or a list of quads of four corners each.
//
// The command keeps its own copy of the vertices, so a node may change after
// queueing it, and a node that keeps its command may keep its vertices from
// frame to frame and only queue it again (reinit). The texture and program
// are held until they are replaced.
//
// The renderer merges consecutive triangle commands of equal material keys
// (texture, program, program state, blend function) into one draw; their
// vertices are moved by their transforms on the way into its buffer.
#pragma once

#include <cstdint>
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

    // What two commands must share to be drawn by one call.
    struct MaterialKey {
        const Texture2D* texture = nullptr;
        const GLProgram* program = nullptr;
        const GLProgramState* state = nullptr;
        unsigned int blendSrc = 0;
        unsigned int blendDst = 0;
        bool operator==(const MaterialKey& o) const
        {
            return texture == o.texture && program == o.program && state == o.state && blendSrc == o.blendSrc &&
                   blendDst == o.blendDst;
        }
        bool operator!=(const MaterialKey& o) const { return !(*this == o); }
    };

    // The key in the program cache of the program for A8 textures: each
    // fragment is the vertex colour times the texture's alpha.
    static const char* const SHADER_POSITION_TEXTURE_A8_COLOR;

    TrianglesCommand() : RenderCommand(Type::TRIANGLES_COMMAND) {}

    // The program of the cache that draws the texture: "position_color"
    // without one, the A8 program for an A8 texture, otherwise
    // "position_texture_color". Null without a GL context.
    static GLProgram* programFor(const Texture2D* texture);

    // Material, triangles (or the mode's lines or points: each two a line,
    // each one a point) and placement at once; the program is chosen with
    // programFor.
    void init(float globalZOrder, Texture2D* texture, const BlendFunc& blendFunc, std::vector<V3F_C4B_T2F> vertices,
              const Mat4& modelView, Mode mode = Mode::TRIANGLES);
    // As init with quads of four corners each, in the order of
    // V3F_C4B_T2F_Quad (tl, bl, tr, br).
    void initQuads(float globalZOrder, Texture2D* texture, const BlendFunc& blendFunc,
                   std::vector<V3F_C4B_T2F> corners, const Mat4& modelView);
    // Queued again with its material and vertices, at a new order and transform.
    void reinit(float globalZOrder, const Mat4& modelView);

    // The texture and blend function; the program is programFor's unless a
    // program state (with a program) or a program is given. Cheap when
    // nothing changed.
    void setMaterial(Texture2D* texture, const BlendFunc& blendFunc, GLProgram* program = nullptr,
                     GLProgramState* state = nullptr);
    // A node's own shader: the state's program with its uniforms and
    // textures, else the program; with neither the program stays.
    void useProgram(GLProgram* program, GLProgramState* state);
    // One quad replaces the vertices.
    void setQuad(const V3F_C4B_T2F_Quad& quad);
    // The corners of the quads, filled in place (the storage is kept).
    std::vector<V3F_C4B_T2F>& editQuads();
    // Quads kept by their owner (a batch node's atlas) in place of the
    // command's own copy, until setQuad, editQuads or an init: the storage
    // must hold still until the command has run.
    void useQuads(const V3F_C4B_T2F* corners, size_t cornerCount);
    // Lines are drawn this wide, in pixels.
    void setLineWidth(float width) { _lineWidth = width; }

    // The command's own vertices (empty while it uses an owner's quads).
    const std::vector<V3F_C4B_T2F>& getVertices() const { return _vertices; }
    // The vertices drawn: the own ones or the owner's quads.
    const V3F_C4B_T2F* vertexData() const { return _borrowed ? _borrowed : _vertices.data(); }
    size_t vertexCount() const { return _borrowed ? _borrowedCount : _vertices.size(); }
    bool isQuads() const { return _quads; }
    Texture2D* getTexture() const { return _texture; }
    GLProgram* getProgram() const { return _program; }
    GLProgramState* getProgramState() const { return _programState; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    const Mat4& getModelView() const { return _modelView; }
    Mode getMode() const { return _mode; }
    const MaterialKey& getMaterialKey() const { return _key; }
    // Triangles under an affine transform, which the renderer may merge.
    bool isBatchable() const { return _batchable; }

    // Vertices and a linked program in a context.
    bool canDraw() const;
    // Uses the program with the projection and transform and sets the
    // texture, the program state's values and the blend function (and line
    // width), through the GL state cache.
    void applyMaterial(const Mat4& projection, const Mat4& modelView) const;
    // Attribute arrays of V3F_C4B_T2F vertices from the bound array buffer,
    // the first at the byte offset.
    static void pointAttributes(size_t offset = 0);
    // Draws alone in the current context, with its transform, under the
    // renderer's projection; nothing unless canDraw. (The renderer batches
    // queued commands itself.)
    void execute(Renderer& renderer) override;

    // The two triangles of a quad, appended in the order bl, br, tl and tl, br, tr.
    static void appendQuad(std::vector<V3F_C4B_T2F>* vertices, const V3F_C4B_T2F_Quad& quad);

private:
    void updateKey();

    RefPtr<Texture2D> _texture;
    RefPtr<GLProgram> _textureProgram; // programFor(_texture)
    RefPtr<GLProgram> _program;
    RefPtr<GLProgramState> _programState;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<V3F_C4B_T2F> _vertices;
    const V3F_C4B_T2F* _borrowed = nullptr;
    size_t _borrowedCount = 0;
    Mat4 _modelView;
    MaterialKey _key;
    Mode _mode = Mode::TRIANGLES;
    bool _quads = false;
    bool _batchable = true;
    bool _textureProgramSet = false;
    float _lineWidth = 1.0f;
};

} // namespace cc
