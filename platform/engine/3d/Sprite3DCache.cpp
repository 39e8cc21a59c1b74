/*
 * Keeps parsed OBJ and glTF models in two maps keyed by full path, so a file that has been read
 * once is not parsed again until its entry is removed. Models are shared pointers: removing one
 * here leaves it alive for those still holding it.
 */
#include "3d/Sprite3DCache.h"

#include "platform/FileUtils.h"

namespace cc {

namespace {

Sprite3DCache*& shared()
{
    static Sprite3DCache* instance = nullptr;
    return instance;
}

} // namespace

Sprite3DCache* Sprite3DCache::getInstance()
{
    if (!shared())
        shared() = new Sprite3DCache();
    return shared();
}

void Sprite3DCache::destroyInstance()
{
    // The check avoids creating the cache just to empty it.
    if (shared())
        shared()->removeAllSprite3DData();
}

std::shared_ptr<const ObjModel> Sprite3DCache::getModel(const std::string& fullPath, std::string* error)
{
    auto found = _models.find(fullPath);
    if (found != _models.end())
        return found->second;
    auto model = std::make_shared<ObjModel>();
    if (!readObjModel(fullPath, model.get(), error))
        return nullptr;
    // Stored only after a successful read, so a failed file is tried again on the next request.
    _models[fullPath] = model;
    return model;
}

std::shared_ptr<const GltfModel> Sprite3DCache::getGltfModel(const std::string& fullPath)
{
    auto found = _gltfModels.find(fullPath);
    if (found != _gltfModels.end())
        return found->second;
    auto model = std::make_shared<GltfModel>();
    if (!readGltfModel(fullPath, model.get()))
        return nullptr;
    _gltfModels[fullPath] = model;
    return model;
}

// The key is a model path as given to Sprite3D::create or resolved.
void Sprite3DCache::removeSprite3DData(const std::string& key)
{
    // The key is resolved only when neither map holds it as given.
    if (_models.erase(key) + _gltfModels.erase(key) == 0) {
        const std::string full = FileUtils::getInstance()->fullPathForFilename(key);
        _models.erase(full);
        _gltfModels.erase(full);
    }
}

void Sprite3DCache::removeAllSprite3DData()
{
    _models.clear();
    _gltfModels.clear();
}

} // namespace cc
