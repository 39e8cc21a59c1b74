// The 3D sprite: a node showing a model read from a Wavefront OBJ file (one
// mesh per group, with the textures of its material library) or a glTF file
// (meshes, their materials' colours, textures, samplers, alpha modes and
// sides, and the skeleton its skins and moving nodes follow).
// Real: the meshes with their names, data and boxes, textures from the
// model's materials or set by hand, materials per mesh, blend function,
// light mask, the box in world space, attach nodes per bone of the
// skeleton, asynchronous creation delivered on the main thread, drawing of
// every visible mesh in the node's colour and opacity with the sprite's
// culling and light mask, skinned meshes blended on the GPU by the bones'
// poses of the frame. OBJ models have no skeleton: theirs holds only bones
// added to it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "2d/Node.h"
#include "3d/Mesh.h"
#include "3d/Skeleton3D.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/AABB.h"

namespace cc {

class Material;
class Texture2D;

class Sprite3D : public Node {
public:
    // An empty sprite; or the model's (null when it does not read); or the
    // model with one texture on every mesh.
    static Sprite3D* create();
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);
    // The sprite reaches the callback on the main thread in a later frame
    // (null when the model does not read).
    static void createAsync(const std::string& modelPath, const std::function<void(Sprite3D*, void*)>& callback,
                            void* callbackParam);
    static void createAsync(const std::string& modelPath, const std::string& texturePath,
                            const std::function<void(Sprite3D*, void*)>& callback, void* callbackParam);

    Sprite3D();
    ~Sprite3D() override;
    bool initWithFile(const std::string& modelPath);

    // A texture for every mesh; a file that does not load changes nothing.
    void setTexture(const std::string& texturePath);
    void setTexture(Texture2D* texture);

    const Vector<Mesh*>& getMeshes() const { return _meshes; }
    ssize_t getMeshCount() const { return _meshes.size(); }
    Mesh* getMesh() const { return _meshes.at(0); }
    Mesh* getMeshByIndex(int index) const { return _meshes.at(index); }
    Mesh* getMeshByName(const std::string& name) const;

    // Every mesh's material, or one mesh's (an index outside the meshes
    // does nothing).
    void setMaterial(Material* material);
    void setMaterial(Material* material, int meshIndex);
    Material* getMaterial(int meshIndex) const;
    // A built-in material per mesh: lit when asked and the mesh has
    // normals, textured when it has a texture.
    void genMaterial(bool useLight = false);

    void setBlendFunc(const BlendFunc& blendFunc);
    // Until set, each mesh's blend function follows its texture; the first
    // mesh's is reported.
    const BlendFunc& getBlendFunc() const
    {
        return !_blendFuncSet && !_meshes.empty() ? _meshes.at(0)->getBlendFunc() : _blendFunc;
    }
    void setForce2DQueue(bool force2D);
    CC_FIELD(unsigned int, _lightMask, LightMask, 0xFFFF)
    CC_FLAG(_forceDepthWrite, ForceDepthWrite, false)
    CC_FLAG(_cullFaceEnabled, CullFaceEnabled, true)
    CC_FIELD(unsigned int, _cullFace, CullFace, 0x0405)  // GL_BACK

    Skeleton3D* getSkeleton() const { return _skeleton; }
    // The node attached to the named bone (made on first use, as a child;
    // made anew once the last one is no longer a child); null when the
    // skeleton has no such bone.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    // The meshes' box in world space (empty for a sprite without meshes).
    const AABB& getAABB() const;

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

private:
    bool initWithGltf(const std::string& fullPath);

    Vector<Mesh*> _meshes;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _blendFuncSet = false;
    RefPtr<Skeleton3D> _skeleton;
    // Held, so that a node taken off the sprite by other means than
    // removeAttachNode is never looked up after it is freed.
    std::map<std::string, RefPtr<AttachNode>> _attachments;
    mutable AABB _aabb;
};

} // namespace cc
