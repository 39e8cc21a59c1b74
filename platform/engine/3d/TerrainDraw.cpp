// Drawing of terrains: one grid over the height field at the level of
// detail the camera's distance picks, drawn by a mesh command with the
// terrain program (detail maps blended by the alpha map's channels, lit
// along the terrain's light direction). With the wire on, the triangles'
// edges are drawn as lines: twice the grid's indices, freed when it is off.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>

#include "2d/Camera.h"
#include "3d/Terrain.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

const char* const kProgramKey = "terrain";

const char* const kVertex =
    "attribute vec4 a_position;\n"
    "attribute vec3 a_normal;\n"
    "attribute vec2 a_texCoord;\n"
    "uniform mat4 u_mvp;\n"
    "uniform mat4 u_modelView;\n"
    "varying vec3 v_normal;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  gl_Position = u_mvp * a_position;\n"
    "  v_normal = (u_modelView * vec4(a_normal, 0.0)).xyz;\n"
    "  v_texCoord = a_texCoord;\n"
    "}\n";

// Without detail maps the alpha map is the colour; with them, detail map i
// (repeated every u_detailSize[i] units) weighs as the alpha map's channel
// i (red, green, blue, alpha).
const char* const kFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "uniform sampler2D u_alphaMap;\n"
    "uniform sampler2D u_detail0;\n"
    "uniform sampler2D u_detail1;\n"
    "uniform sampler2D u_detail2;\n"
    "uniform sampler2D u_detail3;\n"
    "uniform float u_detailCount;\n"
    "uniform float u_hasAlphaMap;\n"
    "uniform vec4 u_detailSize;\n"
    "uniform vec2 u_terrainSize;\n"
    "uniform vec3 u_lightDir;\n"
    "varying vec3 v_normal;\n"
    "varying vec2 v_texCoord;\n"
    "void main() {\n"
    "  vec4 weights = u_hasAlphaMap > 0.5 ? texture2D(u_alphaMap, v_texCoord) : vec4(1.0, 0.0, 0.0, 0.0);\n"
    "  vec4 colour = vec4(1.0);\n"
    "  if (u_detailCount < 0.5) {\n"
    "    if (u_hasAlphaMap > 0.5) colour = weights;\n"
    "  } else {\n"
    "    vec2 place = v_texCoord * u_terrainSize;\n"
    "    colour = texture2D(u_detail0, place / u_detailSize.x) * weights.r;\n"
    "    if (u_detailCount > 1.5) colour += texture2D(u_detail1, place / u_detailSize.y) * weights.g;\n"
    "    if (u_detailCount > 2.5) colour += texture2D(u_detail2, place / u_detailSize.z) * weights.b;\n"
    "    if (u_detailCount > 3.5) colour += texture2D(u_detail3, place / u_detailSize.w) * weights.a;\n"
    "  }\n"
    "  float light = clamp(dot(normalize(v_normal), -normalize(u_lightDir)), 0.0, 1.0);\n"
    "  gl_FragColor = vec4(colour.rgb * light, 1.0);\n"
    "}\n";

GLProgram* terrainProgram()
{
    if (!glCreateShader)
        return nullptr;
    return GLProgramCache::getInstance()->getOrAddGLProgram(kProgramKey, kVertex, kFragment);
}

constexpr int kMaxLevel = 3;
constexpr size_t kMaxIndexedVertices = 65536;  // 16-bit indices

} // namespace

void Terrain::buildGrid(int level)
{
    _gridVertices.clear();
    _gridIndices.clear();
    _gridLevel = level;
    _gridHeights = _heights;
    if (_width < 2 || _depth < 2)
        return;
    const int step = 1 << level;
    // The grid's columns and rows: every step-th one and the last.
    auto lines = [step](int count) {
        std::vector<int> at;
        for (int i = 0; i < count - 1; i += step)
            at.push_back(i);
        at.push_back(count - 1);
        return at;
    };
    const std::vector<int> xs = lines(_width), zs = lines(_depth);
    for (int z : zs)
        for (int x : xs) {
            Vec3 p = gridPoint(static_cast<float>(x), static_cast<float>(z));
            p.y = heightAt(x, z);
            const Vec3 n = getNormal(x, z);
            _gridVertices.insert(_gridVertices.end(),
                                 {p.x, p.y, p.z, n.x, n.y, n.z, static_cast<float>(x) / (_width - 1),
                                  static_cast<float>(z) / (_depth - 1)});
        }
    const size_t row = xs.size();
    for (size_t j = 0; j + 1 < zs.size(); ++j)
        for (size_t i = 0; i + 1 < row; ++i) {
            const auto a = static_cast<unsigned short>(j * row + i);
            const auto b = static_cast<unsigned short>(a + row);
            // Counter-clockwise seen from above (+y).
            _gridIndices.insert(_gridIndices.end(), {a, b, static_cast<unsigned short>(a + 1),
                                                     static_cast<unsigned short>(a + 1), b,
                                                     static_cast<unsigned short>(b + 1)});
        }
}

void Terrain::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (!renderer || _heights.empty())
        return;
    // The level of detail by the camera's distance to the terrain's centre,
    // coarser where the finest grid would need more than 16-bit indices.
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera)
        camera = Camera::getDefaultCamera();
    int level = 0;
    if (camera) {
        const Mat4 eye = camera->getNodeToWorldTransform();
        const Vec3 centre(transform.m[12], transform.m[13], transform.m[14]);
        const float distance = Vec3(eye.m[12], eye.m[13], eye.m[14]).distance(centre);
        while (level < kMaxLevel && distance >= _lodDistance[level])
            ++level;
    }
    while (level < 15 && static_cast<size_t>((_width - 1) / (1 << level) + 2) *
                                 static_cast<size_t>((_depth - 1) / (1 << level) + 2) >
                             kMaxIndexedVertices)
        ++level;
    if (level != _gridLevel || _gridHeights.size() != _heights.size() ||
        !std::equal(_gridHeights.begin(), _gridHeights.end(), _heights.begin()))
        buildGrid(level);
    _drawnLevel = level;
    if (_gridIndices.empty())
        return;

    GLProgram* program = terrainProgram();
    if (program && (!_programState || _programState->getGLProgram() != program))
        _programState = GLProgramState::create(program);
    if (_programState) {
        const int count = std::min(_data._detailMapAmount, kMaxDetailMaps);
        _programState->setUniformFloat("u_detailCount", static_cast<float>(count));
        _programState->setUniformFloat("u_hasAlphaMap", _alphaMap ? 1.0f : 0.0f);
        if (_alphaMap)
            _programState->setUniformTexture("u_alphaMap", _alphaMap);
        static const char* const names[kMaxDetailMaps] = {"u_detail0", "u_detail1", "u_detail2", "u_detail3"};
        float sizes[kMaxDetailMaps];
        for (int i = 0; i < kMaxDetailMaps; ++i) {
            sizes[i] = _data._detailMaps[i]._detailMapSize > 0 ? _data._detailMaps[i]._detailMapSize : 1.0f;
            if (i < count && _detailTextures[i])
                _programState->setUniformTexture(names[i], _detailTextures[i]);
        }
        _programState->setUniformVec4("u_detailSize", Vec4(sizes[0], sizes[1], sizes[2], sizes[3]));
        _programState->setUniformVec2("u_terrainSize",
                                      Vec2((_width - 1) * _data._mapScale, (_depth - 1) * _data._mapScale));
        _programState->setUniformVec3("u_lightDir", _lightDir);
    }
    MeshRenderState state;
    state.blend = BlendFunc::DISABLE;
    const std::vector<unsigned short>* indices = &_gridIndices;
    if (isDrawWire()) {
        // Each triangle's three edges (shared edges twice), without culling.
        _wireIndices.clear();
        for (size_t i = 0; i + 2 < _gridIndices.size(); i += 3) {
            const unsigned short a = _gridIndices[i], b = _gridIndices[i + 1], c = _gridIndices[i + 2];
            _wireIndices.insert(_wireIndices.end(), {a, b, b, c, c, a});
        }
        state.lines = true;
        state.cullFace = false;
        indices = &_wireIndices;
    } else {
        std::vector<unsigned short>().swap(_wireIndices);
    }
    _command.init(getGlobalZOrder(), nullptr, &_gridVertices, indices, nullptr, Vec4(1, 1, 1, 1), transform,
                  nullptr, state, _programState);
    _command.set3D(true);
    renderer->addCommand(&_command, this);
}

} // namespace cc
