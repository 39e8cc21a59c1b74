/*
 * Turns frame lists into named sprite frames and hands them out by name or alias. A list goes
 * through path lookup, parsing and texture loading, then addFramesFromDictionary builds the
 * frames; the file and text overloads all meet there. Three maps hold the state: frames by name,
 * aliases to frame names, and the full path of a loaded list to the names it added. A name already
 * present keeps its frame, so a reload has to erase the old names before it adds again. Removal
 * can leave aliases or recorded names without a frame, and lookups treat these as unknown.
 */
#include "2d/SpriteFrameCache.h"

#include <cstdlib>
#include <vector>

#include "2d/Director.h"
#include "2d/SpriteFrame.h"
#include "platform/FileUtils.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

SpriteFrameCache* s_instance = nullptr;

// The numbers of a text such as "{{1,2},{3,4}}" in order; missing ones are 0.
std::vector<float> numbersIn(const std::string& text, size_t count)
{
    std::vector<float> numbers;
    const char* p = text.c_str();
    // strtof leaves end at p when no number starts there, so braces and commas are stepped over
    // one character at a time. With count 4, "{{1,2},{3,4}}" gives 1, 2, 3 and 4; further numbers
    // are not read.
    while (*p && numbers.size() < count) {
        char* end = nullptr;
        const float value = std::strtof(p, &end);
        if (end != p) {
            numbers.push_back(value);
            p = end;
        } else {
            ++p;
        }
    }
    // Callers index the result without a check, so it must hold exactly count elements even for an
    // empty text: "{5" with count 2 gives 5 and 0.
    numbers.resize(count, 0.0f);
    return numbers;
}

// The order is position, then size: "{{2,4},{30,40}}" is a rectangle 30 wide and 40 high at (2,
// 4).
Rect rectFrom(const Value& value)
{
    const std::vector<float> n = numbersIn(value.asString(), 4);
    return Rect(n[0], n[1], n[2], n[3]);
}

Vec2 pointFrom(const Value& value)
{
    const std::vector<float> n = numbersIn(value.asString(), 2);
    return Vec2(n[0], n[1]);
}

Size sizeFrom(const Value& value)
{
    const std::vector<float> n = numbersIn(value.asString(), 2);
    return Size(n[0], n[1]);
}

// An absent key gives Value::Null instead of an error; code that must tell an absent entry from a
// zero one asks isNull. The reference can point into the map, so the map has to outlive its use.
const Value& entry(const ValueMap& map, const char* key)
{
    auto found = map.find(key);
    return found == map.end() ? Value::Null : found->second;
}

// May be null, so callers test it before they ask for a texture.
TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_instance) {
        s_instance = new SpriteFrameCache();
        s_instance->init();
    }
    return s_instance;
}

void SpriteFrameCache::destroyInstance()
{
    if (s_instance) {
        SpriteFrameCache* instance = s_instance;
        // The pointer is cleared before the release, so code that asks for the instance during
        // destruction does not get the dying one. A later getInstance builds a new, empty cache.
        s_instance = nullptr;
        instance->release();
    }
}

// Defined here because the header only forward-declares SpriteFrame, while destroying the frame
// map releases its frames.
SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init()
{
    removeAllSpriteFrames();
    return true;
}

std::string SpriteFrameCache::textureFileFor(const ValueMap& dictionary, const std::string& plistPath) const
{
    std::string name;
    const Value& metadata = entry(dictionary, "metadata");
    // Metadata may be absent or of another type, so the type is tested before it is read as a map.
    if (metadata.getType() == Value::Type::MAP)
        name = entry(metadata.asValueMap(), "textureFileName").asString();
    if (!name.empty())
        return FileUtils::getInstance()->fullPathFromRelativeFile(name, plistPath);
    // A dot counts as the start of an extension only after the last slash: "ui/menu.plist" becomes
    // "ui/menu.png", while "v1.2/menu" keeps its folder name and becomes "v1.2/menu.png".
    const size_t dot = plistPath.find_last_of('.');
    const size_t slash = plistPath.find_last_of('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plistPath.substr(0, dot) : plistPath) + ".png";
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath.empty()) {
        log("SpriteFrameCache: cannot load %s: no such file", plist.c_str());
        return;
    }
    // A list already marked as loaded is skipped before it is parsed again. The mark is keyed by
    // full path, so two spellings that resolve to the same file count as one list.
    if (isSpriteFramesWithFileLoaded(plist))
        return;
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (dictionary.empty()) {
        log("SpriteFrameCache: cannot load %s: not a property list", plist.c_str());
        return;
    }
    const std::string textureFile = textureFileFor(dictionary, fullPath);
    const ImageNamedBy namedBy(fullPath);
    Texture2D* texture = textureCache() ? textureCache()->addImage(textureFile) : nullptr;
    if (texture)
        addFramesFromDictionary(dictionary, texture, fullPath, plist);
    else
        log("SpriteFrameCache: cannot load %s: its texture %s does not load", plist.c_str(), textureFile.c_str());
}

// The texture is fetched first; when it does not load, the list is left unread and this overload
// logs nothing itself.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    Texture2D* texture = textureCache() ? textureCache()->addImage(textureFileName) : nullptr;
    if (texture)
        addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath.empty()) {
        log("SpriteFrameCache: cannot load %s: no such file", plist.c_str());
        return;
    }
    if (!texture || isSpriteFramesWithFileLoaded(plist))
        return;
    addFramesFromDictionary(FileUtils::getInstance()->getValueMapFromFile(fullPath), texture, fullPath, plist);
}

// Text has no path, so an empty key is passed on: no loaded mark is kept, and the same text is
// parsed again on another call. Names already in the cache are then skipped one by one.
void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture)
{
    if (!texture)
        return;
    const ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    addFramesFromDictionary(dictionary, texture, "", "the given text");
}

void SpriteFrameCache::addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture,
                                               const std::string& plist, const std::string& shown)
{
    const Value& framesValue = entry(dictionary, "frames");
    if (framesValue.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: cannot load %s: no frames dictionary", shown.c_str());
        return;
    }
    int format = 0;
    const Value& metadata = entry(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP)
        format = entry(metadata.asValueMap(), "format").asInt();
    // The format indexes kRectKeys below, which has entries for 0 to 3, so other values must be
    // refused before that.
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: cannot load %s: frame list format %d is not read", shown.c_str(), format);
        return;
    }
    // The keys a frame's rectangle comes from, by format.
    static const std::vector<const char*> kRectKeys[] = {
        {"x", "y", "width", "height"}, {"frame"}, {"frame"}, {"textureRect"}};

    // Taking the entry creates it, which is what marks the list as loaded, even if no frame is
    // added afterwards. It comes after the checks above, so a refused list stays unmarked. The
    // pointer remains valid because std::map does not move its elements.
    std::set<std::string>* names = plist.empty() ? nullptr : &_loadedFiles[plist];
    std::set<std::string> lacking;
    size_t skipped = 0;
    for (const auto& [name, value] : framesValue.asValueMap()) {
        // The first frame under a name wins. A skipped name is not recorded for this list either,
        // so reloading the list leaves another list's frame alone.
        if (value.getType() != Value::Type::MAP || _frames.count(name))
            continue;
        const ValueMap& f = value.asValueMap();
        // A frame without its rectangle would show nothing: it is left out.
        bool complete = true;
        // The loop goes on after the first missing key, so that the log can name them all.
        for (const char* key : kRectKeys[format]) {
            if (entry(f, key).isNull()) {
                lacking.insert(key);
                complete = false;
            }
        }
        if (!complete) {
            ++skipped;
            continue;
        }
        SpriteFrame* frame = nullptr;
        if (format == 0) {
            // Format 0 spells each number out under its own key, while the later formats pack them
            // into texts for rectFrom, pointFrom and sizeFrom.
            const Rect rect(entry(f, "x").asFloat(), entry(f, "y").asFloat(), entry(f, "width").asFloat(),
                            entry(f, "height").asFloat());
            const Vec2 offset(entry(f, "offsetX").asFloat(), entry(f, "offsetY").asFloat());
            // The original size is taken without its sign: a width of -64 is read as 64.
            Size original(std::abs(entry(f, "originalWidth").asFloat()),
                          std::abs(entry(f, "originalHeight").asFloat()));
            frame = SpriteFrame::createWithTexture(texture, rect, false, offset, original);
        } else if (format == 1 || format == 2) {
            // The rotation flag is read for format 2 alone; a format 1 frame is unrotated whatever
            // its entry says.
            const bool rotated = format == 2 && entry(f, "rotated").asBool();
            frame = SpriteFrame::createWithTexture(texture, rectFrom(entry(f, "frame")), rotated,
                                                   pointFrom(entry(f, "offset")), sizeFrom(entry(f, "sourceSize")));
        } else {
            const Size spriteSize = sizeFrom(entry(f, "spriteSize"));
            Rect rect = rectFrom(entry(f, "textureRect"));
            // The sprite size takes precedence over the size inside textureRect. With
            // "{{10,20},{0,0}}" and a spriteSize of "{30,40}" the frame covers 30 by 40 at (10,
            // 20). Without a spriteSize the rectangle keeps its own size.
            if (!entry(f, "spriteSize").isNull())
                rect.size = spriteSize;
            frame = SpriteFrame::createWithTexture(texture, rect, entry(f, "textureRotated").asBool(),
                                                   pointFrom(entry(f, "spriteOffset")),
                                                   sizeFrom(entry(f, "spriteSourceSize")));
        }
        // Written as a negated comparison so that a size that is not a number is refused along
        // with zero and negative ones.
        if (!frame || !(frame->getRect().size.width > 0) || !(frame->getRect().size.height > 0)) {
            ++skipped;
            continue;
        }
        const Value& aliases = entry(f, "aliases");
        // Aliases are stored after the rectangle check, so a frame that was left out adds none. A
        // later alias of the same text replaces the earlier one.
        if (format == 3 && aliases.getType() == Value::Type::VECTOR) {
            for (const Value& alias : aliases.asValueVector())
                _aliases[alias.asString()] = name;
        }
        if (const Value& anchor = entry(f, "anchor"); !anchor.isNull())
            frame->setAnchorPoint(pointFrom(anchor));
        _frames[name] = frame;
        if (names)
            names->insert(name);
    }
    // One line sums up the skipped frames. Two format 2 entries without a rectangle give "2 frames
    // without a rectangle not added (lacking frame)"; if no key was missing, the rectangles
    // themselves were empty and the text says so.
    if (skipped > 0) {
        std::string keys;
        for (const std::string& key : lacking)
            keys += (keys.empty() ? "" : ", ") + key;
        log("SpriteFrameCache: %s: %zu %s without a rectangle not added (%s%s)", shown.c_str(), skipped,
            skipped == 1 ? "frame" : "frames", keys.empty() ? (skipped == 1 ? "an empty rectangle" : "empty rectangles") : "lacking ",
            keys.c_str());
    }
}

// Unlike a list, this replaces a frame already stored under the name. A null frame is ignored.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (frame)
        _frames[frameName] = frame;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    return !fullPath.empty() && _loadedFiles.count(fullPath) > 0;
}

// A real frame name goes before an alias of the same text. An alias is followed one step, and
// gives null when its frame has since been removed.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    auto found = _frames.find(name);
    if (found == _frames.end()) {
        auto alias = _aliases.find(name);
        if (alias == _aliases.end())
            return nullptr;
        found = _frames.find(alias->second);
        if (found == _frames.end())
            return nullptr;
    }
    return found->second;
}

void SpriteFrameCache::removeSpriteFrames()
{
    _frames.clear();
    _aliases.clear();
    _loadedFiles.clear();
}

void SpriteFrameCache::removeAllSpriteFrames() { removeSpriteFrames(); }

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    for (auto it = _frames.begin(); it != _frames.end();) {
        // A count of 1 means that the cache's own reference is the last one. Erasing returns the
        // next position, so the loop does not step on a dead iterator.
        if (it->second->getReferenceCount() == 1)
            it = _frames.erase(it);
        else
            ++it;
    }
    // Names whose frames are gone are dropped from each list's record. The list's entry itself
    // stays, so it still counts as loaded.
    for (auto& [file, names] : _loadedFiles) {
        for (auto it = names.begin(); it != names.end();)
            it = _frames.count(*it) ? std::next(it) : names.erase(it);
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (name.empty())
        return;
    auto alias = _aliases.find(name);
    // The name is copied because erasing the alias below would destroy the text it refers to.
    const std::string key = alias == _aliases.end() ? name : alias->second;
    if (alias != _aliases.end())
        _aliases.erase(alias);
    _frames.erase(key);
}

// Erases by name, whichever list or call added the frame. The loaded marks are left to the caller,
// since text lists have none.
void SpriteFrameCache::removeFramesNamedIn(const ValueMap& dictionary)
{
    const Value& framesValue = entry(dictionary, "frames");
    if (framesValue.getType() != Value::Type::MAP)
        return;
    for (const auto& [name, value] : framesValue.asValueMap())
        _frames.erase(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath.empty())
        return;
    removeFramesNamedIn(FileUtils::getInstance()->getValueMapFromFile(fullPath));
    _loadedFiles.erase(fullPath);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent)
{
    removeFramesNamedIn(
        FileUtils::getInstance()->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size())));
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture)
{
    for (auto it = _frames.begin(); it != _frames.end();) {
        if (it->second->getTexture() == texture)
            it = _frames.erase(it);
        else
            ++it;
    }
}

bool SpriteFrameCache::reloadTexture(const std::string& plist)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    if (fullPath.empty() || !_loadedFiles.count(fullPath) || !textureCache())
        return false;
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    const std::string textureFile = textureFileFor(dictionary, fullPath);
    // The cached texture has to go first, or addImage could hand back the old one instead of
    // decoding the file.
    textureCache()->removeTextureForKey(textureFile);
    const ImageNamedBy namedBy(fullPath);
    Texture2D* texture = textureCache()->addImage(textureFile);
    // Frames are untouched up to here, so when the texture fails to load the cache keeps serving
    // the old ones.
    if (!texture)
        return false;
    // The old names must be gone before the list is added, because addFramesFromDictionary skips a
    // name that is still present.
    for (const std::string& name : _loadedFiles[fullPath])
        _frames.erase(name);
    _loadedFiles.erase(fullPath);
    addFramesFromDictionary(dictionary, texture, fullPath, plist);
    return true;
}

} // namespace cc
