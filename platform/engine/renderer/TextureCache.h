// The director's texture cache: one texture per key, retained while cached.
// A file's key is its full path as FileUtils resolves it; a texture cached
// from a file is given again while the file read at that path is the one it
// was made from (one stat per addImage of a cached file), else made again
// from the file there now (an update replaced it). The memory figure,
// the limit, checkReleaseTex and initTexFormat follow docs/texture-cache.md.
// Simplified: an asynchronous load completes on the main thread at the next
// frame (the unbind and wait calls have nothing to do); no reload after a
// lost context.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "base/Ref.h"
#include "platform/FolderMoves.h"

namespace cc {

class Image;
class Texture2D;

// What the cache records of each texture.
struct TexInfo {
    int32_t mem = 0;     // bytes: pixels wide x high x bits per pixel / 8, capped
    uint64_t order = 0;  // when it was cached, for checkReleaseTex
    bool fromFile = false;
    FileIdentity file;   // the file it was made from, when fromFile
};

class TextureCache : public Ref {
public:
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

    TextureCache();
    ~TextureCache() override;

    // The cached texture of the file, else a new one decoded from it; null
    // when the file cannot be found or read.
    Texture2D* addImage(const std::string& filepath);
    // The texture cached under key, else a new one made from the image.
    Texture2D* addImage(Image* image, const std::string& key);
    // Loads at the next frame and calls back once with the texture (null
    // when the file cannot be loaded); an empty callback is not called.
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    // Looked up as given, then as the resolved full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The key a texture is cached under; empty when it is not cached.
    std::string getTextureFilePath(Texture2D* texture) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Drops the textures that only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return _textures.size(); }

    // Decodes the file again into its cached texture (cached anew when it was
    // not); false when it cannot be read.
    bool reloadTexture(const std::string& fileName);
    // Decodes the file dstName into the texture cached under srcName.
    void renameTextureWithKey(const std::string& srcName, const std::string& dstName);
    void unbindImageAsync(const std::string& filename) { (void)filename; }
    void unbindAllImageAsync() {}
    void waitForQuit() {}
    std::string getDescription() const;
    std::string getCachedTextureInfo() const;

    // Key -> the cache's record of the texture (valid until it leaves the cache).
    std::unordered_map<std::string, TexInfo*> getCachedTextureMap();
    int64_t getTotalMem() const;
    // Megabytes, kept in bytes; 0 or less: no limit.
    void setMaxMem(int megabytes) { _maxMem = static_cast<int64_t>(megabytes) * 1048576; }
    int64_t getMaxMem() const { return _maxMem; }
    // Over the limit: drops textures only the cache holds, oldest first,
    // until the total fits or none is left to drop.
    void checkReleaseTex();
    // Textures are made in RGBA8888 again (the default alpha pixel format).
    void initTexFormat();

private:
    std::map<std::string, Texture2D*>::const_iterator find(const std::string& key) const;
    void record(const std::string& key, Texture2D* texture);
    void erase(std::map<std::string, Texture2D*>::const_iterator it);

    std::map<std::string, Texture2D*> _textures;
    std::unordered_map<std::string, TexInfo> _infos;
    uint64_t _nextOrder = 0;
    int64_t _maxMem = 0;
};

} // namespace cc
