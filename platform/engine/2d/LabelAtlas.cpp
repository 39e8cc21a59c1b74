/*
 * Turns a string into a row of equal cells cut from one character-map texture. The create and init
 * overloads that take a file name or a plist resolve it to a texture, cell size and start
 * character, then end in the texture overload, which sets up the atlas and hands the text to
 * setString. That grows the atlas, stores the text, has updateAtlasValues rewrite the quads and
 * sets the content size. Text is handled by bytes, so a multi-byte UTF-8 character takes several
 * cells.
 */
#include "2d/LabelAtlas.h"

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"

namespace cc {

LabelAtlas* LabelAtlas::create()
{
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                               int startCharMap)
{
    auto* label = new LabelAtlas();
    return autoreleasedIf(label, label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap));
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& fntFile)
{
    auto* label = new LabelAtlas();
    return autoreleasedIf(label, label->initWithString(text, fntFile));
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    // Without a texture cache or a file name the texture stays null, and the overload called below
    // returns false.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache && !charMapFile.empty() ? cache->addImage(charMapFile) : nullptr;
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& fntFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = fntFile.empty() ? std::string() : files->fullPathForFilename(fntFile);
    if (path.empty())
        return false;
    const ValueMap dict = files->getValueMapFromFile(path);
    auto value = [&dict](const char* key) {
        auto found = dict.find(key);
        return found == dict.end() ? Value() : found->second;
    };
    const std::string textureFile = value("textureFilename").asString();
    if (textureFile.empty())
        return false;
    // The folder keeps its trailing slash, so "fonts/digits.plist" gives "fonts/" and the texture
    // is sought beside the plist.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Cell sizes are divided by the content scale and truncated: an itemWidth of 33 at scale 2
    // becomes 16.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return initWithString(text, folder + textureFile,
                          static_cast<int>(static_cast<float>(value("itemWidth").asInt()) / scale),
                          static_cast<int>(static_cast<float>(value("itemHeight").asInt()) / scale),
                          value("firstChar").asInt());
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!texture || !initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size())))
        return false;
    // Must be set before setString, whose quads are computed relative to it.
    _mapStartChar = startCharMap;
    _string.clear();
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text)
{
    // Bytes beyond kMaxItems are dropped, and getString then returns the shortened text.
    const ssize_t length = static_cast<ssize_t>(std::min<size_t>(text.size(), kMaxItems));
    // Room is made before updateAtlasValues writes one quad per byte; shorter text leaves the
    // capacity as it is.
    if (_textureAtlas && length > _textureAtlas->getCapacity())
        _textureAtlas->resizeCapacity(length);
    _string = text.substr(0, static_cast<size_t>(length));
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

// One cell per byte of the text, left to right from the origin; a byte
// before the map's first character, or past its last cell, leaves its
// place empty.
void LabelAtlas::updateAtlasValues()
{
    if (!_textureAtlas)
        return;
    const ssize_t length = static_cast<ssize_t>(_string.size());
    for (ssize_t i = 0; i < length; ++i) {
        // The unsigned cast keeps bytes above 127 from turning negative. With start character 48,
        // byte 65 gives cell 17, and a space (32) gives -16.
        const long index = static_cast<long>(static_cast<unsigned char>(_string[static_cast<size_t>(i)])) - _mapStartChar;
        V3F_C4B_T2F_Quad quad{};
        // Writing a zeroed quad also erases what earlier text left at this index.
        if (!tileQuad(index, Vec2(static_cast<float>(i * _itemWidth), 0), &quad))
            quad = V3F_C4B_T2F_Quad{};
        _textureAtlas->updateQuad(quad, i);
    }
    _quadsToDraw = length;
}

} // namespace cc
