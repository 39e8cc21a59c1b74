// The director's texture cache: one texture per key, retained while cached.
// A file's key is its full path as FileUtils resolves it. Simplified: no
// reload after a lost context; an asynchronous load completes on the main
// thread at the next frame.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/Ref.h"

namespace cc {

class Image;
class Texture2D;

class TextureCache : public Ref {
public:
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

private:
    std::map<std::string, Texture2D*>::const_iterator find(const std::string& key) const;

    std::map<std::string, Texture2D*> _textures;
};

} // namespace cc
