/*
 * Builds meshes from plain arrays and hands them to the renderer as one command per pass. Creation
 * drops bad triangles and interleaves the vertices; skinning data and vertex colours stay in
 * arrays of their own beside them. On each draw the mesh works out its render state, picks the
 * program states from its material, fetches the scene's lights and fills its commands. Lights are
 * cached per frame and light mask, so meshes with the same mask share one set. The bone palette is
 * computed afresh from the bones whenever it is asked for.
 */
#include "3d/Mesh.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>

#include "2d/Camera.h"
#include "2d/Director.h"
#include "2d/Light.h"
#include "2d/Scene.h"
#include "3d/Sprite3DMaterial.h"
#include "base/Autoreleased.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Material.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace cc {

namespace {

constexpr unsigned int kGLFloat = 0x1406;

// The size counts floats, so 3 gives an attribute of 12 bytes.
MeshVertexAttrib floatAttrib(int size, int attrib)
{
    MeshVertexAttrib a;
    a.size = size;
    a.type = kGLFloat;
    a.vertexAttrib = attrib;
    a.attribSizeBytes = size * static_cast<int>(sizeof(float));
    return a;
}

// Walks the tree depth first, the node before its children. Disabled lights are collected too;
// sceneLights leaves them out.
void gatherLights(Node* node, std::vector<BaseLight*>* lights)
{
    if (auto* light = dynamic_cast<BaseLight*>(node))
        lights->push_back(light);
    for (Node* child : node->getChildren())
        gatherLights(child, lights);
}

// Maps bytes to floats and applies the intensity in one factor: a channel of 255 at intensity 1
// gives 1.0, at intensity 2 gives 2.0, as nothing is clamped.
Vec3 lightColour(const BaseLight* light)
{
    const Color3B& c = light->getColor();
    const float k = light->getIntensity() / 255.0f;
    return Vec3(c.r * k, c.g * k, c.b * k);
}

// The matrix is stored by columns, so its translation sits in elements 12 to 14.
Vec3 worldPosition(const Node* node)
{
    const Mat4 world = node->getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

// The enabled lights of the running scene whose flag the mask holds, read
// once per frame and mask; active when the scene has any enabled light.
std::shared_ptr<const MeshLights> sceneLights(unsigned int lightMask)
{
    static unsigned int frame = ~0u;
    static const Scene* scene = nullptr;
    static std::vector<std::pair<unsigned int, std::shared_ptr<const MeshLights>>> byMask;
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    // A new frame or another running scene empties the cache. A light changed after the first
    // request for a mask in a frame therefore shows in that mask's set from the next frame on.
    // Sets already handed out survive the clearing through their shared_ptr.
    if (frame != director->getTotalFrames() || scene != running) {
        frame = director->getTotalFrames();
        scene = running;
        byMask.clear();
    }
    for (const auto& entry : byMask)
        if (entry.first == lightMask)
            return entry.second;
    auto lights = std::make_shared<MeshLights>();
    std::vector<BaseLight*> found;
    if (running)
        gatherLights(running, &found);
    for (BaseLight* light : found) {
        if (!light->isEnabled())
            continue;
        // Set before the mask test, so a mesh whose mask matches no light gets an active set with
        // nothing in it, which differs from the set of a scene without lights.
        lights->active = true;
        if ((static_cast<unsigned int>(light->getLightFlag()) & lightMask) == 0)
            continue;
        const Vec3 colour = lightColour(light);
        switch (light->getLightType()) {
        case LightType::AMBIENT:
            lights->ambient += colour;
            break;
        case LightType::DIRECTIONAL:
            // The casts here and below rely on getLightType agreeing with the light's class.
            lights->directions.push_back({static_cast<DirectionLight*>(light)->getDirectionInWorld(), colour});
            break;
        case LightType::POINT:
            lights->points.push_back({worldPosition(light), colour, static_cast<PointLight*>(light)->getRange()});
            break;
        case LightType::SPOT: {
            auto* spot = static_cast<SpotLight*>(light);
            lights->spots.push_back({worldPosition(light), spot->getDirectionInWorld(), colour, spot->getRange(),
                                     spot->getCosInnerAngle(), spot->getCosOuterAngle()});
            break;
        }
        }
    }
    byMask.emplace_back(lightMask, lights);
    return lights;
}

// Removes whitespace inside the text as well as around it, so " True " reads as "true". The
// lambdas take unsigned char because the character functions are undefined for negative values.
std::string compactLowered(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }), text.end());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns false and leaves the output untouched for anything but true, false, 1 or 0, which lets
// callers keep the state they had.
bool readFlag(const std::string& value, bool* out)
{
    const std::string v = compactLowered(value);
    if (v == "true" || v == "1")
        *out = true;
    else if (v == "false" || v == "0")
        *out = false;
    else
        return false;
    return true;
}

// Matches with or without the GL prefix: "GL_SRC_ALPHA" and "src_alpha" both find "src_alpha". The
// names in the table must be lower case and have no prefix, or they can never match. The output is
// written only on a match.
bool readEnum(const std::string& value, const std::vector<std::pair<const char*, unsigned int>>& names,
              unsigned int* out)
{
    std::string v = compactLowered(value);
    if (v.compare(0, 3, "gl_") == 0)
        v = v.substr(3);
    for (const auto& name : names)
        if (v == name.first) {
            *out = name.second;
            return true;
        }
    return false;
}

const std::vector<std::pair<const char*, unsigned int>> kBlendFactors = {
    {"zero", GL_ZERO},
    {"one", GL_ONE},
    {"src_color", GL_SRC_COLOR},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
    {"dst_color", GL_DST_COLOR},
    {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
    {"src_alpha", GL_SRC_ALPHA},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
    {"dst_alpha", GL_DST_ALPHA},
    {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
    {"constant_alpha", GL_CONSTANT_ALPHA},
    {"one_minus_constant_alpha", GL_ONE_MINUS_CONSTANT_ALPHA},
    {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE},
};

// The named states of a state block over the draw's states: blend,
// blendSrc, blendDst, cullFace, cullFaceSide, depthTest, depthWrite,
// depthFunc. Values that do not read are ignored.
void applyNamedStates(const RenderState* holder, MeshRenderState* state)
{
    // Accepting null lets callers pass a technique's first pass without testing that it exists.
    if (!holder || !holder->getStateBlock())
        return;
    const RenderState::StateBlock* block = holder->getStateBlock();
    bool flag = false;
    unsigned int value = 0;
    // Only a false value acts here; true leaves the current factors alone. The factors are read
    // afterwards, so a named blendSrc or blendDst replaces what this line set.
    if (readFlag(block->getState("blend"), &flag) && !flag)
        state->blend = BlendFunc::DISABLE;
    if (readEnum(block->getState("blendSrc"), kBlendFactors, &value))
        state->blend.src = value;
    if (readEnum(block->getState("blendDst"), kBlendFactors, &value))
        state->blend.dst = value;
    if (readFlag(block->getState("cullFace"), &flag))
        state->cullFace = flag;
    if (readEnum(block->getState("cullFaceSide"), {{"back", GL_BACK}, {"front", GL_FRONT},
                                                   {"front_and_back", GL_FRONT_AND_BACK}}, &value))
        state->cullSide = value;
    if (readFlag(block->getState("depthTest"), &flag))
        state->depthTest = flag;
    if (readFlag(block->getState("depthWrite"), &flag))
        state->depthWrite = flag;
    if (readEnum(block->getState("depthFunc"),
                 {{"never", GL_NEVER}, {"less", GL_LESS}, {"equal", GL_EQUAL}, {"lequal", GL_LEQUAL},
                  {"greater", GL_GREATER}, {"notequal", GL_NOTEQUAL}, {"gequal", GL_GEQUAL}, {"always", GL_ALWAYS}},
                 &value))
        state->depthFunction = value;
}

// The distance of the transform's origin along the view of the camera of
// the pass (0 outside a pass), which orders translucent meshes.
float depthInVisitingCamera(const Mat4& transform)
{
    const Camera* camera = Camera::getVisitingCamera();
    return camera ? camera->getDepthInView(transform) : 0.0f;
}

} // namespace

Mesh* Mesh::create(const std::string& name, const std::vector<float>& positions, const std::vector<float>& normals,
                   const std::vector<float>& texCoords, const std::vector<unsigned short>& indices)
{
    auto* mesh = new Mesh();
    mesh->_name = name;
    mesh->_positions = positions;
    mesh->_normals = normals;
    mesh->_texCoords = texCoords;
    // Indices past the vertices are dropped with their triangle.
    const size_t vertices = positions.size() / 3;
    // Works in whole triangles, so one or two indices left over at the end are ignored. With 4
    // vertices, the indices 0,1,2, 2,3,4 keep the first triangle and lose the second, because 4 is
    // past the last vertex.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        if (indices[i] < vertices && indices[i + 1] < vertices && indices[i + 2] < vertices)
            mesh->_indices.insert(mesh->_indices.end(), {indices[i], indices[i + 1], indices[i + 2]});
    // The attributes describe the arrays that were supplied, not the interleaved buffer. A mesh
    // with positions and texture coordinates reports 12 + 8 = 20 bytes per vertex, while the
    // buffer below still takes eight floats, 32 bytes, for each.
    mesh->_attribs.push_back(floatAttrib(3, GLProgram::VERTEX_ATTRIB_POSITION));
    if (!normals.empty())
        mesh->_attribs.push_back(floatAttrib(3, GLProgram::VERTEX_ATTRIB_NORMAL));
    if (!texCoords.empty())
        mesh->_attribs.push_back(floatAttrib(2, GLProgram::VERTEX_ATTRIB_TEX_COORD));
    mesh->calculateAABB();
    // Interleaved for drawing: position, normal (upward z without normals),
    // texture coordinates (0 without).
    const bool hasNormals = normals.size() >= positions.size();
    // An array too short for all the vertices is not used at all; every vertex then takes the
    // fallback value, so the reads in the loop stay in range.
    const bool hasTexCoords = texCoords.size() / 2 >= vertices;
    mesh->_vertices.reserve(vertices * MeshCommand::kVertexFloats);
    for (size_t v = 0; v < vertices; ++v) {
        mesh->_vertices.insert(mesh->_vertices.end(), {positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]});
        if (hasNormals)
            mesh->_vertices.insert(mesh->_vertices.end(), {normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]});
        else
            mesh->_vertices.insert(mesh->_vertices.end(), {0.0f, 0.0f, 1.0f});
        if (hasTexCoords)
            mesh->_vertices.insert(mesh->_vertices.end(), {texCoords[v * 2], texCoords[v * 2 + 1]});
        else
            mesh->_vertices.insert(mesh->_vertices.end(), {0.0f, 0.0f});
    }
    return autoreleasedIf(mesh, true);
}

// Adds eight floats per vertex to what create builds: four palette slots, then their four weights.
// No skin is attached here, and without one the mesh draws and reports its positions in the rest
// pose.
Mesh* Mesh::createSkinned(const std::string& name, const std::vector<float>& positions,
                          const std::vector<float>& normals, const std::vector<float>& texCoords,
                          const std::vector<unsigned short>& indices, const std::vector<float>& blendIndices,
                          const std::vector<float>& blendWeights)
{
    Mesh* mesh = create(name, positions, normals, texCoords, indices);
    const size_t vertices = positions.size() / 3;
    mesh->_skinVertices.assign(vertices * 8, 0.0f);
    for (size_t v = 0; v < vertices; ++v) {
        float* out = &mesh->_skinVertices[v * 8];
        if (v * 4 + 3 < blendIndices.size() && v * 4 + 3 < blendWeights.size()) {
            for (int k = 0; k < 4; ++k) {
                const float slot = blendIndices[v * 4 + k];
                // A slot outside the palette, or one that is not a number, becomes 0 and keeps its
                // weight. This also makes the later conversion to an unsigned index well defined.
                out[k] = slot >= 0 && slot < MeshCommand::kMaxSkinBones ? slot : 0.0f;
                out[4 + k] = blendWeights[v * 4 + k];
            }
        } else {
            // A vertex without a full set of slots and weights follows slot 0 alone, since a total
            // weight of 0 would collapse it to the origin.
            out[4] = 1.0f;
        }
    }
    return mesh;
}

// Returns null when the two lists differ in length, the bones exceed the palette or one of them is
// null. The pairing by position matters: entry i of both lists serves palette slot i.
MeshSkin* MeshSkin::create(const std::vector<Bone3D*>& bones, const std::vector<Mat4>& inverseBindPoses)
{
    if (bones.size() != inverseBindPoses.size() || bones.size() > MeshCommand::kMaxSkinBones ||
        std::find(bones.begin(), bones.end(), nullptr) != bones.end())
        return nullptr;
    auto* skin = new MeshSkin();
    for (Bone3D* bone : bones)
        skin->_bones.pushBack(bone);
    skin->_inverseBindPoses = inverseBindPoses;
    return autoreleasedIf(skin, true);
}

// Returns a reference to the skin's own buffer, which the next call overwrites; copy it to keep a
// pose.
const std::vector<Vec4>& MeshSkin::getMatrixPalette()
{
    _palette.resize(static_cast<size_t>(_bones.size()) * 3);
    for (ssize_t i = 0; i < _bones.size(); ++i) {
        Mat4 m;
        // The inverse bind matrix acts on the vertex first, taking it into the joint's space, and
        // the bone's world matrix then places it. A bone bound at x = 5 and now at x = 7, without
        // rotation or scale, gives a shift of 2.
        Mat4::multiply(_bones.at(i)->getWorldMat(), _inverseBindPoses[i], &m);
        // Stores the top three rows, with the translation in w. The fourth row of an affine matrix
        // is constant and is left out, so each bone takes three vectors. The shift of 2 above
        // makes the first row (1, 0, 0, 2).
        for (int row = 0; row < 3; ++row)
            _palette[i * 3 + row] = Vec4(m.m[row], m.m[4 + row], m.m[8 + row], m.m[12 + row]);
    }
    return _palette;
}

// Computes the posed positions on the CPU as a weighted sum over the palette. Weights of 0.75 on a
// bone that stays and 0.25 on one that moved 4 along x shift the vertex by 1. The weights are used
// as given, without being scaled to a sum of 1.
std::vector<float> Mesh::getSkinnedPositions() const
{
    if (!_skin || _skinVertices.empty())
        return _positions;
    const std::vector<Vec4>& palette = _skin->getMatrixPalette();
    const size_t bones = palette.size() / 3;
    std::vector<float> out(_positions.size(), 0.0f);
    for (size_t v = 0; v * 3 + 2 < _positions.size(); ++v) {
        const float* skin = &_skinVertices[v * 8];
        const Vec4 p(_positions[v * 3], _positions[v * 3 + 1], _positions[v * 3 + 2], 1.0f);
        for (int k = 0; k < 4; ++k) {
            const auto slot = static_cast<size_t>(skin[k]);
            // Slots were limited to the largest palette when the mesh was built, but this skin may
            // have fewer bones, so the slot is tested against the real count.
            if (skin[4 + k] == 0 || slot >= bones)
                continue;
            for (int row = 0; row < 3; ++row) {
                const Vec4& r = palette[slot * 3 + row];
                out[v * 3 + row] += skin[4 + k] * (r.x * p.x + r.y * p.y + r.z * p.z + r.w * p.w);
            }
        }
    }
    return out;
}

Mesh::Mesh() = default;
Mesh::~Mesh() = default;

// Takes four floats per vertex. For 3 vertices, 11 floats clear the colours, and 13 keep the first
// 12.
void Mesh::setVertexColours(const std::vector<float>& colours)
{
    const size_t vertices = _positions.size() / 3;
    const bool had = !_colours.empty();
    if (vertices == 0 || colours.size() < vertices * 4)
        _colours.clear();
    else
        _colours.assign(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(vertices * 4));
    auto isColour = [](const MeshVertexAttrib& a) { return a.vertexAttrib == GLProgram::VERTEX_ATTRIB_COLOR; };
    // The old attribute goes before a new one is added, so repeated calls never list the colour
    // twice.
    if (had)
        _attribs.erase(std::remove_if(_attribs.begin(), _attribs.end(), isColour), _attribs.end());
    if (!_colours.empty())
        _attribs.push_back(floatAttrib(4, GLProgram::VERTEX_ATTRIB_COLOR));
}

void Mesh::setMaterial(Material* material) { _material = material; }
void Mesh::setGLProgramState(GLProgramState* state) { _programState = state; }
void Mesh::setTexture(Texture2D* texture)
{
    _texture = texture;
    // The blend function follows the texture only until one has been set explicitly. A null
    // texture counts as not premultiplied.
    if (!_blendFuncSet)
        _blendFunc = texture && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                 : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int index) const
{
    // An index out of range gets this shared default instead of failing, so the returned reference
    // is valid for any index.
    static const MeshVertexAttrib none;
    return index >= 0 && static_cast<size_t>(index) < _attribs.size() ? _attribs[index] : none;
}

int Mesh::getVertexSizeInBytes() const
{
    int size = 0;
    for (const MeshVertexAttrib& attrib : _attribs)
        size += attrib.attribSizeBytes;
    return size;
}

// Covers the rest pose, as it reads the stored positions and not the skinned ones. The reset lets
// the box shrink when it is computed again.
void Mesh::calculateAABB()
{
    _aabb.reset();
    for (size_t i = 0; i + 2 < _positions.size(); i += 3) {
        const Vec3 p(&_positions[i]);
        _aabb.updateMinMax(&p, 1);
    }
}

// Later sources win: the mesh's own settings, then the states named by the material, its technique
// and the technique's first pass. A named cullFace or depthWrite thus overrides the choices made
// from the surface and the colour.
MeshRenderState Mesh::renderStateFor(const Vec4& color, bool forceDepthWrite) const
{
    MeshRenderState state;
    state.blend = _blendFunc;
    state.cullFace = _cullFaceEnabled && !_surface.doubleSided;
    state.cullSide = _cullFace;
    // Translucent meshes are seen through: they keep the depth of what lies
    // behind them unless asked to write theirs.
    state.depthWrite = (color.w >= 1.0f && !_surface.blended) || forceDepthWrite;
    if (_material) {
        applyNamedStates(_material, &state);
        if (Technique* technique = _material->getTechnique()) {
            applyNamedStates(technique, &state);
            applyNamedStates(technique->getPassByIndex(0), &state);
        }
    }
    return state;
}

void Mesh::draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, unsigned int lightMask,
                const Vec4& color, bool forceDepthWrite)
{
    // Also covers a mesh whose triangles were all dropped at creation. The counters below record
    // only the calls that get past this line.
    if (!renderer || !_visible || _indices.empty())
        return;
    ++_drawCount;
    _lastDrawFlags = flags;
    _lastDrawLightMask = lightMask;

    // The program states to draw with: the material's passes (each with its
    // states), a custom material's state, or the default program.
    std::vector<std::pair<GLProgramState*, MeshRenderState>> passes;
    const MeshRenderState base = renderStateFor(color, forceDepthWrite);
    auto* builtIn = dynamic_cast<Sprite3DMaterial*>(_material.get());
    bool lit = true;
    if (builtIn) {
        using Type = Sprite3DMaterial::MaterialType;
        // Custom materials stay lit; only the two unlit built-in types skip gathering the scene's
        // lights.
        lit = builtIn->getMaterialType() != Type::UNLIT && builtIn->getMaterialType() != Type::UNLIT_NOTEX;
        if (builtIn->getProgramState())
            passes.emplace_back(builtIn->getProgramState(), base);
    } else if (_material && _material->getTechnique()) {
        Technique* technique = _material->getTechnique();
        for (Pass* pass : technique->getPasses()) {
            MeshRenderState state = base;
            applyNamedStates(pass, &state);
            // A pass without a program state is skipped. If that leaves no pass at all, the mesh's
            // own state is used below, so one command is still issued.
            if (pass->getGLProgramState())
                passes.emplace_back(pass->getGLProgramState(), state);
        }
    }
    if (passes.empty())
        passes.emplace_back(_programState.get(), base);

    Texture2D* texture = _texture ? _texture.get() : _material ? _material->getTexture() : nullptr;
    std::shared_ptr<const MeshLights> lights = lit ? sceneLights(lightMask) : nullptr;
    const bool transparent = color.w < 1.0f || _surface.blended;
    const float depth = depthInVisitingCamera(transform);
    // The renderer is given the addresses of these elements, so the resize has to come before the
    // first addCommand; growing the vector later could move them.
    if (_commands.size() != passes.size())
        _commands.resize(passes.size());
    // A premultiplied picture's opacity scales its colour too.
    Vec4 tint = color;
    // Works on a copy, since scaling the member itself would darken the mesh a little more with
    // every draw.
    MeshSurface surface = _surface;
    if (texture && texture->hasPremultipliedAlpha()) {
        // A tint of (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5). The alpha itself is unchanged,
        // so the transparency decided above still holds.
        tint = Vec4(color.x * color.w, color.y * color.w, color.z * color.w, color.w);
        const Vec4& c = surface.colour;
        surface.colour = Vec4(c.x * c.w, c.y * c.w, c.z * c.w, c.w);
        surface.premultiplied = true;
    }
    for (size_t i = 0; i < passes.size(); ++i) {
        MeshCommand& command = _commands[i];
        command.init(globalZ, nullptr, &_vertices, &_indices, texture, tint, transform, lights, passes[i].second,
                     passes[i].first);
        // Forced into the 2D queue, the mesh draws among the 2D nodes by
        // global order, in tree order.
        command.set3D(!_force2DQueue);
        command.setSurface(surface);
        command.setTransparent(transparent);
        command.setDepth(depth);
        // The palette is read here, so the bones must already have this frame's pose when the mesh
        // is drawn.
        if (_skin && !_skinVertices.empty())
            command.setSkin(&_skinVertices, _skin->getMatrixPalette());
        if (!_colours.empty())
            command.setVertexColours(&_colours);
        renderer->addCommand(&command, this);
    }
}

} // namespace cc
