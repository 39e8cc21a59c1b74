#include "renderer/TrianglesCommand.h"

#include <GL/glew.h>

#include <cstddef>

#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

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

// One stream buffer for every command: each draw uploads its vertices.
GLuint streamBuffer()
{
    static GLuint buffer = 0;
    if (!buffer)
        glGenBuffers(1, &buffer);
    return buffer;
}

} // namespace

GLProgram* TrianglesCommand::programFor(const Texture2D* texture)
{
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
    RenderCommand::init(globalZOrder);
    _texture = texture;
    _program = programFor(texture);
    _programState = nullptr;
    _blendFunc = blendFunc;
    _vertices = std::move(vertices);
    _modelView = modelView;
    _mode = mode;
}

void TrianglesCommand::useProgram(GLProgram* program, GLProgramState* state)
{
    if (state && state->getGLProgram()) {
        _programState = state;
        _program = state->getGLProgram();
    } else if (program) {
        _program = program;
    }
}

void TrianglesCommand::appendQuad(std::vector<V3F_C4B_T2F>* vertices, const V3F_C4B_T2F_Quad& quad)
{
    vertices->insert(vertices->end(), {quad.bl, quad.br, quad.tl, quad.tl, quad.br, quad.tr});
}

void TrianglesCommand::execute()
{
    if (_vertices.empty() || !_program || !_program->getProgram() || !glGenBuffers)
        return;
    _program->setUniformsForBuiltins(_modelView);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture ? _texture->getName() : 0);
    // The state's own values, its textures on the units it chose.
    if (_programState)
        _programState->applyUniforms();
    if (_blendFunc == BlendFunc::DISABLE) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(_blendFunc.src, _blendFunc.dst);
    }
    if (_mode == Mode::LINES)
        glLineWidth(_lineWidth);

    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(V3F_C4B_T2F)), _vertices.data(),
                 GL_STREAM_DRAW);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    glDrawArrays(static_cast<GLenum>(_mode), 0, static_cast<GLsizei>(_vertices.size()));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
}

} // namespace cc
