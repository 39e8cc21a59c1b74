// The atlas text reader (the older form with indented region lines and the
// newer one with "bounds" and "offsets"), and the pages' textures.
#include <cstdlib>
#include <sstream>

#include "2d/Director.h"
#include "SkeletonData.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/ImageFormats.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace spine {

namespace {

// Turns atlas text into pages and named regions, then gives each page a texture and each region
// its texture coordinates. Loading from a file checks that it exists, hands the text to the
// parser, fetches the page images and works the coordinates out again, since a page without a
// stated size takes it from its image. The parser needs no texture, so text alone gives a usable
// region table. Bad text gives up the whole atlas with a message, while an image that does not
// load only leaves its page without a texture.
constexpr unsigned int kNearest = 0x2600, kLinear = 0x2601;
constexpr unsigned int kRepeat = 0x2901, kClampToEdge = 0x812F;

std::string trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// `count` comma-separated integers; false unless each reads whole.
bool readInts(const std::string& value, int count, int* out)
{
    // With count 2, "10, 20" gives 10 and 20; "10" and "10,20,30" are refused, because a comma
    // must follow each item except the last. On failure, out may already hold the earlier items.
    std::size_t from = 0;
    for (int i = 0; i < count; ++i) {
        const auto comma = value.find(',', from);
        if ((comma == std::string::npos) != (i == count - 1))
            return false;
        const std::string item = trim(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        char* end = nullptr;
        const long number = std::strtol(item.c_str(), &end, 10);
        // An empty item needs its own test, as strtol also stops at the terminator there. The
        // range refuses what strtol clamps on overflow and keeps later sums such as x + width well
        // inside an int.
        if (item.empty() || *end != '\0' || number < -1000000 || number > 1000000)
            return false;
        out[i] = static_cast<int>(number);
        from = comma + 1;
    }
    return true;
}

// Mipmapped filters read as their base filter: pages get no mipmaps.
bool readFilter(const std::string& name, unsigned int& out)
{
    if (name == "Nearest" || name == "MipMapNearestNearest" || name == "MipMapNearestLinear")
        out = kNearest;
    else if (name == "Linear" || name == "MipMap" || name == "MipMapLinearNearest" || name == "MipMapLinearLinear")
        out = kLinear;
    else
        return false;
    return true;
}

// The slash is kept so that a page name can be appended directly: "ui/hero.atlas" gives "ui/", and
// a bare "hero.atlas" gives an empty folder.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Returns false in every case so that a reader can store its message and leave in one statement;
// error may be null when the caller wants no message.
bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

bool readPageValue(AtlasPage& page, const std::string& key, const std::string& value, std::string* error)
{
    if (key == "size") {
        int size[2];
        // Zero is accepted: createFromFile then takes the size from the loaded texture.
        if (!readInts(value, 2, size) || size[0] < 0 || size[1] < 0)
            return fail(error, "the page size does not read: " + value);
        page.width = size[0];
        page.height = size[1];
    } else if (key == "filter") {
        const auto comma = value.find(',');
        if (comma == std::string::npos || !readFilter(trim(value.substr(0, comma)), page.minFilter) ||
            !readFilter(trim(value.substr(comma + 1)), page.magFilter))
            return fail(error, "the page filter does not read: " + value);
    } else if (key == "repeat") {
        if (value != "none" && value != "x" && value != "y" && value != "xy")
            return fail(error, "the page repeat does not read: " + value);
        // The value was checked above, so a search for the letter is enough: "x" repeats across
        // and clamps down, and "none" holds neither letter and clamps both ways.
        page.wrapS = value.find('x') != std::string::npos ? kRepeat : kClampToEdge;
        page.wrapT = value.find('y') != std::string::npos ? kRepeat : kClampToEdge;
    } else if (key == "pma") {
        // Both flags start from the text, but they part later: premultipliedImage chooses how
        // loadPage loads the file, while premultipliedAlpha is overwritten with what the loaded
        // texture reports.
        page.premultipliedAlpha = page.premultipliedImage = value == "true";
    }
    return true;  // format, scale and other keys are read past
}

// Both forms of the text fill the same fields, so the code after parsing need not know which one
// was read.
bool readRegionValue(AtlasRegion& region, const std::string& key, const std::string& value, std::string* error)
{
    int v[4];
    if (key == "rotate") {
        // Only no turn and a quarter turn are accepted. Another angle, such as 180, refuses the
        // atlas.
        if (value == "true" || value == "90")
            region.rotate = true;
        else if (value == "false" || value == "0")
            region.rotate = false;
        else
            return fail(error, "region " + region.name + ": rotation not read: " + value);
    } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
        if (!readInts(value, 2, v))
            return fail(error, "region " + region.name + ": \"" + key + "\" does not read");
        if (key == "xy")
            region.x = v[0], region.y = v[1];
        else if (key == "size")
            region.width = v[0], region.height = v[1];
        else if (key == "orig")
            region.originalWidth = v[0], region.originalHeight = v[1];
        else
            region.offsetX = static_cast<float>(v[0]), region.offsetY = static_cast<float>(v[1]);
    } else if (key == "bounds" || key == "offsets") {
        if (!readInts(value, 4, v))
            return fail(error, "region " + region.name + ": \"" + key + "\" does not read");
        if (key == "bounds") {
            region.x = v[0], region.y = v[1], region.width = v[2], region.height = v[3];
        } else {
            // "offsets: 2,3,64,32" sets the offset to 2,3 and the original size to 64 by 32, the
            // same as separate "offset" and "orig" lines.
            region.offsetX = static_cast<float>(v[0]), region.offsetY = static_cast<float>(v[1]);
            region.originalWidth = v[2], region.originalHeight = v[3];
        }
    } else if (key == "index") {
        if (!readInts(value, 1, v))
            return fail(error, "region " + region.name + ": \"index\" does not read");
        region.index = v[0];
    }
    return true;  // split, pad and other keys are read past
}

// The page's texture through the cache. An image of premultiplied colours
// with alpha is taken as it is, under a key of its own: the same file loaded
// the usual way is premultiplied again.
cc::Texture2D* loadPage(cc::TextureCache& cache, const AtlasPage& page)
{
    if (!page.premultipliedImage)
        return cache.addImage(page.path);
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(page.path);
    if (fullPath.empty())
        return cache.addImage(page.path);  // logs the missing file
    const std::string key = fullPath + "#premultiplied";
    // A second atlas naming the same image stops here, without reading and decoding the file
    // again.
    if (cc::Texture2D* texture = cache.getTextureForKey(key))
        return texture;
    const cc::Data data = files->getDataFromFile(fullPath);
    cc::image_formats::Picture picture;
    std::string reason;
    if (data.isNull() || !cc::image_formats::decode(data.getBytes(), static_cast<std::size_t>(data.getSize()),
                                                     picture, reason))
        return cache.addImage(page.path);  // logs why it does not load
    // Without alpha, premultiplying changes no colour, so the usual path and its shared cache
    // entry will do.
    if (!picture.alpha)
        return cache.addImage(page.path);
    cc::Image image;
    // The last argument declares the colours already premultiplied. If the image refuses the
    // pixels, the null result leaves the page without a texture.
    if (!image.initWithRawData(picture.pixels.data(), static_cast<ssize_t>(picture.pixels.size()), picture.width,
                               picture.height, 8, true))
        return nullptr;
    return cache.addImage(&image, key);
}

}  // namespace

// Gives back the reference createFromFile took on each loaded texture; pages that were only
// parsed, or whose image failed, hold null.
Atlas::~Atlas()
{
    for (AtlasPage& page : _pages)
        if (page.texture)
            page.texture->release();
}

std::unique_ptr<Atlas> Atlas::createFromFile(const std::string& path, std::string* error)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        fail(error, "file not found");
        return nullptr;
    }
    // The folder comes from the resolved path, so page images are looked for beside the atlas file
    // that was actually found.
    auto atlas = parse(files->getStringFromFile(path), folderOf(files->fullPathForFilename(path)), error);
    if (!atlas)
        return nullptr;
    cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
    const cc::ImageNamedBy namedBy(path);
    for (AtlasPage& page : atlas->_pages) {
        page.texture = cache ? loadPage(*cache, page) : nullptr;
        if (!page.texture) {
            cc::log("Spine: %s: page image %s does not load; its regions draw nothing", path.c_str(),
                    page.name.c_str());
            continue;
        }
        // The atlas holds its own reference, so the texture outlives its removal from the cache;
        // the destructor releases it.
        page.texture->retain();
        page.premultipliedAlpha = page.texture->hasPremultipliedAlpha();
        page.texture->setTexParameters({page.minFilter, page.magFilter, page.wrapS, page.wrapT});
        if (page.width <= 0 || page.height <= 0) {
            page.width = page.texture->getPixelsWide();
            page.height = page.texture->getPixelsHigh();
        }
    }
    // The parser could not compute coordinates for pages without a size, so they are computed
    // again now that the textures have supplied it.
    atlas->computeUVs();
    return atlas;
}

std::unique_ptr<Atlas> Atlas::parse(const std::string& text, const std::string& folder, std::string* error)
{
    // readInts takes a zero byte for the end of a number, so "12" followed by one and more text
    // would pass as 12.
    if (text.find('\0') != std::string::npos) {
        fail(error, "the text holds a zero byte");
        return nullptr;
    }
    auto atlas = std::make_unique<Atlas>();
    std::istringstream lines(text);
    std::string line;
    // A line without a colon names a page at the start or after a blank line, and otherwise a
    // region of the latest page. Regions therefore always have a page, and their index is never -1
    // here.
    bool pageNext = true;
    bool inRegion = false;  // key lines go to the last region, else to the page
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trim(line).empty()) {
            pageNext = true;
            continue;
        }
        const bool indented = line[0] == ' ' || line[0] == '\t';
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (indented) {
                fail(error, "an indented line without a colon");
                return nullptr;
            }
            if (pageNext) {
                AtlasPage page;
                page.name = trim(line);
                page.path = folder + page.name;
                atlas->_pages.push_back(std::move(page));
                pageNext = false;
                inRegion = false;
            } else {
                AtlasRegion region;
                region.name = trim(line);
                region.page = static_cast<int>(atlas->_pages.size()) - 1;
                atlas->_regions.push_back(std::move(region));
                inRegion = true;
            }
            continue;
        }
        // Without this test, back() below would be called on an empty page list.
        if (atlas->_pages.empty()) {
            fail(error, "a property before the first page");
            return nullptr;
        }
        // A property after a blank line still belongs to the last region or page, and the next
        // name is then a region, not a page.
        pageNext = false;
        const std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        const bool read = inRegion ? readRegionValue(atlas->_regions.back(), key, value, error)
                                   : readPageValue(atlas->_pages.back(), key, value, error);
        if (!read)
            return nullptr;
    }
    if (atlas->_pages.empty()) {
        fail(error, "no page");
        return nullptr;
    }
    // This waits until all lines are read because the keys may come in any order. A region of 64
    // by 32 without an original size gets 64 by 32, meaning nothing was trimmed.
    for (AtlasRegion& region : atlas->_regions) {
        if (region.originalWidth <= 0 || region.originalHeight <= 0) {
            region.originalWidth = region.width;
            region.originalHeight = region.height;
        }
    }
    atlas->computeUVs();
    return atlas;
}

void Atlas::computeUVs()
{
    for (AtlasRegion& region : _regions) {
        const AtlasPage& page = _pages[region.page];
        // Avoids dividing by zero; such regions keep the coordinates they had.
        if (page.width <= 0 || page.height <= 0)
            continue;
        // A turned region covers its height across and its width down.
        const int across = region.rotate ? region.height : region.width;
        const int down = region.rotate ? region.width : region.height;
        // On a 100 by 200 page, a turned region at 10,20 with width 30 and height 40 covers 40
        // across and 30 down: u 0.1 to 0.5, v 0.1 to 0.25.
        region.u = static_cast<float>(region.x) / page.width;
        region.v = static_cast<float>(region.y) / page.height;
        region.u2 = static_cast<float>(region.x + across) / page.width;
        region.v2 = static_cast<float>(region.y + down) / page.height;
    }
}

// Where names repeat, the first in the text wins. The pointer leads into the atlas's own list, so
// it must not be used after the atlas is gone.
const AtlasRegion* Atlas::findRegion(const std::string& name) const
{
    for (const AtlasRegion& region : _regions)
        if (region.name == name)
            return &region;
    return nullptr;
}

// Adds no reference for the caller. Null also stands for a page whose image did not load or an
// atlas that was only parsed.
cc::Texture2D* Atlas::getTexture(const AtlasRegion& region) const
{
    return region.page >= 0 && static_cast<std::size_t>(region.page) < _pages.size() ? _pages[region.page].texture
                                                                                   : nullptr;
}

}  // namespace spine
