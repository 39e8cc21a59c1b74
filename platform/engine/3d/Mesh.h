// A mesh of a 3D sprite: named triangles with their vertex attributes, box,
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
#include "math/AABB.h"
#include "math/Math.h"
#include "records/MeshVertexAttrib.h"
#include "renderer/MeshCommand.h"

namespace cc {

class GLProgramState;
class Material;
class Renderer;
class Texture2D;

// Index buffers and skins of skinned models: no model read here has them.
class MeshIndexData : public Ref {};
class MeshSkin : public Ref {};

class Mesh : public Ref {
public:
    // positions x, y, z; normals the same or empty; texture coordinates u, v
    // or empty; three indices per triangle.
    static Mesh* create(const std::string& name, const std::vector<float>& positions,
                        const std::vector<float>& normals, const std::vector<float>& texCoords,
                        const std::vector<unsigned short>& indices);

    Mesh();
    ~Mesh() override;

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
    void setMeshIndexData(MeshIndexData* data) { _indexData = data; }
    MeshIndexData* getMeshIndexData() const { return _indexData; }
    void setSkin(MeshSkin* skin) { _skin = skin; }
    MeshSkin* getSkin() const { return _skin; }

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
    std::vector<MeshCommand> _commands;
    std::vector<MeshVertexAttrib> _attribs;
    AABB _aabb;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _blendFuncSet = false;
    RefPtr<Material> _material;
    RefPtr<GLProgramState> _programState;
    RefPtr<Texture2D> _texture;
    RefPtr<MeshIndexData> _indexData;
    RefPtr<MeshSkin> _skin;
    int _drawCount = 0;
    uint32_t _lastDrawFlags = 0;
    unsigned int _lastDrawLightMask = 0;
};

} // namespace cc
