// A mesh of a 3D sprite: named triangles with their vertex attributes
// (position, normal, texture coordinates, colour), box,
// texture, material, program state, blend function and visibility. Real:
// the data read from the model, the attribute layout, the box, drawing: each
// draw queues a mesh command per pass (one with the default 3D program,
// lit by the running scene's lights that the light mask admits) under the
// render state of the material; a null renderer draws nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/Field.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "3d/Skeleton3D.h"
#include "math/AABB.h"
#include "math/Math.h"
#include "records/MeshVertexAttrib.h"
#include "renderer/MeshCommand.h"

namespace cc {

class GLProgramState;
class Material;
class Renderer;
class Texture2D;

// Index buffers of meshes: the meshes hold their indices themselves.
class MeshIndexData : public Ref {};

// The bones a skinned mesh follows, each with its inverse bind matrix; the
// matrix palette is what the mesh program blends vertices with.
class MeshSkin : public Ref {
public:
    // Null when the lists differ in length, a bone is null or there are more
    // than MeshCommand::kMaxSkinBones bones.
    static MeshSkin* create(const std::vector<Bone3D*>& bones, const std::vector<Mat4>& inverseBindPoses);
    ssize_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(unsigned int index) const { return index < _bones.size() ? _bones.at(index) : nullptr; }
    // Per bone, its world matrix times its inverse bind matrix, as the
    // three upper rows (as of the skeleton's last update).
    const std::vector<Vec4>& getMatrixPalette();

private:
    Vector<Bone3D*> _bones;
    std::vector<Mat4> _inverseBindPoses;
    std::vector<Vec4> _palette;
};

class Mesh : public Ref {
public:
    // positions x, y, z; normals the same or empty; texture coordinates u, v
    // or empty; three indices per triangle.
    static Mesh* create(const std::string& name, const std::vector<float>& positions,
                        const std::vector<float>& normals, const std::vector<float>& texCoords,
                        const std::vector<unsigned short>& indices);

    // A mesh that a skin moves: four palette slots and four weights per
    // vertex (slots past the skin's bones, and vertices beyond the lists,
    // follow slot 0).
    static Mesh* createSkinned(const std::string& name, const std::vector<float>& positions,
                               const std::vector<float>& normals, const std::vector<float>& texCoords,
                               const std::vector<unsigned short>& indices, const std::vector<float>& blendIndices,
                               const std::vector<float>& blendWeights);

    Mesh();
    ~Mesh() override;

    // Colours r, g, b, a per vertex that multiply the surface's colour; a
    // list shorter than the vertices (or empty) leaves the mesh without.
    void setVertexColours(const std::vector<float>& colours);
    bool hasVertexColours() const { return !_colours.empty(); }

    CC_FIELD_REF(std::string, _name, Name, {})
    CC_FLAG(_visible, Visible, true)
    CC_FLAG(_force2DQueue, Force2DQueue, false)
    // Face culling of the next draws (the sprite's settings); a material's
    // render state overrides them.
    CC_FLAG(_cullFaceEnabled, CullFaceEnabled, true)
    CC_FIELD(unsigned int, _cullFace, CullFace, 0x0405)  // GL_BACK

    // Until set, the blend function follows the texture (premultiplied or not).
    void setBlendFunc(const BlendFunc& blendFunc)
    {
        _blendFunc = blendFunc;
        _blendFuncSet = true;
    }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setMaterial(Material* material);
    Material* getMaterial() const { return _material; }
    void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _programState; }
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    // The model material's colour, alpha, sides and sampler (default: plain).
    void setSurface(const MeshSurface& surface) { _surface = surface; }
    const MeshSurface& getSurface() const { return _surface; }
    void setMeshIndexData(MeshIndexData* data) { _indexData = data; }
    MeshIndexData* getMeshIndexData() const { return _indexData; }
    // A skin moves the mesh only when it was made skinned.
    void setSkin(MeshSkin* skin) { _skin = skin; }
    MeshSkin* getSkin() const { return _skin; }
    bool isSkinned() const { return !_skinVertices.empty(); }
    // The positions as the skin places them now (the plain positions
    // without a skin): x, y, z per vertex.
    std::vector<float> getSkinnedPositions() const;

    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attribs.size()); }
    // An index outside the attributes gives an empty attribute.
    const MeshVertexAttrib& getMeshVertexAttribute(int index) const;
    int getVertexSizeInBytes() const;

    // The box of the positions (empty for no triangles).
    void calculateAABB();
    const AABB& getAABB() const { return _aabb; }
    const std::vector<float>& getPositions() const { return _positions; }
    size_t getTriangleCount() const { return _indices.size() / 3; }

    void draw(Renderer* renderer, float globalZ, const Mat4& transform, uint32_t flags, unsigned int lightMask,
              const Vec4& color, bool forceDepthWrite);
    int getDrawCount() const { return _drawCount; }
    // The commands the last draw queued (one per pass).
    const std::vector<MeshCommand>& getCommands() const { return _commands; }
    // The GL states a draw with this colour and depth-write choice uses.
    MeshRenderState renderStateFor(const Vec4& color, bool forceDepthWrite) const;
    // The flags and light mask of the last counted draw.
    uint32_t getLastDrawFlags() const { return _lastDrawFlags; }
    unsigned int getLastDrawLightMask() const { return _lastDrawLightMask; }

private:
    std::vector<float> _positions;
    std::vector<float> _normals;
    std::vector<float> _texCoords;
    std::vector<unsigned short> _indices;
    std::vector<float> _vertices;  // interleaved as MeshCommand draws them
    std::vector<float> _skinVertices;  // four slots, four weights per vertex
    std::vector<float> _colours;       // r, g, b, a per vertex, or empty
    std::vector<MeshCommand> _commands;
    std::vector<MeshVertexAttrib> _attribs;
    AABB _aabb;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _blendFuncSet = false;
    RefPtr<Material> _material;
    RefPtr<GLProgramState> _programState;
    RefPtr<Texture2D> _texture;
    MeshSurface _surface;
    RefPtr<MeshIndexData> _indexData;
    RefPtr<MeshSkin> _skin;
    int _drawCount = 0;
    uint32_t _lastDrawFlags = 0;
    unsigned int _lastDrawLightMask = 0;
};

} // namespace cc
