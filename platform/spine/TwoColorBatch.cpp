// The two-colour program and the drawing of a run of two-colour triangles.
#include "TwoColorBatch.h"

#include <GL/glew.h>

#include <cstddef>

#include "base/Ref.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace spine {

namespace {

const char* const kProgramKey = "spine_two_color";
constexpr unsigned int kDarkAttribute = 4;

// Per channel the texture's colour c runs from the dark colour (c = 0) to
// the light one (c = 1). Premultiplied (dark alpha 1): rgb = light * tex.rgb
// + dark * (tex.a - tex.rgb); straight (dark alpha 0): dark * (1 - tex.rgb).
const char* const kVertex =
    "attribute vec4 a_position;\nattribute vec4 a_color;\nattribute vec4 a_color2;\nattribute vec2 a_texCoord;\n"
    "uniform mat4 u_mvp;\nvarying vec4 v_light;\nvarying vec4 v_dark;\nvarying vec2 v_texCoord;\n"
    "void main() { gl_Position = u_mvp * a_position; v_light = a_color; v_dark = a_color2; "
    "v_texCoord = a_texCoord; }\n";
const char* const kFragment =
    "uniform sampler2D u_texture;\nvarying vec4 v_light;\nvarying vec4 v_dark;\nvarying vec2 v_texCoord;\n"
    "void main() {\n"
    "  vec4 tex = texture2D(u_texture, v_texCoord);\n"
    "  gl_FragColor.a = tex.a * v_light.a;\n"
    "  gl_FragColor.rgb = tex.rgb * v_light.rgb + ((tex.a - 1.0) * v_dark.a + 1.0 - tex.rgb) * v_dark.rgb;\n"
    "}\n";

GLuint streamBuffer()
{
    static GLuint buffer = 0;
    if (!buffer)
        glGenBuffers(1, &buffer);
    return buffer;
}

}  // namespace

cc::GLProgram* TwoColorBatch::program()
{
    if (!glCreateShader)
        return nullptr;
    cc::GLProgramCache* cache = cc::GLProgramCache::getInstance();
    if (cc::GLProgram* cached = cache->getGLProgram(kProgramKey))
        return cached;
    auto* made = new cc::GLProgram();
    bool built = made->initWithByteArrays(kVertex, kFragment);
    if (built) {
        made->bindAttribLocation("a_color2", kDarkAttribute);
        built = made->link();
    }
    if (built)
        cache->addGLProgram(made, kProgramKey);
    else
        cc::log("Spine: the two-colour program does not build: %s", made->getProgramLog().c_str());
    made->release();
    return built ? cache->getGLProgram(kProgramKey) : nullptr;
}

TwoColorBatch::TwoColorBatch()
{
    _command.func = [this]() { draw(); };
}

void TwoColorBatch::init(float globalZOrder, cc::Texture2D* texture, const cc::BlendFunc& blend,
                         std::vector<TwoColorVertex> vertices, const cc::Mat4& modelView)
{
    _command.init(globalZOrder, modelView, 0);
    _texture = texture;
    _blend = blend;
    _vertices = std::move(vertices);
    _modelView = modelView;
}

void TwoColorBatch::draw()
{
    cc::GLProgram* drawing = program();
    if (!drawing || _vertices.empty() || !glGenBuffers)
        return;
    drawing->setUniformsForBuiltins(_modelView);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture ? _texture->getName() : 0);
    glEnable(GL_BLEND);
    glBlendFunc(_blend.src, _blend.dst);
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(TwoColorVertex)),
                 _vertices.data(), GL_STREAM_DRAW);
    cc::GL::enableVertexAttribs(cc::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX | (1u << kDarkAttribute));
    const GLsizei stride = sizeof(TwoColorVertex);
    glVertexAttribPointer(cc::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TwoColorVertex, position)));
    glVertexAttribPointer(cc::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(TwoColorVertex, light)));
    glVertexAttribPointer(kDarkAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(TwoColorVertex, dark)));
    glVertexAttribPointer(cc::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TwoColorVertex, texCoords)));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size()));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
}

}  // namespace spine
