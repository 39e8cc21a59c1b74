/*
 * Turns OBJ and glTF models into meshes, adds bones for glTF, and draws the meshes with the
 * sprite's tint, culling and light mask. Creation from a model path goes through initWithFile,
 * which picks the format by path and takes the parsed model from Sprite3DCache. When the sprite is
 * visited, the bones are updated first, so that drawing and attach nodes see this frame's pose.
 * Texture, material and 2D queue setters reach the meshes held at the time of the call, while the
 * blend function is also remembered for meshes loaded later.
 */
#include "3d/Sprite3D.h"

#include <memory>

#include "2d/Director.h"
#include "3d/Sprite3DCache.h"
#include "3d/Sprite3DMaterial.h"
#include "base/Autoreleased.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/Image.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Material.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

Texture2D* loadTexture(const std::string& path)
{
    // A material without a texture has an empty path, which gives null without asking the cache.
    if (path.empty())
        return nullptr;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(path) : nullptr;
}

// A glTF material's texture: its picture held in the file, decoded once into
// the texture cache, else its file. Mipmaps are made when its sampler's
// filter uses them.
Texture2D* loadTexture(const GltfModel& model, const GltfMaterial& material, const std::string& modelPath)
{
    const ImageNamedBy namedBy(modelPath);
    Texture2D* texture = nullptr;
    // An index outside the held pictures falls back to the file path: with 2 pictures, -1 and 2
    // both do, while 0 and 1 use the picture. A held picture that fails to decode does not fall
    // back; the texture stays null.
    if (material.image < 0 || static_cast<size_t>(material.image) >= model.images.size()) {
        texture = loadTexture(material.diffuseTexture);
    } else if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
        const GltfImage& picture = model.images[material.image];
        // The key is looked up before decoding, so meshes and sprites that use the same picture
        // share one texture.
        texture = cache->getTextureForKey(picture.key);
        if (!texture) {
            RefPtr<Image> image;
            image = new Image();
            image->release();  // the RefPtr holds the only reference
            if (image->initWithImageData(picture.bytes.data(), static_cast<ssize_t>(picture.bytes.size())))
                texture = cache->addImage(image.get(), picture.key);
            else
                log("glTF file %s: its picture %s does not decode: %s", modelPath.c_str(), picture.key.c_str(),
                    image->getFailureReason().c_str());
        }
    }
    const unsigned filter = material.sampler.minFilter;
    // OpenGL does not sample a texture properly when its filter needs mipmaps that it lacks. The
    // range is 0x2700 to 0x2703, so GL_LINEAR (0x2601) makes none, and a cached texture that
    // already has them is not processed again.
    if (texture && !texture->hasMipmaps() && filter >= 0x2700 && filter <= 0x2703)  // the *_MIPMAP_* filters
        texture->generateMipmap();
    return texture;
}

// What a glTF material makes of a mesh's surface.
MeshSurface surfaceOf(const GltfMaterial& material)
{
    MeshSurface surface;
    surface.colour = material.baseColor;
    // A mode other than MASK or BLEND ends up OPAQUE. The cutoff below is copied for every mode,
    // and blended is set for BLEND alone.
    surface.alpha = material.alphaMode == GltfAlphaMode::MASK    ? MeshSurface::Alpha::MASK
                    : material.alphaMode == GltfAlphaMode::BLEND ? MeshSurface::Alpha::AS_DRAWN
                                                                 : MeshSurface::Alpha::OPAQUE;
    surface.alphaCutoff = material.alphaCutoff;
    surface.blended = material.alphaMode == GltfAlphaMode::BLEND;
    surface.doubleSided = material.doubleSided;
    surface.minFilter = material.sampler.minFilter;
    surface.magFilter = material.sampler.magFilter;
    surface.wrapS = material.sampler.wrapS;
    surface.wrapT = material.sampler.wrapT;
    return surface;
}

} // namespace

Sprite3D* Sprite3D::create()
{
    auto* sprite = new Sprite3D();
    return autoreleasedIf(sprite, sprite->init());
}

Sprite3D* Sprite3D::create(const std::string& modelPath)
{
    auto* sprite = new Sprite3D();
    return autoreleasedIf(sprite, sprite->initWithFile(modelPath));
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath)
{
    Sprite3D* sprite = create(modelPath);
    // A model that did not load stays null here. A texture that does not load still returns the
    // sprite, with the textures its model gave it.
    if (sprite)
        sprite->setTexture(texturePath);
    return sprite;
}

void Sprite3D::createAsync(const std::string& modelPath, const std::function<void(Sprite3D*, void*)>& callback,
                           void* callbackParam)
{
    createAsync(modelPath, "", callback, callbackParam);
}

void Sprite3D::createAsync(const std::string& modelPath, const std::string& texturePath,
                           const std::function<void(Sprite3D*, void*)>& callback, void* callbackParam)
{
    // The model is parsed now (into the shared cache); the sprite is made
    // and handed over on the main thread in the next frame.
    const std::string full = FileUtils::getInstance()->fullPathForFilename(modelPath);
    // This has to choose the same cache as initWithFile, or the callback's create would parse the
    // file again. The result is dropped because the cache keeps it; a failed parse is not kept, so
    // create tries again and hands over null.
    if (isGltfPath(full))
        Sprite3DCache::getInstance()->getGltfModel(full);
    else
        Sprite3DCache::getInstance()->getModel(full);
    // Strings and callback are captured by value, since the caller's arguments may be gone when
    // this runs. callbackParam is copied as a bare pointer, so what it points to must live until
    // the callback.
    Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [modelPath, texturePath, callback, callbackParam] {
            Sprite3D* sprite = texturePath.empty() ? create(modelPath) : create(modelPath, texturePath);
            if (callback)
                callback(sprite, callbackParam);
        });
}

// The skeleton exists from construction on, so visit, getAttachNode and the glTF loader use it
// without a null check.
Sprite3D::Sprite3D() : _skeleton(Skeleton3D::create()) {}

Sprite3D::~Sprite3D() = default;

bool Sprite3D::initWithFile(const std::string& modelPath)
{
    if (!init())
        return false;
    if (modelPath.empty()) {
        log("Sprite3D: cannot load (no name): no model file named");
        return false;
    }
    const std::string full = FileUtils::getInstance()->fullPathForFilename(modelPath);
    if (full.empty() || !FileUtils::getInstance()->isFileExist(full)) {
        log("Sprite3D: cannot load %s: no such file", modelPath.c_str());
        return false;
    }
    if (isGltfPath(full))
        return initWithGltf(full);
    std::string error;
    std::shared_ptr<const ObjModel> model = Sprite3DCache::getInstance()->getModel(full, &error);
    if (!model) {
        log("Sprite3D: cannot load %s: %s", modelPath.c_str(), error.empty() ? "not a readable model" : error.c_str());
        return false;
    }
    // Loading again replaces the earlier meshes instead of adding to them.
    _meshes.clear();
    for (const ObjMesh& source : model->meshes) {
        Mesh* mesh = Mesh::create(source.name, source.positions, source.normals, source.texCoords, source.indices);
        // An OBJ mesh whose material index is negative or past the list gets no texture here.
        if (source.material >= 0 && static_cast<size_t>(source.material) < model->materials.size())
            mesh->setTexture(loadTexture(model->materials[source.material].diffuseTexture));
        // A blend function set before loading wins over the one the mesh would take from its
        // texture, so it is applied after setTexture.
        if (_blendFuncSet)
            mesh->setBlendFunc(_blendFunc);
        _meshes.pushBack(mesh);
    }
    return true;
}

bool Sprite3D::initWithGltf(const std::string& fullPath)
{
    std::shared_ptr<const GltfModel> model = Sprite3DCache::getInstance()->getGltfModel(fullPath);
    if (!model)
        return false;
    _meshes.clear();
    _skeleton->removeAllBones();
    // Keeps the bones in the order of the file, because parents and skin joints refer to them by
    // index.
    std::vector<Bone3D*> bones;
    for (const GltfBone& source : model->bones) {
        Bone3D* bone = Bone3D::create(source.name);
        bone->setRestPose(source.translation, source.rotation, source.scale);
        // Only bones already made can be a parent, so parents must come before their children. For
        // the bone at index 3, parents 0 to 2 are linked; -1, 3 or higher leaves it a root.
        if (source.parent >= 0 && static_cast<size_t>(source.parent) < bones.size())
            bone->setParentBone(bones[source.parent]);
        bones.push_back(bone);
        _skeleton->addBone(bone);
    }
    // Gives the bones valid matrices before the first visit, for code that reads them right after
    // loading.
    _skeleton->updateBoneMatrix();
    for (const GltfMesh& source : model->meshes) {
        Mesh* mesh = nullptr;
        if (source.isSkinned()) {
            std::vector<Bone3D*> joints;
            // A bad index becomes a null entry rather than being skipped, so later joints keep
            // their place beside their inverse bind poses. With 3 bones, joints 0, 9, 1 become
            // bone 0, null, bone 1.
            for (int index : source.jointBones)
                joints.push_back(index >= 0 && static_cast<size_t>(index) < bones.size() ? bones[index] : nullptr);
            MeshSkin* skin = MeshSkin::create(joints, source.inverseBindPoses);
            if (!skin) {
                log("glTF file %s refused: a skin does not fit the bone palette", fullPath.c_str());
                // Meshes and bones made before the bad skin are dropped too, so a refused file
                // leaves no half-loaded model in the sprite.
                _meshes.clear();
                _skeleton->removeAllBones();
                return false;
            }
            mesh = Mesh::createSkinned(source.name, source.positions, source.normals, source.texCoords,
                                       source.indices, source.blendIndices, source.blendWeights);
            mesh->setSkin(skin);
        } else {
            mesh = Mesh::create(source.name, source.positions, source.normals, source.texCoords, source.indices);
        }
        mesh->setVertexColours(source.colours);
        // A primitive without a material takes the format's default one.
        static const GltfMaterial kDefault;
        // The index is checked before use, so both -1 and an index past the list select the
        // default material.
        const bool named = source.material >= 0 && static_cast<size_t>(source.material) < model->materials.size();
        const GltfMaterial& material = named ? model->materials[source.material] : kDefault;
        mesh->setTexture(loadTexture(*model, material, fullPath));
        mesh->setSurface(surfaceOf(material));
        if (_blendFuncSet)
            mesh->setBlendFunc(_blendFunc);
        _meshes.pushBack(mesh);
    }
    return true;
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The animations of this frame have added their poses: bones, skins and
    // attach nodes follow them.
    if (_skeleton->getBoneCount() > 0)
        _skeleton->updateBoneMatrix();
    // Drawing and the children's visits happen inside this call, so bone matrices must be ready by
    // now. A pose added after the update waits for the sprite's next visit.
    Node::visit(renderer, parentTransform, parentFlags);
}

void Sprite3D::setTexture(const std::string& texturePath)
{
    if (Texture2D* texture = loadTexture(texturePath))
        setTexture(texture);
}

// Unlike the path version, this passes a null texture on to the meshes.
void Sprite3D::setTexture(Texture2D* texture)
{
    for (Mesh* mesh : _meshes)
        mesh->setTexture(texture);
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const
{
    for (Mesh* mesh : _meshes)
        if (mesh->getName() == name)
            return mesh;
    return nullptr;
}

// Every mesh is given the same material object, whereas genMaterial makes a separate one for each.
void Sprite3D::setMaterial(Material* material)
{
    for (Mesh* mesh : _meshes)
        mesh->setMaterial(material);
}

void Sprite3D::setMaterial(Material* material, int meshIndex)
{
    if (Mesh* mesh = _meshes.at(meshIndex))
        mesh->setMaterial(material);
}

Material* Sprite3D::getMaterial(int meshIndex) const
{
    Mesh* mesh = _meshes.at(meshIndex);
    // Null means either that the index is outside the meshes or that the mesh has no material.
    return mesh ? mesh->getMaterial() : nullptr;
}

void Sprite3D::genMaterial(bool useLight)
{
    using Type = Sprite3DMaterial::MaterialType;
    for (Mesh* mesh : _meshes) {
        // The count is checked first because attribute 1, where normals are expected, may not
        // exist. A mesh with normals but no texture becomes DIFFUSE_NOTEX when useLight is set and
        // UNLIT_NOTEX when it is not.
        const bool lit = useLight && mesh->getMeshVertexAttribCount() > 1 &&
                         mesh->getMeshVertexAttribute(1).vertexAttrib == GLProgram::VERTEX_ATTRIB_NORMAL;
        const bool textured = mesh->getTexture() != nullptr;
        const Type type = lit ? (textured ? Type::DIFFUSE : Type::DIFFUSE_NOTEX)
                              : (textured ? Type::UNLIT : Type::UNLIT_NOTEX);
        Sprite3DMaterial* material = Sprite3DMaterial::createBuiltInMaterial(type, false);
        if (material)
            material->setTexture(mesh->getTexture());
        mesh->setMaterial(material);
    }
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // From here on getBlendFunc reports this value instead of the first mesh's, and both loaders
    // apply it to new meshes.
    _blendFuncSet = true;
    for (Mesh* mesh : _meshes)
        mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setForce2DQueue(bool force2D)
{
    for (Mesh* mesh : _meshes)
        mesh->setForce2DQueue(force2D);
}

AttachNode* Sprite3D::getAttachNode(const std::string& boneName)
{
    auto found = _attachments.find(boneName);
    if (found != _attachments.end()) {
        // The map's reference keeps a node alive after it leaves the sprite, so being found is not
        // enough: the parent shows whether it is still attached here. A stale entry is dropped,
        // and stays dropped if the bone no longer exists.
        if (found->second->getParent() == this)
            return found->second;
        _attachments.erase(found);
    }
    Bone3D* bone = _skeleton->getBoneByName(boneName);
    if (!bone)
        return nullptr;
    AttachNode* node = AttachNode::create(bone);
    addChild(node);
    _attachments[boneName] = node;
    return node;
}

void Sprite3D::removeAttachNode(const std::string& boneName)
{
    auto found = _attachments.find(boneName);
    if (found == _attachments.end())
        return;
    // A node that was moved under another parent is left there; the sprite merely forgets it.
    if (found->second->getParent() == this)
        removeChild(found->second, true);
    _attachments.erase(found);
}

void Sprite3D::removeAllAttachNode()
{
    for (auto& entry : _attachments)
        if (entry.second->getParent() == this)
            removeChild(entry.second, true);
    _attachments.clear();
}

const AABB& Sprite3D::getAABB() const
{
    // The box is rebuilt on each call in a shared member, so a returned reference changes with the
    // next call; copy it to compare two states.
    _aabb.reset();
    for (Mesh* mesh : _meshes)
        if (!mesh->getAABB().isEmpty())
            _aabb.merge(mesh->getAABB());
    // The meshes are merged in model space and transformed once, so for a rotated sprite the box
    // can be larger than the meshes need.
    if (!_aabb.isEmpty())
        _aabb.transform(getNodeToWorldTransform());
    return _aabb;
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    const Color3B& colour = getDisplayedColor();
    // Scales the inherited colour and opacity from 0..255 to 0..1: an opacity of 51 gives an alpha
    // of 0.2.
    const Vec4 tint(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, getDisplayedOpacity() / 255.0f);
    for (Mesh* mesh : _meshes) {
        // The sprite's culling is written to each mesh before it is drawn, replacing whatever was
        // set on the mesh directly.
        mesh->setCullFaceEnabled(_cullFaceEnabled);
        mesh->setCullFace(_cullFace);
        mesh->draw(renderer, getGlobalZOrder(), transform, flags, _lightMask, tint, _forceDepthWrite);
    }
}

} // namespace cc
