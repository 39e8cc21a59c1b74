/*
 * Clears the drawing area behind a camera's scene: depth alone, colour and depth, or depth
 * followed by a cube-mapped sky. The static creators hand out autoreleased brushes, and a camera
 * calls drawBackground on the one it holds. The sky brush resets depth, then draws a unit cube
 * around the eye from the camera's projection and the turn of its view. Its shader program, vertex
 * list and vertex buffer are shared by all sky brushes and made on first use, so drawing needs a
 * current GL context with its functions loaded.
 */
#include "2d/CameraBackgroundBrush.h"

#include <GL/glew.h>

#include <vector>

#include "2d/Camera.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace cc {

namespace {

// Passes the first reference to the autorelease pool, so a brush nobody retains goes away by
// itself.
template <class T>
T* autoreleased(T* object)
{
    object->autorelease();
    return object;
}

} // namespace

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() { return autoreleased(new CameraBackgroundBrush()); }

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth)
{
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth)
{
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    return CameraBackgroundSkyBoxBrush::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth)
{
    auto* brush = new CameraBackgroundDepthBrush();
    brush->_depth = depth;
    return autoreleased(brush);
}

void CameraBackgroundDepthBrush::drawBackground(Camera*)
{
    // At 1.0, the farthest value, everything within the depth range can draw afterwards. Colour
    // stays, so the camera draws over the picture already there.
    glClearDepth(_depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth)
{
    auto* brush = new CameraBackgroundColorBrush();
    brush->_color = color;
    brush->_depth = depth;
    return autoreleased(brush);
}

void CameraBackgroundColorBrush::drawBackground(Camera*)
{
    glClearColor(_color.r, _color.g, _color.b, _color.a);
    glClearDepth(_depth);
    // Clearing colour as well replaces what was drawn before, not just its depth.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() { return autoreleased(new CameraBackgroundSkyBoxBrush()); }

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z)
{
    auto* brush = new CameraBackgroundSkyBoxBrush();
    // The order +x, -x, +y, -y, +z, -z is the one GL uses for cube map faces.
    const std::string faces[6] = {positive_x, negative_x, positive_y, negative_y, positive_z, negative_z};
    for (int i = 0; i < 6; ++i)
        brush->_faces[i] = faces[i];
    // If the cube texture can't be made, the brush is still returned, with its face names but no
    // texture set.
    if (TextureCube* texture = TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z,
                                                   negative_z))
        brush->setTexture(texture);
    return autoreleased(brush);
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera)
{
    // Depth is cleared even when there is no sky to draw, so the scene never meets old depth
    // values. glClear obeys the depth mask, which is why drawCube turns depth writes back on when
    // it ends.
    glClearDepth(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (isValid())
        drawCube(_texture, camera);
}

namespace {

const char* const kProgramKey = "sky_box";
// Writing w into z makes the depth after the divide exactly 1, the far plane. The small cube is
// therefore not cut off by the near plane, even at the default camera's distance of 10. The
// corner's position doubles as the direction for the cube lookup.
const char* const kVertex = "attribute vec4 a_position;\n"
                            "uniform mat4 u_skyMatrix;\n"
                            "varying vec3 v_direction;\n"
                            "void main() {\n"
                            "  vec4 p = u_skyMatrix * vec4(a_position.xyz, 1.0);\n"
                            "  gl_Position = p.xyww;\n"
                            "  v_direction = a_position.xyz;\n"
                            "}\n";
const char* const kFragment = "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
                              "uniform samplerCube u_cube;\n"
                              "varying vec3 v_direction;\n"
                              "void main() { gl_FragColor = textureCube(u_cube, v_direction); }\n";

GLProgram* skyProgram()
{
    // GLEW's entry points are null until they are loaded; without shader support there is no
    // program and drawCube returns.
    if (!glCreateShader)
        return nullptr;
    return GLProgramCache::getInstance()->getOrAddGLProgram(kProgramKey, kVertex, kFragment);
}

} // namespace

void CameraBackgroundSkyBoxBrush::drawCube(const TextureCube* texture, const Camera* camera)
{
    if (!texture || !texture->getCubeName() || !camera || !glGenBuffers)
        return;
    GLProgram* program = skyProgram();
    if (!program || !program->getProgram())
        return;
    // The camera's turn without its position.
    Mat4 view = camera->getViewMatrix();
    // Without the translation the cube stays centred on the eye, so the sky turns with the camera
    // but never comes nearer.
    view.m[12] = view.m[13] = view.m[14] = 0.0f;
    const Mat4 sky = camera->getProjectionMatrix() * view;
    program->use();
    program->setUniformLocationWithMatrix4fv(program->getUniformLocation("u_skyMatrix"), sky.m, 1);
    // Unit 0 matches the GL_TEXTURE0 made active before the texture is bound.
    program->setUniformLocationWith1i(program->getUniformLocation("u_cube"), 0);

    // The cube's two triangles a face, made once.
    static const std::vector<float> vertices = [] {
        const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        // Each face lists its corners around the edge, and 0, 1, 2 with 0, 2, 3 splits it along a
        // diagonal. The first face, {1, 5, 6, 2}, gives triangles 1-5-6 and 1-6-2, all at x = 1.
        // In total 6 faces x 6 corners make 36 vertices, or 108 floats.
        const unsigned char faces[6][4] = {{1, 5, 6, 2}, {4, 0, 3, 7}, {3, 2, 6, 7},
                                           {4, 5, 1, 0}, {5, 4, 7, 6}, {0, 1, 2, 3}};
        std::vector<float> made;
        for (const auto& face : faces)
            for (int corner : {0, 1, 2, 0, 2, 3})
                made.insert(made.end(), corners[face[corner]], corners[face[corner]] + 3);
        return made;
    }();

    GL::activeTexture(GL_TEXTURE0);
    GL::bindTexture(GL_TEXTURE_CUBE_MAP, texture->getCubeName());
    GL::setEnabled(GL_DEPTH_TEST, true);
    // The sky's depth of 1 equals the cleared value, so GL_LESS would reject every pixel of it.
    glDepthFunc(GL_LEQUAL);
    // The sky tests depth but doesn't write it.
    GL::depthMask(false);
    // The cube is seen from inside, so culling could drop its faces depending on their winding.
    GL::setEnabled(GL_CULL_FACE, false);
    GL::setEnabled(GL_BLEND, false);
    static GLuint buffer = 0;
    if (!buffer)
        glGenBuffers(1, &buffer);
    // The buffer has to be bound before glVertexAttribPointer, whose null pointer then means
    // offset 0 within it.
    GL::bindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3));
    GL::bindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // Depth writes and GL's default comparison come back for later draws and clears.
    GL::depthMask(true);
    glDepthFunc(GL_LESS);
    GL::setEnabled(GL_DEPTH_TEST, false);
}

} // namespace cc
