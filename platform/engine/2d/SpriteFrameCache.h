// The shared cache of sprite frames, filled from frame lists (property lists
// in the common frame format, versions 0 to 3, with frame aliases) and
// looked up by frame name. Real: parsing, textures through the director's
// texture cache, removal by name, file, file content or texture. Simplified:
// polygon frame data (vertices, triangles) in a list is ignored.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Value.h"

namespace cc {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    bool init();

    // The texture is the list's "metadata"/"textureFileName" beside the list
    // file, else the list's name with ".png" in place of its extension.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // The text of a frame list in place of its file.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Null for an unknown name; an alias names the frame it stands for.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrames();
    // Frames that only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Every frame, alias and loaded-file mark.
    void removeAllSpriteFrames();
    // Re-reads a loaded list with a freshly decoded texture; false when the
    // list was not loaded or its texture cannot be found.
    bool reloadTexture(const std::string& plist);

    size_t getSpriteFrameCount() const { return _frames.size(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

    // plist is the loaded list's key (empty for text), shown the name to log.
    void addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture, const std::string& plist,
                                 const std::string& shown);
    void removeFramesNamedIn(const ValueMap& dictionary);
    std::string textureFileFor(const ValueMap& dictionary, const std::string& plistPath) const;

    std::unordered_map<std::string, RefPtr<SpriteFrame>> _frames;
    std::unordered_map<std::string, std::string> _aliases;
    // Loaded list (full path) -> the names it added.
    std::map<std::string, std::set<std::string>> _loadedFiles;
};

} // namespace cc
