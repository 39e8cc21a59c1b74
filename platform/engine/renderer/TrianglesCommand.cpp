/*
 * Holds one draw's vertices and material, and can issue that draw itself. The init calls set the
 * material, the vertices and the mode, then end in reinit, which decides from the mode and
 * transform whether the command may be merged. Material changes go through useProgram to
 * updateKey, so the key follows the held references. Vertices come either from the command's own
 * vector or from borrowed storage, and execute reads both through vertexData and vertexCount.
 */
#include "renderer/TrianglesCommand.h"

#include <GL/glew.h>

#include <cstddef>

#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace cc {

const char* const TrianglesCommand::SHADER_POSITION_TEXTURE_A8_COLOR = "position_texture_a8_color";

namespace {

const char* const kA8Vertex =
    "attribute vec4 a_position;\nattribute vec2 a_texCoord;\nattribute vec4 a_color;\nuniform mat4 u_mvp;\n"
    "varying vec2 v_texCoord;\nvarying vec4 v_color;\n"
    "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; v_color = a_color; }\n";
const char* const kA8Fragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\nvarying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord).a; }\n";

} // namespace

GLProgram* TrianglesCommand::programFor(const Texture2D* texture)
{
    // Without loaded GL this function pointer is null, and no program could be compiled.
    if (!glCreateShader)
        return nullptr;
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (!texture)
        return cache->getGLProgram(GLProgramCache::SHADER_POSITION_COLOR);
    if (texture->getPixelFormat() != Texture2D::PixelFormat::A8)
        return cache->getGLProgram(GLProgramCache::SHADER_POSITION_TEXTURE_COLOR);
    return cache->getOrAddGLProgram(SHADER_POSITION_TEXTURE_A8_COLOR, kA8Vertex, kA8Fragment);
}

void TrianglesCommand::init(float globalZOrder, Texture2D* texture, const BlendFunc& blendFunc,
                            std::vector<V3F_C4B_T2F> vertices, const Mat4& modelView, Mode mode)
{
    setMaterial(texture, blendFunc);
    _vertices = std::move(vertices);
    _borrowed = nullptr;
    _quads = false;
    _mode = mode;
    // This comes last because reinit reads _mode to work out _batchable.
    reinit(globalZOrder, modelView);
}

void TrianglesCommand::initQuads(float globalZOrder, Texture2D* texture, const BlendFunc& blendFunc,
                                 std::vector<V3F_C4B_T2F> corners, const Mat4& modelView)
{
    setMaterial(texture, blendFunc);
    _vertices = std::move(corners);
    // Drops corners that do not fill a quad: 10 corners become 10 / 4 * 4 = 8.
    _vertices.resize(_vertices.size() / 4 * 4);
    _borrowed = nullptr;
    _quads = true;
    _mode = Mode::TRIANGLES;
    reinit(globalZOrder, modelView);
}

void TrianglesCommand::reinit(float globalZOrder, const Mat4& modelView)
{
    RenderCommand::init(globalZOrder);
    _modelView = modelView;
    // The bottom row of a column-major matrix: (0, 0, 0, 1) when affine.
    const float* m = modelView.m;
    // Merged vertices are moved beforehand and stored with three coordinates, so a transform that
    // changes w would lose it. The flag is worked out only here: after a change of mode or
    // transform, reinit must run again.
    _batchable = _mode == Mode::TRIANGLES && m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
}

void TrianglesCommand::setMaterial(Texture2D* texture, const BlendFunc& blendFunc, GLProgram* program,
                                   GLProgramState* state)
{
    // The held reference keeps the old texture alive, so an equal pointer does mean the same
    // texture and the program lookup can be skipped.
    if (!_textureProgramSet || texture != _texture.get()) {
        _texture = texture;
        _textureProgram = programFor(texture);
        // Without a context there is no program yet: ask again next time.
        _textureProgramSet = _textureProgram != nullptr;
    }
    _blendFunc = blendFunc;
    // Starts again from the texture's program, so a custom program or state from an earlier call
    // does not linger when none is passed now.
    _program = _textureProgram;
    _programState = nullptr;
    useProgram(program, state);
}

void TrianglesCommand::useProgram(GLProgram* program, GLProgramState* state)
{
    // A state without a program is passed over, and the plain program is tried instead.
    if (state && state->getGLProgram()) {
        _programState = state;
        _program = state->getGLProgram();
    } else if (program) {
        _program = program;
    }
    updateKey();
}

void TrianglesCommand::updateKey()
{
    // The key holds bare pointers, kept valid by the command's own references; it must be
    // refreshed whenever one of them or the blend function changes.
    _key.texture = _texture;
    _key.program = _program;
    _key.state = _programState;
    _key.blendSrc = _blendFunc.src;
    _key.blendDst = _blendFunc.dst;
}

void TrianglesCommand::setQuad(const V3F_C4B_T2F_Quad& quad)
{
    _vertices.assign({quad.tl, quad.bl, quad.tr, quad.br});
    _borrowed = nullptr;
    _quads = true;
    _mode = Mode::TRIANGLES;
}

std::vector<V3F_C4B_T2F>& TrianglesCommand::editQuads()
{
    _borrowed = nullptr;
    _quads = true;
    _mode = Mode::TRIANGLES;
    return _vertices;
}

void TrianglesCommand::useQuads(const V3F_C4B_T2F* corners, size_t cornerCount)
{
    // Emptying the own vector also covers null corners: _borrowed is then null and vertexCount
    // falls back to a size of 0.
    _vertices.clear();
    _borrowed = corners;
    _borrowedCount = corners ? cornerCount / 4 * 4 : 0;
    _quads = true;
    _mode = Mode::TRIANGLES;
}

void TrianglesCommand::appendQuad(std::vector<V3F_C4B_T2F>* vertices, const V3F_C4B_T2F_Quad& quad)
{
    // With corners numbered tl 0, bl 1, tr 2, br 3, this writes 1, 3, 0, 0, 3, 2; the edge between
    // bottom right and top left is shared.
    vertices->insert(vertices->end(), {quad.bl, quad.br, quad.tl, quad.tl, quad.br, quad.tr});
}

bool TrianglesCommand::canDraw() const
{
    return vertexCount() != 0 && _program && _program->getProgram() && glGenBuffers;
}

void TrianglesCommand::applyMaterial(const Mat4& projection, const Mat4& modelView) const
{
    _program->setUniformsForBuiltins(projection, modelView);
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    // The state's own values, its textures on the units it chose.
    if (_programState)
        _programState->applyUniforms();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_mode == Mode::LINES)
        glLineWidth(_lineWidth);
}

void TrianglesCommand::pointAttributes(size_t offset)
{
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset + offsetof(V3F_C4B_T2F, vertices)));
    // Colour bytes are normalized, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offset + offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset + offsetof(V3F_C4B_T2F, texCoords)));
}

void TrianglesCommand::execute(Renderer& renderer)
{
    if (!canDraw())
        return;
    applyMaterial(renderer.getProjection(), _modelView);
    // Quads drawn alone are spread into their triangles.
    const V3F_C4B_T2F* v = vertexData();
    std::vector<V3F_C4B_T2F> drawn;
    // Two quads, 8 corners, become 12 vertices here.
    if (_quads)
        for (size_t i = 0; i + 3 < vertexCount(); i += 4)
            appendQuad(&drawn, {v[i], v[i + 1], v[i + 2], v[i + 3]});
    else
        drawn.assign(v, v + vertexCount());
    // The vertices are streamed first, as the argument, and the byte offset that comes back tells
    // the attribute pointers where they begin in the bound buffer.
    pointAttributes(renderer.streamVertices(drawn.data(), drawn.size() * sizeof(V3F_C4B_T2F)));
    glDrawArrays(static_cast<GLenum>(_mode), 0, static_cast<GLsizei>(drawn.size()));
    renderer.countDrawCall(drawn.size());
}

} // namespace cc
