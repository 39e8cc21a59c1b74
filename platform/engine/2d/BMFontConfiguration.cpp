// The bitmap-font reader: .fnt files in the three forms the font tool
// writes (text, XML and binary version 3), parsed into a
// BMFontConfiguration (2d/Label.h) and cached per file, and the page
// picture made into the texture the glyphs are drawn from.
#include "2d/Label.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "2d/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

using Pairs = std::unordered_map<std::string, std::string>;

// key=value pairs of one .fnt line; quoted values lose their quotes. Words
// without '=' are skipped. One pass, left to right.
Pairs fntPairs(std::string_view line)
{
    // The line `face="My Font" size=32` gives face as My Font and size as 32. A key that occurs
    // twice keeps its last value.
    Pairs out;
    const size_t size = line.size();
    size_t i = 0;
    while (i < size) {
        while (i < size && line[i] == ' ')
            ++i;
        size_t eq = i;
        while (eq < size && line[eq] != ' ' && line[eq] != '=')
            ++eq;
        // The rest of the line is a last word without '=', so there is nothing left to read.
        if (eq == size)
            break;
        if (line[eq] == ' ') {
            i = eq + 1;
            continue;
        }
        const std::string_view key = line.substr(i, eq - i);
        // Marks where the next search begins: at the space after a plain value, or just past a
        // closing quote.
        size_t end;
        std::string_view value;
        // Quotes are what allow spaces inside a value, so here the search is for the closing quote
        // and not for the next space.
        if (eq + 1 < size && line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            // An unclosed quote takes the rest of the line. The increment below then puts end one
            // past the size, which simply ends the loop.
            if (end == std::string_view::npos)
                end = size;
            value = line.substr(eq + 2, end - eq - 2);
            ++end;
        } else {
            end = line.find(' ', eq + 1);
            if (end == std::string_view::npos)
                end = size;
            value = line.substr(eq + 1, end - eq - 1);
        }
        out[std::string(key)] = std::string(value);
        i = end;
    }
    return out;
}

// The attributes of an XML element as the pairs of a text line.
Pairs xmlPairs(const tinyxml2::XMLElement* element)
{
    Pairs out;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        out[a->Name()] = a->Value();
    return out;
}

int intOf(const Pairs& pairs, const char* key, int fallback = 0)
{
    auto found = pairs.find(key);
    // The fallback is for a missing key only. Text that does not start with a number gives 0, as
    // atoi does.
    return found == pairs.end() ? fallback : std::atoi(found->second.c_str());
}

// The channel keys of a common line, in the order of
// BMFontConfiguration::channels.
constexpr const char* kChannelKeys[4] = {"alphaChnl", "redChnl", "greenChnl", "blueChnl"};

// Builds a configuration from the tags of the text or XML form: info,
// common, page, char and kerning, each with its pairs.
class Builder {
public:
    // Both arguments are kept as references, so the configuration and the folder string must
    // outlive the builder.
    Builder(BMFontConfiguration& config, const std::string& folder) : _config(config), _folder(folder) {}

    void tag(const std::string& name, const Pairs& pairs)
    {
        if (name == "info") {
            // Only the magnitude is kept, so size=-32 and size=32 both give 32.
            _config.fontSize = std::abs(intOf(pairs, "size"));
        } else if (name == "common") {
            _config.lineHeight = intOf(pairs, "lineHeight");
            _config.base = intOf(pairs, "base");
            // A channel key that is absent is stored as -1, which loadPage() reads as "not said"
            // and which differs from 0, the value for glyph content.
            for (int c = 0; c < 4; ++c)
                _config.channels[c] = intOf(pairs, kChannelKeys[c], -1);
            _common = true;
        } else if (name == "page") {
            auto file = pairs.find("file");
            // Only page 0 is used, and a page without an id counts as page 0. The picture's name
            // is taken relative to the font file's folder.
            if (file != pairs.end() && intOf(pairs, "id") == 0)
                _config.atlasName = _folder + file->second;
        } else if (name == "char") {
            BMFontConfiguration::Glyph glyph;
            glyph.rect = Rect(float(intOf(pairs, "x")), float(intOf(pairs, "y")), float(intOf(pairs, "width")),
                              float(intOf(pairs, "height")));
            glyph.xOffset = intOf(pairs, "xoffset");
            glyph.yOffset = intOf(pairs, "yoffset");
            glyph.xAdvance = intOf(pairs, "xadvance");
            // Keyed by character id, with 0 for a missing id. A repeated id replaces the earlier
            // glyph.
            _config.glyphs[static_cast<unsigned long>(intOf(pairs, "id"))] = glyph;
        } else if (name == "kerning") {
            _config.kerning[{static_cast<unsigned long>(intOf(pairs, "first")),
                             static_cast<unsigned long>(intOf(pairs, "second"))}] = intOf(pairs, "amount");
        }
    }
    // For the binary reader, which fills the common fields directly and so never passes through
    // tag().
    void common() { _common = true; }
    bool hasCommon() const { return _common; }

private:
    BMFontConfiguration& _config;
    const std::string& _folder;
    bool _common = false;
};

void readText(std::string_view text, Builder& builder)
{
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // Each pass removes at least one character, or all the remaining text when no newline is
        // left, so the loop ends.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Files with Windows line ends leave a carriage return that would otherwise become part of
        // the last value.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A line of a single word has no space: the whole line becomes the tag name, and its pairs
        // are empty. Names that tag() does not know have no effect.
        const size_t space = line.find(' ');
        builder.tag(std::string(line.substr(0, space)),
                    fntPairs(space == std::string_view::npos ? std::string_view() : line.substr(space + 1)));
    }
}

// <font> with <info>, <common>, <pages><page>, <chars><char> and
// <kernings><kerning>; false when the text is not such a document.
bool readXml(const std::string& text, Builder& builder)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* font = document.RootElement();
    if (!font || std::strcmp(font->Name(), "font") != 0)
        return false;
    for (const tinyxml2::XMLElement* e = font->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string name = e->Name();
        if (name == "info" || name == "common") {
            builder.tag(name, xmlPairs(e));
            continue;
        }
        // pages, chars and kernings hold the elements of the singular name.
        const std::string item = name == "pages" ? "page" : name == "chars" ? "char" : name == "kernings" ? "kerning" : "";
        // Other elements are skipped. This includes a page, char or kerning placed directly under
        // the root, since those count only inside their plural parent.
        if (item.empty())
            continue;
        for (const tinyxml2::XMLElement* i = e->FirstChildElement(item.c_str()); i; i = i->NextSiblingElement(item.c_str()))
            builder.tag(item, xmlPairs(i));
    }
    return true;
}

// Little-endian fields of a binary block, every read inside its bounds.
class BlockReader {
public:
    BlockReader(const unsigned char* data, size_t size) : _data(data), _size(size) {}
    // Reading past the end gives 0 instead of touching memory outside the block. The wider reads
    // are built from this one and inherit the rule.
    unsigned u8(size_t at) const { return at < _size ? _data[at] : 0; }
    // The low byte comes first: the bytes 0x34 0x12 read as 0x1234.
    unsigned u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    // Narrowing to 16 bits before widening restores the sign: 0xFFFE becomes -2, not 65534.
    int s16(size_t at) const { return int(int16_t(uint16_t(u16(at)))); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
    // The nul-terminated text at, cut at the block's end.
    std::string text(size_t at) const
    {
        if (at >= _size)
            return {};
        const void* nul = std::memchr(_data + at, 0, _size - at);
        // Without a nul the text runs to the block's end, so an unterminated name never reads into
        // the following block.
        const size_t end = nul ? size_t(static_cast<const unsigned char*>(nul) - _data) : _size;
        return std::string(reinterpret_cast<const char*>(_data + at), end - at);
    }
    size_t size() const { return _size; }

private:
    // Borrowed from the file's data, which has to outlive the reader.
    const unsigned char* _data;
    size_t _size;
};

// "BMF" and version 3, then blocks of a type byte and a 32-bit size: 1 info,
// 2 common, 3 page names, 4 chars (20 bytes each), 5 kerning pairs (10
// bytes each). Returns why the file is refused, or empty.
std::string readBinary(const unsigned char* data, size_t size, BMFontConfiguration& config, const std::string& folder,
                       Builder& builder)
{
    // The size is tested first so that the version byte is read only when it exists. The caller
    // has already compared the three letters before it.
    if (size < 4 || data[3] != 3)
        return "binary version " + std::to_string(size < 4 ? 0 : data[3]) + " is not read (only 3)";
    size_t at = 4;
    while (at < size) {
        // A header is five bytes, one for the type and four for the length. Fewer left over means
        // a cut file, not padding.
        if (size - at < 5)
            return "a block header is cut short";
        const unsigned type = data[at];
        const uint32_t length = BlockReader(data + at + 1, 4).u32(0);
        at += 5;
        // Compared with what is left and not as at + length, so that a huge length cannot overflow
        // the sum. at never exceeds size here.
        if (length > size - at)
            return "block " + std::to_string(type) + " runs past the end of the file";
        const BlockReader block(data + at, length);
        if (type == 1) {
            config.fontSize = std::abs(block.s16(0));
        } else if (type == 2) {
            // The four channel bytes lie at offsets 11 to 14, so 15 bytes are the least that holds
            // them. Reading a shorter block would give zeros, which mean glyph content.
            if (length < 15)
                return "the common block is cut short";
            config.lineHeight = int(block.u16(0));
            config.base = int(block.u16(2));
            for (int c = 0; c < 4; ++c)
                config.channels[c] = int(block.u8(11 + size_t(c)));
            builder.common();
        } else if (type == 3) {
            // Reading stops at the first nul, so only the first page's name is used, as the text
            // form uses only page 0.
            const std::string first = block.text(0);
            if (!first.empty())
                config.atlasName = folder + first;
        } else if (type == 4) {
            // Bytes that do not fill a whole record are ignored: a block of 45 bytes gives two
            // glyphs.
            for (size_t c = 0; c + 20 <= length; c += 20) {
                BMFontConfiguration::Glyph glyph;
                glyph.rect = Rect(float(block.u16(c + 4)), float(block.u16(c + 6)), float(block.u16(c + 8)),
                                  float(block.u16(c + 10)));
                glyph.xOffset = block.s16(c + 12);
                // Offsets and advance are signed, unlike the rectangle, because a glyph may be
                // shifted left or up.
                glyph.yOffset = block.s16(c + 14);
                glyph.xAdvance = block.s16(c + 16);
                // The last two bytes of the 20-byte record are not read.
                config.glyphs[block.u32(c)] = glyph;
            }
        } else if (type == 5) {
            for (size_t k = 0; k + 10 <= length; k += 10)
                config.kerning[{block.u32(k), block.u32(k + 4)}] = block.s16(k + 8);
        }
        // Advancing by the stated length also steps over block types not handled above.
        at += length;
    }
    return {};
}

std::unordered_map<std::string, std::shared_ptr<const BMFontConfiguration>>& bmFontCache()
{
    // Created on first use. The entries are shared and const, so several labels can use one
    // configuration and none can alter it for the others.
    static std::unordered_map<std::string, std::shared_ptr<const BMFontConfiguration>> cache;
    return cache;
}

// What a channel holds, as the common line says.
enum ChannelContent { kGlyph = 0, kOutline = 1, kGlyphAndOutline = 2, kZero = 3, kOne = 4 };

// False for channels that are constantly zero or one, and for -1, a channel the file did not
// mention.
bool holdsDrawing(int content) { return content == kGlyph || content == kOutline || content == kGlyphAndOutline; }

bool formatHasAlpha(Texture2D::PixelFormat format)
{
    switch (format) {
    case Texture2D::PixelFormat::RGB888:
    case Texture2D::PixelFormat::RGB565:
    case Texture2D::PixelFormat::I8:
        return false;
    default:
        return true;
    }
}

} // namespace

std::shared_ptr<const BMFontConfiguration> BMFontConfiguration::load(const std::string& fntFile)
{
    FileUtils* files = FileUtils::getInstance();
    // The full path becomes the cache key, so different names that resolve to the same file share
    // one configuration.
    const std::string path = fntFile.empty() ? std::string() : files->fullPathForFilename(fntFile);
    if (path.empty()) {
        log("Label: cannot load bitmap font %s: no such file", fntFile.c_str());
        return nullptr;
    }
    auto& cache = bmFontCache();
    auto found = cache.find(path);
    if (found != cache.end())
        return found->second;
    const Data data = files->getDataFromFile(path);
    const auto* bytes = data.getBytes();
    // Unreadable data counts as size 0. It then falls through to the text reader, yields no tags
    // and is refused by the check for a common line.
    const size_t size = data.isNull() ? 0 : size_t(data.getSize());
    auto config = std::make_shared<BMFontConfiguration>();
    config->filePath = path;
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    Builder builder(*config, folder);
    size_t first = 0;
    // Leading white space is skipped only to recognise XML by its '<'. The binary mark must stand
    // at the very first byte.
    while (first < size && (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\r' || bytes[first] == '\n'))
        ++first;
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) {
        const std::string refused = readBinary(bytes, size, *config, folder, builder);
        if (!refused.empty()) {
            log("Label: cannot load bitmap font %s: %s", fntFile.c_str(), refused.c_str());
            return nullptr;
        }
    } else if (first < size && bytes[first] == '<') {
        if (!readXml(std::string(reinterpret_cast<const char*>(bytes), size), builder)) {
            log("Label: cannot load bitmap font %s: not a font document", fntFile.c_str());
            return nullptr;
        }
    } else {
        readText(std::string_view(reinterpret_cast<const char*>(bytes), size), builder);
    }
    // One check for all three forms: a file of unrelated text parses without complaint and is
    // caught here.
    if (!builder.hasCommon() || config->lineHeight <= 0) {
        log("Label: cannot load bitmap font %s: no common line with a line height", fntFile.c_str());
        return nullptr;
    }
    // Only complete configurations are cached, so a font that failed is read and logged again on
    // the next request.
    cache.emplace(path, config);
    return config;
}

// Drops the cache's own references. Configurations that labels still hold live on, and the next
// load() reads the file anew.
void BMFontConfiguration::purgeCache() { bmFontCache().clear(); }

Texture2D* BMFontConfiguration::pageTexture() const
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Once the page has failed to load it is not tried again by this configuration. A missing
    // texture cache is not remembered as a failure.
    if (!cache || atlasName.empty() || _pageMissing)
        return nullptr;
    Texture2D* page = loadPage(*cache);
    // Logged once when it fails; the font's labels then draw no glyphs.
    _pageMissing = page == nullptr;
    return page;
}

Texture2D* BMFontConfiguration::loadPage(TextureCache& cache) const
{
    const ImageNamedBy namedBy(filePath);
    const bool said = channels[0] >= 0 || channels[1] >= 0 || channels[2] >= 0 || channels[3] >= 0;
    // With no channel information there is nothing to choose between, so the picture is used as it
    // is.
    if (!said)
        return cache.addImage(atlasName);
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(atlasName);
    // The converted texture gets a key of its own, so that it never takes the place of the plain
    // picture cached under the path.
    const std::string coverageKey = fullPath + "#glyph coverage";
    if (Texture2D* made = cache.getTextureForKey(coverageKey))
        return made;
    // An alpha channel that the file does not describe is assumed to carry the glyphs.
    const bool alphaDraws = channels[0] < 0 || holdsDrawing(channels[0]);
    // A page already cached saves decoding the picture, but only if its pixel format kept the
    // alpha that the glyphs need.
    if (alphaDraws && !fullPath.empty())
        if (Texture2D* page = cache.getTextureForKey(fullPath); page && formatHasAlpha(page->getPixelFormat()))
            return page;
    Image page;
    if (!page.initWithImageFile(atlasName))
        return nullptr;
    if (alphaDraws && page.hasAlpha())
        return cache.addImage(&page, fullPath);
    // The colour channel that holds the glyphs, else their outline.
    int from = -1;
    // Glyphs alone are preferred, then glyphs with outline, then outline, and within each the
    // order is red, green, blue. For channels 4, 0, 0, 0 red is chosen. Entry 0 is alpha, so entry
    // c lies at byte c - 1 of a pixel.
    for (int wanted : {kGlyph, kGlyphAndOutline, kOutline})
        for (int c = 1; c < 4 && from < 0; ++c)
            if (channels[c] == wanted)
                from = c - 1;
    // Neither alpha nor a colour channel offers a drawing, so the picture is used unchanged.
    if (from < 0)
        return cache.addImage(&page, fullPath);
    // White glyphs whose alpha is the channel's value, premultiplied.
    const size_t stride = page.hasAlpha() ? 4 : 3;
    // Widened before multiplying, so that a large picture does not overflow int.
    const size_t pixels = size_t(page.getWidth()) * size_t(page.getHeight());
    const unsigned char* source = page.getData();
    std::vector<unsigned char> coverage(pixels * 4);
    // Writing one value to all four bytes makes premultiplied white: 128 gives 128, 128, 128, 128,
    // which is white at half opacity. With three bytes per pixel and green chosen, pixel 2 is read
    // from byte 2 * 3 + 1 = 7.
    for (size_t i = 0; i < pixels; ++i)
        std::memset(&coverage[i * 4], source[i * stride + size_t(from)], 4);
    Image glyphs;
    if (!glyphs.initWithRawData(coverage.data(), ssize_t(coverage.size()), page.getWidth(), page.getHeight(), 8, true))
        return nullptr;
    // Stored under the coverage key, so that the lookup near the top finds it next time and the
    // conversion is not repeated.
    return cache.addImage(&glyphs, coverageKey);
}

} // namespace cc
