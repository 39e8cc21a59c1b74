// The two-colour program and the drawing of a run of two-colour triangles.
#include "TwoColorBatch.h"

#include <GL/glew.h>

#include <cstddef>

#include "base/Ref.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace spine {

namespace {

const char* const kProgramKey = "spine_two_color";
// Must differ from the position, colour and texture coordinate locations that execute also sets.
// It serves both as the location bound before linking and as the bit in the enable mask, 1 << 4 =
// 16.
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

}  // namespace

cc::GLProgram* TwoColorBatch::program()
{
    // GLEW entry points are null until a GL context has been loaded, so without one there is no
    // program and execute draws nothing.
    if (!glCreateShader)
        return nullptr;
    cc::GLProgramCache* cache = cc::GLProgramCache::getInstance();
    if (cc::GLProgram* cached = cache->getGLProgram(kProgramKey))
        return cached;
    auto* made = new cc::GLProgram();
    bool built = made->initWithByteArrays(kVertex, kFragment);
    if (built) {
        // A bound location takes effect at the next link, so this has to sit between compiling and
        // linking.
        made->bindAttribLocation("a_color2", kDarkAttribute);
        built = made->link();
    }
    if (built)
        cache->addGLProgram(made, kProgramKey);
    else
        cc::log("Spine: the two-colour program does not build: %s", made->getProgramLog().c_str());
    // Gives up the reference from new. The result is then read back from the cache, so callers get
    // a pointer they must not release. A failed build is not cached, and the next call tries
    // again.
    made->release();
    return built ? cache->getGLProgram(kProgramKey) : nullptr;
}

// Only stores the run; GL is first touched in execute. The vertices come by value and are moved
// in, so a caller that moves its vector avoids a copy.
void TwoColorBatch::init(float globalZOrder, cc::Texture2D* texture, const cc::BlendFunc& blend,
                         std::vector<TwoColorVertex> vertices, const cc::Mat4& modelView)
{
    cc::RenderCommand::init(globalZOrder);
    _texture = texture;
    _blend = blend;
    _vertices = std::move(vertices);
    _modelView = modelView;
}

void TwoColorBatch::execute(cc::Renderer& renderer)
{
    cc::GLProgram* drawing = program();
    if (!drawing || _vertices.empty() || !glGenBuffers)
        return;
    drawing->setUniformsForBuiltins(renderer.getProjection(), _modelView);
    cc::GL::bindTexture2D(_texture ? _texture->getName() : 0);
    cc::GL::blendFunc(_blend.src, _blend.dst);
    // The vertices go into a buffer, so the attribute pointers below are byte offsets: where this
    // run starts plus the field's place in TwoColorVertex.
    const size_t offset = renderer.streamVertices(_vertices.data(), _vertices.size() * sizeof(TwoColorVertex));
    cc::GL::enableVertexAttribs(cc::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX | (1u << kDarkAttribute));
    const GLsizei stride = sizeof(TwoColorVertex);
    auto at = [offset](size_t field) { return reinterpret_cast<const void*>(offset + field); };
    glVertexAttribPointer(cc::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(TwoColorVertex, position)));
    glVertexAttribPointer(cc::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          at(offsetof(TwoColorVertex, light)));
    // Normalized bytes: a dark alpha of 255 reaches the shader as 1.0 and selects the
    // premultiplied formula, 0 the straight one.
    glVertexAttribPointer(kDarkAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(TwoColorVertex, dark)));
    glVertexAttribPointer(cc::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(TwoColorVertex, texCoords)));
    // No index buffer is used: each three consecutive vertices form one triangle, so shared
    // corners must be repeated.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(_vertices.size()));
    renderer.countDrawCall(_vertices.size());
}

}  // namespace spine
