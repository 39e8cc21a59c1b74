// The store of armature, animation and texture data by name, filled from
// armature files (JSON, docs/armatures.md) and by scripts. Real: loading,
// also on a later frame with the target kept alive until its report; the
// data each file brought is removed with the file; image-and-list pairs
// load their frames through the sprite frame cache. Simplified: an
// asynchronous load reads its files on the main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/Map.h"
#include "base/Ref.h"
#include "studio/ArmatureData.h"

namespace ccs {

class ArmatureDataManager : public cc::Ref {
public:
    using ProgressSelector = void (cc::Ref::*)(float);

    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    virtual bool init();

    // configFilePath names the file the data came with, so that removing
    // the file removes it too; the empty path ties it to no file.
    void addArmatureData(const std::string& id, ArmatureData* data, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id) const { return _armatureDatas.at(id); }
    void removeArmatureData(const std::string& id) { _armatureDatas.erase(id); }
    void addAnimationData(const std::string& id, AnimationData* data, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id) const { return _animationDatas.at(id); }
    void removeAnimationData(const std::string& id) { _animationDatas.erase(id); }
    void addTextureData(const std::string& id, TextureData* data, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id) const { return _textureDatas.at(id); }
    void removeTextureData(const std::string& id) { _textureDatas.erase(id); }

    // Reads an armature file; a file that does not parse or breaks the
    // format adds nothing. Loading the same file again is a no-op.
    void addArmatureFileInfo(const std::string& configFilePath);
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Loads on a later frame, then calls selector on target with the
    // progress 1; the target is retained until then.
    void addArmatureFileInfoAsync(const std::string& configFilePath, cc::Ref* target, ProgressSelector selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, cc::Ref* target, ProgressSelector selector);
    void removeArmatureFileInfo(const std::string& configFilePath);
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    const cc::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const cc::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const cc::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    // Whether the file was loaded and not removed since.
    bool isFileLoaded(const std::string& configFilePath) const { return _files.count(configFilePath) != 0; }

private:
    struct FileData {
        std::vector<std::string> armatures, animations, textures, plists;
    };
    bool loadFile(const std::string& configFilePath);

    cc::Map<std::string, ArmatureData*> _armatureDatas;
    cc::Map<std::string, AnimationData*> _animationDatas;
    cc::Map<std::string, TextureData*> _textureDatas;
    std::map<std::string, FileData> _files;
    bool _autoLoadSpriteFile = true;
};

} // namespace ccs
