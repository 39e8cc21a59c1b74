/*
 * Draws one mesh per command with GL, using a built-in lit shader, its skinned variant or a
 * program state supplied by the caller. init records the mesh and clears the optional parts, so a
 * skin has to be set after init and before execute. execute then picks the program, sets uniforms
 * and state, uploads the arrays into stream buffers shared by all mesh commands, draws, and puts
 * back the depth, culling and texture settings that 2D drawing expects. Vertex, index and skin
 * arrays are held by pointer, so they must stay alive and unchanged in address until execute has
 * run.
 */
#include "renderer/MeshCommand.h"

#include <GL/glew.h>

#include <string>

#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace cc {

namespace {

// The program cache looks programs up by key. The plain and skinned programs share a fragment
// shader but not a vertex shader, so their keys must differ.
const char* const kProgramKey = "mesh_3d";

// The array supplies just three floats for a_position; GL fills the missing w with 1, which lets
// the matrices translate the point. v_normal is not unit length after the matrix and
// interpolation, so the fragment shader normalizes it.
const char* const kVertex =
    "attribute vec4 a_position;\n"
    "attribute vec3 a_normal;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "uniform mat4 u_mvp;\n"
    "uniform mat4 u_modelView;\n"
    "uniform mat3 u_normalMatrix;\n"
    "varying vec3 v_position;\n"
    "varying vec3 v_normal;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  gl_Position = u_mvp * a_position;\n"
    "  v_position = (u_modelView * a_position).xyz;\n"
    "  v_normal = u_normalMatrix * a_normal;\n"
    "  v_texCoord = a_texCoord;\n"
    "  v_color = a_color;\n"
    "}\n";

// The skinned form: each vertex blends up to four bones' matrices, given as
// three rows each.
const char* const kSkinnedProgramKey = "mesh_3d_skinned";

// The palette's 192 vec4s hold 64 bones of three rows. Bone indices arrive as floats, so 0.5 is
// added before truncation: index 2 gives slot 6 and reads rows 6, 7 and 8. The weights are not
// normalized here and have to add up to 1; a vertex whose weights are all 0 collapses to the
// origin.
const char* const kSkinnedVertex =
    "attribute vec4 a_position;\n"
    "attribute vec3 a_normal;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_blendIndex;\n"
    "attribute vec4 a_blendWeight;\n"
    "attribute vec4 a_color;\n"
    "uniform vec4 u_matrixPalette[192];\n"
    "uniform mat4 u_mvp;\n"
    "uniform mat4 u_modelView;\n"
    "uniform mat3 u_normalMatrix;\n"
    "varying vec3 v_position;\n"
    "varying vec3 v_normal;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "void main() {\n"
    "  vec4 r0 = vec4(0.0); vec4 r1 = vec4(0.0); vec4 r2 = vec4(0.0);\n"
    "  for (int i = 0; i < 4; ++i) {\n"
    "    int slot = int(a_blendIndex[i] + 0.5) * 3;\n"
    "    float w = a_blendWeight[i];\n"
    "    r0 += u_matrixPalette[slot] * w;\n"
    "    r1 += u_matrixPalette[slot + 1] * w;\n"
    "    r2 += u_matrixPalette[slot + 2] * w;\n"
    "  }\n"
    "  vec4 p = vec4(a_position.xyz, 1.0);\n"
    "  vec4 skinned = vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);\n"
    "  vec3 n = vec3(dot(r0.xyz, a_normal), dot(r1.xyz, a_normal), dot(r2.xyz, a_normal));\n"
    "  gl_Position = u_mvp * skinned;\n"
    "  v_position = (u_modelView * skinned).xyz;\n"
    "  v_normal = u_normalMatrix * n;\n"
    "  v_texCoord = a_texCoord;\n"
    "  v_color = a_color;\n"
    "}\n";

// The surface is the material's colour times the texture times the vertex
// colour (premultiplied as the rest is; its alpha ignored where the surface's
// is). Lit per pixel in world space: the ambient colour, plus for each light the
// diffuse term max(N.L, 0); point and spot lights fade as 1 - (d / range)^2
// and spot lights between their outer and inner cones.
const char* const kFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "#define MAX_LIGHTS 4\n"
    "uniform sampler2D u_texture;\n"
    "uniform vec4 u_color;\n"
    "uniform vec4 u_surfaceColor;\n"
    "uniform float u_alphaMode;\n"
    "uniform float u_alphaCutoff;\n"
    "uniform float u_twoSided;\n"
    "uniform float u_textured;\n"
    "uniform float u_premultiplied;\n"
    "uniform float u_coloured;\n"
    "uniform float u_lit;\n"
    "uniform vec3 u_ambient;\n"
    "uniform int u_directionCount;\n"
    "uniform vec3 u_directionVector[MAX_LIGHTS];\n"
    "uniform vec3 u_directionColor[MAX_LIGHTS];\n"
    "uniform int u_pointCount;\n"
    "uniform vec3 u_pointPosition[MAX_LIGHTS];\n"
    "uniform vec3 u_pointColor[MAX_LIGHTS];\n"
    "uniform float u_pointRange[MAX_LIGHTS];\n"
    "uniform int u_spotCount;\n"
    "uniform vec3 u_spotPosition[MAX_LIGHTS];\n"
    "uniform vec3 u_spotVector[MAX_LIGHTS];\n"
    "uniform vec3 u_spotColor[MAX_LIGHTS];\n"
    "uniform float u_spotRange[MAX_LIGHTS];\n"
    "uniform float u_spotCosInner[MAX_LIGHTS];\n"
    "uniform float u_spotCosOuter[MAX_LIGHTS];\n"
    "varying vec3 v_position;\n"
    "varying vec3 v_normal;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec4 v_color;\n"
    "float fade(float distance, float range) {\n"
    "  if (range <= 0.0) return 0.0;\n"
    "  float d = distance / range;\n"
    "  return clamp(1.0 - d * d, 0.0, 1.0);\n"
    "}\n"
    "void main() {\n"
    "  vec4 surface = u_surfaceColor;\n"
    "  if (u_textured > 0.5) surface *= texture2D(u_texture, v_texCoord);\n"
    "  vec4 vertex = u_coloured > 0.5 ? v_color : vec4(1.0);\n"
    "  if (u_alphaMode > 0.5 && u_alphaMode < 1.5) vertex.a = 1.0;\n"
    "  if (u_premultiplied > 0.5) vertex.rgb *= vertex.a;\n"
    "  surface *= vertex;\n"
    "  if (u_alphaMode > 1.5 && surface.a < u_alphaCutoff) discard;\n"
    "  if (u_alphaMode > 0.5) surface.a = 1.0;\n"
    "  vec4 base = u_color * surface;\n"
    "  if (u_lit < 0.5) { gl_FragColor = base; return; }\n"
    "  vec3 n = normalize(v_normal);\n"
    "  if (u_twoSided > 0.5 && !gl_FrontFacing) n = -n;\n"
    "  vec3 light = u_ambient;\n"
    "  for (int i = 0; i < MAX_LIGHTS; ++i) {\n"
    "    if (i >= u_directionCount) break;\n"
    "    light += u_directionColor[i] * max(dot(n, -normalize(u_directionVector[i])), 0.0);\n"
    "  }\n"
    "  for (int i = 0; i < MAX_LIGHTS; ++i) {\n"
    "    if (i >= u_pointCount) break;\n"
    "    vec3 toLight = u_pointPosition[i] - v_position;\n"
    "    float d = length(toLight);\n"
    "    light += u_pointColor[i] * max(dot(n, toLight / max(d, 0.0001)), 0.0) * fade(d, u_pointRange[i]);\n"
    "  }\n"
    "  for (int i = 0; i < MAX_LIGHTS; ++i) {\n"
    "    if (i >= u_spotCount) break;\n"
    "    vec3 toLight = u_spotPosition[i] - v_position;\n"
    "    float d = length(toLight);\n"
    "    vec3 l = toLight / max(d, 0.0001);\n"
    "    float cone = dot(-l, normalize(u_spotVector[i]));\n"
    "    float inCone = smoothstep(u_spotCosOuter[i], max(u_spotCosInner[i], u_spotCosOuter[i] + 0.0001), cone);\n"
    "    light += u_spotColor[i] * max(dot(n, l), 0.0) * fade(d, u_spotRange[i]) * inCone;\n"
    "  }\n"
    "  gl_FragColor = vec4(base.rgb * light, base.a);\n"
    "}\n";

// Stream buffers shared by every mesh command: each draw uploads its data.
GLuint streamBuffer(int which)
{
    // The slots as execute uses them: 0 for mesh vertices, 1 for indices, 2 for skin data, 3 for
    // vertex colours. A zero name means the buffer is not generated yet, so the first call for a
    // slot needs a current GL context.
    static GLuint buffers[4] = {0, 0, 0, 0};
    if (!buffers[which])
        glGenBuffers(1, &buffers[which]);
    return buffers[which];
}

void setVec3s(GLProgram* program, const char* name, const std::vector<Vec3>& values)
{
    // Taking values[0] of an empty vector is invalid. Skipping the upload leaves old array
    // contents in the program, which the shader does not read because the matching count uniform
    // is 0.
    if (values.empty())
        return;
    // The vector is passed as one run of floats, which relies on Vec3 being exactly three packed
    // floats. The count is in vectors, not floats.
    program->setUniformLocationWith3fv(program->getUniformLocation(name), &values[0].x,
                                       static_cast<unsigned int>(values.size()));
}

void setFloats(GLProgram* program, const char* name, const std::vector<float>& values)
{
    if (values.empty())
        return;
    program->setUniformLocationWith1fv(program->getUniformLocation(name), values.data(),
                                       static_cast<unsigned int>(values.size()));
}

void applyLights(GLProgram* program, const MeshLights& lights)
{
    // Lights past the cap are dropped in list order: with a cap of 4, six point lights upload the
    // first four and a count of 4. The cap must not exceed MAX_LIGHTS in the fragment shader,
    // whose arrays have that size.
    const size_t cap = MeshLights::kMaxPerKind;
    program->setUniformLocationWith3f(program->getUniformLocation("u_ambient"), lights.ambient.x, lights.ambient.y,
                                      lights.ambient.z);
    std::vector<Vec3> vectors, colours, positions;
    std::vector<float> ranges, inner, outer;
    for (size_t i = 0; i < lights.directions.size() && i < cap; ++i) {
        vectors.push_back(lights.directions[i].direction);
        colours.push_back(lights.directions[i].colour);
    }
    // The count comes from the capped vector, not from lights.directions, so the shader's loop
    // never runs past the entries uploaded here.
    program->setUniformLocationWith1i(program->getUniformLocation("u_directionCount"),
                                      static_cast<int>(vectors.size()));
    setVec3s(program, "u_directionVector", vectors);
    setVec3s(program, "u_directionColor", colours);

    // Only colours carries over from the directional lights; positions and ranges have not been
    // filled yet.
    colours.clear();
    for (size_t i = 0; i < lights.points.size() && i < cap; ++i) {
        positions.push_back(lights.points[i].position);
        colours.push_back(lights.points[i].colour);
        ranges.push_back(lights.points[i].range);
    }
    program->setUniformLocationWith1i(program->getUniformLocation("u_pointCount"), static_cast<int>(positions.size()));
    setVec3s(program, "u_pointPosition", positions);
    setVec3s(program, "u_pointColor", colours);
    setFloats(program, "u_pointRange", ranges);

    // The four vectors reused for spots still hold directional and point entries. Leaving one
    // uncleared would shift the spot values to wrong indices and inflate the count.
    vectors.clear();
    colours.clear();
    positions.clear();
    ranges.clear();
    for (size_t i = 0; i < lights.spots.size() && i < cap; ++i) {
        const MeshLights::Spot& spot = lights.spots[i];
        positions.push_back(spot.position);
        vectors.push_back(spot.direction);
        colours.push_back(spot.colour);
        ranges.push_back(spot.range);
        inner.push_back(spot.cosInner);
        outer.push_back(spot.cosOuter);
    }
    program->setUniformLocationWith1i(program->getUniformLocation("u_spotCount"), static_cast<int>(positions.size()));
    setVec3s(program, "u_spotPosition", positions);
    setVec3s(program, "u_spotVector", vectors);
    setVec3s(program, "u_spotColor", colours);
    setFloats(program, "u_spotRange", ranges);
    setFloats(program, "u_spotCosInner", inner);
    setFloats(program, "u_spotCosOuter", outer);
}

// The upper 3x3 of the inverse transpose: normals stay upright under
// non-uniform scales.
void normalMatrix(const Mat4& modelView, float out[9])
{
    // Matrices are stored by column, so reading inverse.m[row * 4 + column] into out[column * 3 +
    // row] does the transposing: out[5] (column 1, row 2) comes from inverse.m[9]. For a scale of
    // 2 along x, out[0] is 0.5, which tilts normals the opposite way to the stretched surface.
    const Mat4 inverse = modelView.getInversed();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out[column * 3 + row] = inverse.m[row * 4 + column];
}

void applyState(const MeshRenderState& state)
{
    if (state.depthTest) {
        GL::setEnabled(GL_DEPTH_TEST, true);
        // The depth function matters only while the test is on, so it is left alone otherwise.
        glDepthFunc(state.depthFunction);
    } else {
        GL::setEnabled(GL_DEPTH_TEST, false);
    }
    // GL writes no depth while the depth test is disabled, so depthWrite has an effect only
    // together with depthTest.
    GL::depthMask(state.depthWrite);
    if (state.cullFace) {
        GL::setEnabled(GL_CULL_FACE, true);
        glCullFace(state.cullSide);
    } else {
        GL::setEnabled(GL_CULL_FACE, false);
    }
    if (state.blend == BlendFunc::DISABLE) {
        GL::setEnabled(GL_BLEND, false);
    } else {
        GL::blendFunc(state.blend.src, state.blend.dst);
    }
}

// A surface's filters and wrap modes on the bound texture (0 leaves one as
// it is); a filter of mipmaps falls back to its level-0 form on a texture
// without them, which would otherwise not sample at all.
void applySampler(const MeshSurface& surface, const Texture2D& texture)
{
    // Only the minifying filter has mipmap forms, so the magnifying one needs no fallback. On a
    // texture without mipmaps GL_LINEAR_MIPMAP_LINEAR becomes GL_LINEAR, and
    // GL_NEAREST_MIPMAP_LINEAR becomes GL_NEAREST.
    GLenum minFilter = surface.minFilter;
    if (!texture.hasMipmaps() && (minFilter == GL_NEAREST_MIPMAP_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR))
        minFilter = GL_NEAREST;
    if (!texture.hasMipmaps() && (minFilter == GL_LINEAR_MIPMAP_NEAREST || minFilter == GL_LINEAR_MIPMAP_LINEAR))
        minFilter = GL_LINEAR;
    const std::pair<GLenum, GLenum> parameters[] = {{GL_TEXTURE_MIN_FILTER, minFilter},
                                                    {GL_TEXTURE_MAG_FILTER, surface.magFilter},
                                                    {GL_TEXTURE_WRAP_S, surface.wrapS},
                                                    {GL_TEXTURE_WRAP_T, surface.wrapT}};
    // This changes whatever texture is bound on the active unit, so the caller must bind the given
    // texture first. Zero can mean "leave it" because no GL filter or wrap mode has that value.
    for (const auto& parameter : parameters)
        if (parameter.second)
            glTexParameteri(GL_TEXTURE_2D, parameter.first, static_cast<GLint>(parameter.second));
}

// The 2D commands draw without depth test or culling.
void restoreState()
{
    // Blending stays as the mesh set it. The culled side is not reset either, which does not
    // matter while culling is off, as applyState sets the side whenever it turns culling on.
    GL::setEnabled(GL_DEPTH_TEST, false);
    GL::depthMask(true);
    glDepthFunc(GL_LESS);
    GL::setEnabled(GL_CULL_FACE, false);
}

} // namespace

GLProgram* MeshCommand::defaultProgram()
{
    // GLEW's entry points are function pointers that stay null until it has loaded them, so this
    // check yields null instead of a crash when GL is not set up.
    if (!glCreateShader)
        return nullptr;
    return GLProgramCache::getInstance()->getOrAddGLProgram(kProgramKey, kVertex, kFragment);
}

void MeshCommand::init(float globalZOrder, Ref* owner, const std::vector<float>* vertices,
                       const std::vector<unsigned short>* indices, Texture2D* texture, const Vec4& colour,
                       const Mat4& modelView, std::shared_ptr<const MeshLights> lights, const MeshRenderState& state,
                       GLProgramState* programState)
{
    RenderCommand::init(globalZOrder);
    _owner = owner;
    _vertices = vertices;
    _indices = indices;
    _texture = texture;
    _colour = colour;
    _modelView = modelView;
    _lights = std::move(lights);
    _state = state;
    // A program state without a program is treated as none, so the mesh falls back to the built-in
    // shader instead of vanishing.
    _programState = programState && programState->getGLProgram() ? programState : nullptr;
    // A command object can be initialized again for another draw; without these resets it would
    // keep the previous mesh's skin, colours and surface.
    _skinVertices = nullptr;
    _colours = nullptr;
    _palette.clear();
    _surface = MeshSurface();
}

void MeshCommand::setSkin(const std::vector<float>* skinVertices, const std::vector<Vec4>& palette)
{
    // A palette over the limit would overrun the shader's uniform array, so kMaxSkinBones * 3 has
    // to stay within its 192 entries. A rejected call changes nothing: straight after init the
    // mesh is drawn unskinned. The palette is copied, while the skin vertices are kept by pointer.
    if (!skinVertices || palette.size() > kMaxSkinBones * 3)
        return;
    _skinVertices = skinVertices;
    _palette = palette;
}

void MeshCommand::execute(Renderer& /*renderer*/)
{
    // An empty index list has nothing to draw, and a null glGenBuffers means GLEW has not loaded
    // GL.
    if (!_vertices || !_indices || _indices->empty() || !glGenBuffers)
        return;
    // Skin data takes eight floats per vertex, four bone indices and four weights, and must cover
    // the whole mesh, or the draw would read past the buffer. A mesh of 100 vertices needs 800
    // floats; with 792 the division gives 99 and the mesh is drawn unskinned. A caller's program
    // state also turns skinning off.
    const bool skinned = _skinVertices && !_programState && !_palette.empty() &&
                         _skinVertices->size() / 8 >= _vertices->size() / kVertexFloats;
    GLProgram* program = _programState ? _programState->getGLProgram()
                         : skinned ? GLProgramCache::getInstance()->getOrAddGLProgram(kSkinnedProgramKey,
                                                                                     kSkinnedVertex, kFragment)
                                   : defaultProgram();
    // A program name of 0 means there is no usable GL program, and the mesh is skipped before any
    // GL state is touched.
    if (!program || !program->getProgram())
        return;

    // Colours take four floats per vertex and are used only if they cover every vertex, so 100
    // vertices need at least 400 floats.
    const bool coloured = _colours && _colours->size() / 4 >= _vertices->size() / kVertexFloats;
    // Unit 0 has to be active before the bind: u_texture is set to 0 below, and applySampler works
    // on the active unit.
    GL::activeTexture(GL_TEXTURE0);
    GL::bindTexture(GL_TEXTURE_2D, _texture ? _texture->getName() : 0);
    // True only if the surface asks for at least one filter or wrap mode of its own; the same flag
    // decides after the draw whether the texture's parameters need putting back.
    const bool sampled = _texture && _texture->getName() && (_surface.minFilter || _surface.magFilter ||
                                                            _surface.wrapS || _surface.wrapT);
    if (sampled)
        applySampler(_surface, *_texture);
    program->setUniformsForBuiltins(_modelView);
    // A caller's program gets the built-in uniforms and those of its own state. The command's
    // colour, surface settings and lights go only to the built-in shaders.
    if (_programState) {
        _programState->applyUniforms();
    } else {
        float normals[9];
        normalMatrix(_modelView, normals);
        program->setUniformLocationWithMatrix3fv(program->getUniformLocation("u_normalMatrix"), normals, 1);
        program->setUniformLocationWith1i(program->getUniformLocation("u_texture"), 0);
        program->setUniformLocationWith4f(program->getUniformLocation("u_color"), _colour.x, _colour.y, _colour.z,
                                          _colour.w);
        // The shader's switches are floats compared with 0.5. With no texture this one is 0, so
        // the shader skips sampling texture 0.
        program->setUniformLocationWith1f(program->getUniformLocation("u_textured"), _texture ? 1.0f : 0.0f);
        program->setUniformLocationWith1f(program->getUniformLocation("u_premultiplied"),
                                          _surface.premultiplied ? 1.0f : 0.0f);
        program->setUniformLocationWith1f(program->getUniformLocation("u_coloured"), coloured ? 1.0f : 0.0f);
        const Vec4& surface = _surface.colour;
        program->setUniformLocationWith4f(program->getUniformLocation("u_surfaceColor"), surface.x, surface.y,
                                          surface.z, surface.w);
        // The enum's numbers must match the shader's thresholds: 0 keeps the surface alpha, 1
        // ignores it and 2 tests it. In mode 2 with a cutoff of 0.5, a surface alpha of 0.4 is
        // discarded, while 0.7 passes and is then set to 1, leaving u_color's alpha to decide the
        // result.
        program->setUniformLocationWith1f(program->getUniformLocation("u_alphaMode"),
                                          static_cast<float>(_surface.alpha));
        program->setUniformLocationWith1f(program->getUniformLocation("u_alphaCutoff"), _surface.alphaCutoff);
        program->setUniformLocationWith1f(program->getUniformLocation("u_twoSided"),
                                          _surface.doubleSided ? 1.0f : 0.0f);
        // applyLights dereferences _lights, so isLit may be true only when lights are present.
        const bool lit = isLit();
        program->setUniformLocationWith1f(program->getUniformLocation("u_lit"), lit ? 1.0f : 0.0f);
        if (lit)
            applyLights(program, *_lights);
    }
    applyState(_state);

    // glVertexAttribPointer records the buffer bound at the time of its call. This one must
    // therefore stay bound until the three mesh pointers are set, which is why colours and skin
    // data are uploaded after them.
    GL::bindBuffer(GL_ARRAY_BUFFER, streamBuffer(0));
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices->size() * sizeof(float)), _vertices->data(),
                 GL_STREAM_DRAW);
    // The index buffer stays bound up to the draw, where the null pointer means offset 0 in it.
    // Sixteen-bit indices can address at most 65536 vertices.
    GL::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamBuffer(1));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices->size() * sizeof(unsigned short)),
                 _indices->data(), GL_STREAM_DRAW);
    // The optional arrays (colours, the skin's) join the mesh's through the
    // state cache, which switches them off for the next draw that does not
    // name them.
    uint32_t flags = VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_NORMAL | VERTEX_ATTRIB_FLAG_TEX_COORD;
    if (coloured)
        flags |= VERTEX_ATTRIB_FLAG_COLOR;
    GLint skinAttribs[2] = {-1, -1};
    if (skinned) {
        // The skin attributes have no fixed location, so the linked program is asked. The answer
        // is -1 for an attribute that is not active.
        skinAttribs[0] = glGetAttribLocation(program->getProgram(), "a_blendIndex");
        skinAttribs[1] = glGetAttribLocation(program->getProgram(), "a_blendWeight");
        // A flag bit's position is the attribute's location, so location 6 adds 1u << 6, or 64.
        // The range check keeps -1 out of the shift.
        for (GLint attrib : skinAttribs)
            if (attrib >= 0 && attrib < 16)
                flags |= 1u << attrib;
    }
    GL::enableVertexAttribs(flags);
    // Each vertex interleaves position, normal and texture coordinate, at float offsets 0, 3 and
    // 6, or bytes 0, 12 and 24. kVertexFloats has to agree with this layout.
    const GLsizei stride = kVertexFloats * sizeof(float);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    if (coloured) {
        // Binding another array buffer here does not disturb the mesh pointers already set. The
        // colours are tightly packed, 16 bytes per vertex.
        GL::bindBuffer(GL_ARRAY_BUFFER, streamBuffer(3));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_colours->size() * sizeof(float)), _colours->data(),
                     GL_STREAM_DRAW);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    }
    if (skinned) {
        // The count is in vec4 rows, so 20 bones upload 60. Taking _palette[0] is valid because
        // skinned requires a palette that is not empty.
        program->setUniformLocationWith4fv(program->getUniformLocation("u_matrixPalette"), &_palette[0].x,
                                           static_cast<unsigned int>(_palette.size()));
        GL::bindBuffer(GL_ARRAY_BUFFER, streamBuffer(2));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_skinVertices->size() * sizeof(float)),
                     _skinVertices->data(), GL_STREAM_DRAW);
        // Both attributes share one buffer with a stride of 32 bytes: k = 0 reads the bone indices
        // at byte 0, k = 1 the weights at byte 16.
        for (int k = 0; k < 2; ++k)
            if (skinAttribs[k] >= 0)
                glVertexAttribPointer(static_cast<GLuint>(skinAttribs[k]), 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                      reinterpret_cast<const void*>(k * 4 * sizeof(float)));
    }
    // The count is the number of indices, not of shapes: 36 indices make 12 triangles, or 18
    // separate segments when lines is set.
    glDrawElements(_state.lines ? GL_LINES : GL_TRIANGLES, static_cast<GLsizei>(_indices->size()), GL_UNSIGNED_SHORT,
                   nullptr);
    restoreState();
    // The texture is shared: its own parameters are back for other draws.
    if (sampled) {
        GL::bindTexture(GL_TEXTURE_2D, _texture->getName());
        const Texture2D::TexParams& own = _texture->getTexParameters();
        // A MeshSurface serves here as a carrier for the texture's own parameters. applySampler
        // reads just the four fields filled in below, so the rest can keep their defaults.
        MeshSurface restored;
        restored.minFilter = own.minFilter;
        restored.magFilter = own.magFilter;
        restored.wrapS = own.wrapS;
        restored.wrapT = own.wrapT;
        applySampler(restored, *_texture);
    }
}

} // namespace cc
