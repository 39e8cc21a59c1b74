#include "renderer/TextureCache.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace cc {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() { removeAllTextures(); }

std::map<std::string, Texture2D*>::const_iterator TextureCache::find(const std::string& key) const
{
    auto found = _textures.find(key);
    if (found == _textures.end())
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return found;
}

Texture2D* TextureCache::addImage(const std::string& filepath)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filepath);
    if (fullPath.empty())
        return nullptr;
    if (auto found = _textures.find(fullPath); found != _textures.end())
        return found->second;
    Image image;
    if (!image.initWithImageFile(fullPath))
        return nullptr;
    return addImage(&image, fullPath);
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    // The cache stays alive until the load has run.
    retain();
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this, path, callback] {
        Texture2D* texture = addImage(path);
        if (callback)
            callback(texture);
        release();
    });
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    if (auto found = _textures.find(key); found != _textures.end())
        return found->second;
    if (!image)
        return nullptr;
    auto* texture = new Texture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures[key] = texture; // the creation reference is the cache's
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto found = find(key);
    return found == _textures.end() ? nullptr : found->second;
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const
{
    for (const auto& [key, cached] : _textures)
        if (cached == texture)
            return key;
    return "";
}

void TextureCache::removeTexture(Texture2D* texture)
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto found = find(key);
    if (found == _textures.end())
        return;
    found->second->release();
    _textures.erase(found);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures()
{
    for (auto& [key, texture] : _textures)
        texture->release();
    _textures.clear();
}

} // namespace cc
