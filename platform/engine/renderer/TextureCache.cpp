/*
 * Keeps textures by key so that an image file is not decoded again while its texture is cached.
 * _textures owns one reference to each texture; _infos holds, under the same key, its memory size,
 * its place in the order of adding and, for files, the identity of the file. Loading by path uses
 * the full path as key and goes through the addImage that takes an image, which lists and records
 * the texture. Removal must drop the entry from both maps and release the cache's reference.
 */
#include "renderer/TextureCache.h"

#include "base/MainLoop.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace cc {

namespace {

std::string s_etc1AlphaFileSuffix = "@alpha";

int32_t memoryOf(const Texture2D* texture)
{
    // Computed in 64 bits and capped at INT32_MAX. A 1024 x 1024 RGBA8888 texture counts as
    // 4194304 bytes; further mipmap levels are not counted.
    const int64_t bytes = static_cast<int64_t>(texture->getPixelsWide()) * texture->getPixelsHigh() *
                          texture->getBitsPerPixelForFormat() / 8;
    return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

} // namespace

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix) { s_etc1AlphaFileSuffix = suffix; }

std::string TextureCache::getETC1AlphaFileSuffix() { return s_etc1AlphaFileSuffix; }

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() { removeAllTextures(); }

std::map<std::string, Texture2D*>::const_iterator TextureCache::find(const std::string& key) const
{
    // The key is tried as given first, because textures added from an image may have a key that is
    // no file path.
    auto found = _textures.find(key);
    if (found == _textures.end())
        found = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return found;
}

Texture2D* TextureCache::addImage(const std::string& filepath)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filepath);
    FileIdentity file;
    const bool identified = !fullPath.empty() && plannedFileIdentity(fullPath, file);
    if (auto found = _textures.find(fullPath); !fullPath.empty() && found != _textures.end()) {
        const auto info = _infos.find(fullPath);
        // The cached texture is kept if the file's identity cannot be had, if the texture was
        // added from an image rather than a file, or if the file is still the same one.
        if (!identified || info == _infos.end() || !info->second.fromFile || info->second.file == file)
            return found->second;
        // Another file is at the path now: the cache lets the old texture go
        // (what shows it keeps it).
        erase(found);
    }
    // The image logs a refusal under the name as given.
    Image image;
    if (!image.initWithImageFile(filepath))
        return nullptr;
    Texture2D* texture = addImage(&image, fullPath);
    // The entry was just written by record, so only the file's part is filled in here.
    if (texture && identified) {
        _infos[fullPath].fromFile = true;
        _infos[fullPath].file = file;
    }
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    // The cache stays alive until the load has run.
    retain();
    // Path and callback are captured by value, since the caller's arguments may be gone when the
    // load runs in a later frame.
    auto load = [this, path, callback] {
        Texture2D* texture = addImage(path);
        if (callback)
            callback(texture);
        // This balances the retain above and must come last, as it can destroy the cache.
        release();
    };
    // Without a main loop there is no later frame: the load runs now.
    if (MainLoop* loop = MainLoop::get())
        loop->getScheduler()->performFunctionInMainThread(std::move(load));
    else
        load();
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    // An existing key wins: the image is then ignored and may even be null.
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
    texture->setPath(key);
    record(key, texture);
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
            _infos.erase(it->first);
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
    erase(found);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 means that the cache's own reference is the last one, so nobody else holds
        // the texture.
        if (it->second->getReferenceCount() == 1) {
            _infos.erase(it->first);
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
    _infos.clear();
}

void TextureCache::record(const std::string& key, Texture2D* texture)
{
    // Replaces the whole entry, including any file identity. The rising number lets
    // checkReleaseTex find the oldest textures.
    _infos[key] = TexInfo{memoryOf(texture), _nextOrder++};
}

void TextureCache::erase(std::map<std::string, Texture2D*>::const_iterator it)
{
    // The texture and the info are dealt with while the iterator is still valid; erasing from
    // _textures ends that. The release comes last, when neither map mentions the texture any more.
    Texture2D* texture = it->second;
    _infos.erase(it->first);
    _textures.erase(it);
    texture->release();
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullPath.empty())
        return false;
    auto found = _textures.find(fullPath);
    if (found == _textures.end())
        return addImage(fullPath) != nullptr;
    Image image;
    // The same Texture2D object is filled again, so whoever holds it shows the new picture without
    // another lookup.
    if (!image.initWithImageFile(fullPath) || !found->second->initWithImage(&image))
        return false;
    _infos[fullPath].mem = memoryOf(found->second);
    return true;
}

void TextureCache::renameTextureWithKey(const std::string& srcName, const std::string& dstName)
{
    auto found = find(srcName);
    if (found == _textures.end())
        return;
    Image image;
    // The pixels come from dstName but the entry keeps its key, so the texture is still found
    // under srcName.
    if (image.initWithImageFile(dstName) && found->second->initWithImage(&image))
        _infos[found->first].mem = memoryOf(found->second);
}

std::string TextureCache::getDescription() const
{
    return "<TextureCache | Number of textures = " + std::to_string(_textures.size()) + ">";
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    int64_t total = 0;
    for (const auto& [key, texture] : _textures) {
        const int32_t mem = memoryOf(texture);
        total += mem;
        info += "\"" + key + "\" rc=" + std::to_string(texture->getReferenceCount()) +
                " id=" + std::to_string(texture->getName()) + " " + std::to_string(texture->getPixelsWide()) + " x " +
                std::to_string(texture->getPixelsHigh()) + " @ " +
                std::to_string(texture->getBitsPerPixelForFormat()) + " bpp => " + std::to_string(mem / 1024) +
                " KB\n";
    }
    info += "TextureCache dumpDebugInfo: " + std::to_string(_textures.size()) + " textures, for " +
            std::to_string(total / 1024) + " KB (" + std::to_string(total / 1048576) + " MB)\n";
    return info;
}

std::unordered_map<std::string, TexInfo*> TextureCache::getCachedTextureMap()
{
    std::unordered_map<std::string, TexInfo*> map;
    // The pointers lead into _infos itself, so they may be used only while those entries remain.
    for (auto& [key, info] : _infos)
        map[key] = &info;
    return map;
}

int64_t TextureCache::getTotalMem() const
{
    int64_t total = 0;
    for (const auto& [key, info] : _infos)
        total += info.mem;
    return total;
}

void TextureCache::checkReleaseTex()
{
    // A limit of zero or less means that nothing is released.
    if (_maxMem <= 0)
        return;
    int64_t total = getTotalMem();
    std::vector<std::pair<uint64_t, std::string>> candidates;
    for (const auto& [key, texture] : _textures)
        if (texture->getReferenceCount() == 1)
            candidates.emplace_back(_infos[key].order, key);
    // Pairs sort by order first, so the oldest go first. With a limit of 10 MB, 6 MB in use and
    // two unused textures of 4 MB, the older one goes and the loop stops at 10. Textures in use
    // stay even if the total remains above the limit.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [order, key] : candidates) {
        if (total <= _maxMem)
            break;
        auto found = _textures.find(key);
        // The size must be read before erase, which removes the info along with the texture.
        total -= _infos[key].mem;
        erase(found);
    }
}

void TextureCache::initTexFormat() { Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888); }

} // namespace cc
