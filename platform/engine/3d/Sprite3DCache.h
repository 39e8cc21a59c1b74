// The cache of parsed models: 3D sprites made from the same file share one
// parse. Not reference counted: the shared cache object lives as long as
// the process (destroyInstance drops its models, so a pointer a script
// holds stays valid); a cache made with new is separate from it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "3d/GltfFile.h"
#include "3d/ObjFile.h"

namespace cc {

class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();
    static void destroyInstance();

    // The model of a resolved path, parsed on first use; null when it does
    // not read (nothing is cached then).
    // error, when given, tells why.
    std::shared_ptr<const ObjModel> getModel(const std::string& fullPath, std::string* error = nullptr);
    // The glTF model of a resolved path, the same way.
    std::shared_ptr<const GltfModel> getGltfModel(const std::string& fullPath);
    bool hasModel(const std::string& fullPath) const
    {
        return _models.count(fullPath) != 0 || _gltfModels.count(fullPath) != 0;
    }
    void removeSprite3DData(const std::string& key);
    void removeAllSprite3DData();

private:
    std::map<std::string, std::shared_ptr<const ObjModel>> _models;
    std::map<std::string, std::shared_ptr<const GltfModel>> _gltfModels;
};

} // namespace cc
