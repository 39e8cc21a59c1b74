/*
 * Turns TMX text into the lists and settings a map is built from. Loading starts with a reset,
 * settles the file name and resource folder, then hands the parsed document to a reader that takes
 * the map's own attributes first and its children in document order. That order matters: tile
 * sets, layers and objects use the map's size and tile size as defaults or for conversion. An
 * error anywhere ends the reading and empties the result, while features that are merely not drawn
 * are logged and passed over. The tile set methods later turn gids into pictures and rectangles.
 */
#include "tilemaps/TMXMapInfo.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <cstring>

#include "2d/Director.h"
#include "base/Autoreleased.h"
#include "base/Base64.h"
#include "base/RefPtr.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

using tinyxml2::XMLElement;

// The folder comes without its slash: "maps/a.tmx" gives "maps", and a bare "a.tmx" gives an empty
// folder, which joinPath leaves out.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A name starting with a slash is taken as it is, and an empty one stays empty instead of becoming
// the folder, so a missing source is still seen as missing. "maps" and "maps/" both give
// "maps/t.png" for "t.png".
std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty() || name[0] == '/')
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The pointer belongs to the XML document and is valid only while that lives; copy it to keep it.
// The fallback stands in for a missing attribute, not for an empty one.
const char* attribute(const XMLElement* element, const char* name, const char* fallback = "")
{
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

float floatAttribute(const XMLElement* element, const char* name, float fallback = 0.0f)
{
    return element->FloatAttribute(name, fallback);
}

// Properties of an element (its <properties> child) by their declared type.
void readProperties(const XMLElement* owner, ValueMap& into)
{
    const XMLElement* list = owner->FirstChildElement("properties");
    if (!list)
        return;
    for (const XMLElement* p = list->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
        const char* name = p->Attribute("name");
        if (!name)
            continue;
        const char* text = p->Attribute("value");
        // A property may carry its value as the element's text, as multi-line strings do, so that
        // is tried before settling for an empty string.
        if (!text)
            text = p->GetText() ? p->GetText() : "";
        // Types other than int, float and bool are kept as strings. A later property with the same
        // name replaces the earlier one.
        const std::string type = attribute(p, "type", "string");
        if (type == "int")
            into[name] = Value(static_cast<int>(std::strtol(text, nullptr, 10)));
        else if (type == "float")
            into[name] = Value(std::strtod(text, nullptr));
        else if (type == "bool")
            into[name] = Value(std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0);
        else
            into[name] = Value(text);
    }
}

// "x,y x,y ..." into an array of {x, y}.
ValueVector readPoints(const char* text)
{
    // Reading stops at the first pair that does not parse and keeps the points before it: "0,0
    // 16,-8 x" gives two points.
    ValueVector points;
    const char* p = text;
    while (*p) {
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        if (end == p || *end != ',')
            break;
        p = end + 1;
        const double y = std::strtod(p, &end);
        if (end == p)
            break;
        p = end;
        while (*p == ' ')
            ++p;
        ValueMap point;
        point["x"] = Value(x);
        point["y"] = Value(y);
        points.emplace_back(std::move(point));
    }
    return points;
}

// The rotation bit of hexagonal tiles, beside the three flip bits.
constexpr uint32_t kHexRotationBit = 0x10000000u;

// Layer groups nest at most this deep.
constexpr int kMaxGroupDepth = 32;

// Fills a map it refers to but does not own. Its state (notes already logged, running tile total,
// external tile set flag) belongs to a single document, so each parse makes a new reader.
class Reader {
public:
    explicit Reader(TMXMapInfo& map) : _map(map) {}

    bool readMap(const XMLElement* root)
    {
        if (!root || std::strcmp(root->Name(), "map") != 0)
            return fail("the document has no map element");
        const std::string orientation = attribute(root, "orientation", "orthogonal");
        if (orientation == "orthogonal")
            _map.setOrientation(TMXOrientationOrthogonal);
        else if (orientation == "isometric")
            _map.setOrientation(TMXOrientationIsometric);
        else if (orientation == "staggered")
            _map.setOrientation(TMXOrientationStaggered);
        else if (orientation == "hexagonal")
            _map.setOrientation(TMXOrientationHexagonal);
        else
            return fail("unsupported orientation", orientation.c_str());
        // Anything but "x" means the y axis and anything but "even" means odd, so a missing or
        // misspelt stagger setting does not stop the load, unlike an unknown orientation.
        _map.setStaggerAxis(std::strcmp(attribute(root, "staggeraxis", "y"), "x") == 0 ? TMXStaggerAxisX
                                                                                         : TMXStaggerAxisY);
        _map.setStaggerIndex(std::strcmp(attribute(root, "staggerindex", "odd"), "even") == 0
                                 ? TMXStaggerIndexEven
                                 : TMXStaggerIndexOdd);
        _map.setHexSideLength(root->IntAttribute("hexsidelength", 0));
        int64_t width = 0, height = 0;
        if (!readDimensions(root, 0, 0, &width, &height))
            return false;
        _map.setMapSize(Size(float(width), float(height)));
        // Both sizes must be set before readChildren: tile sets fall back on the tile size, layers
        // on the map size, and objects need both to turn their y around.
        _map.setTileSize(Size(floatAttribute(root, "tilewidth"), floatAttribute(root, "tileheight")));
        _map.setParentElement(TMXParentMap);
        readProperties(root, _map.getProperties());
        return readChildren(root);
    }

private:
    // Returns false in every case, so that a caller can log and give up in one statement.
    bool fail(const char* what, const char* detail = nullptr)
    {
        const std::string& file = _map.getTMXFileName();
        log("TMX: %s%s%s%s%s", what, detail ? ": " : "", detail ? detail : "", file.empty() ? "" : " in ",
            file.c_str());
        return false;
    }

    bool readChildren(const XMLElement* parent, int depth = 0)
    {
        // The map element is depth 0, so 32 nested groups are read and a 33rd is refused. The
        // limit bounds the recursion, whose depth the document would otherwise decide.
        if (depth > kMaxGroupDepth)
            return fail("layer groups nested too deep");
        // Groups are flattened: what they contain joins the same lists as top-level elements, in
        // document order. Elements with other names are skipped without a note.
        for (const XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* name = e->Name();
            bool ok = true;
            if (std::strcmp(name, "tileset") == 0)
                ok = readTileset(e);
            else if (std::strcmp(name, "layer") == 0)
                ok = readLayer(e);
            else if (std::strcmp(name, "objectgroup") == 0)
                ok = readObjectGroup(e);
            else if (std::strcmp(name, "group") == 0)
                ok = readChildren(e, depth + 1);
            else if (std::strcmp(name, "imagelayer") == 0)
                notDrawn(std::string("image layer '") + attribute(e, "name") + "' is not drawn");
            if (!ok)
                return false;
        }
        return true;
    }

    // width and height: whole numbers, together at most kMaxLayerTiles.
    bool readDimensions(const XMLElement* e, int64_t fallbackWidth, int64_t fallbackHeight, int64_t* width,
                        int64_t* height)
    {
        *width = e->Int64Attribute("width", fallbackWidth);
        *height = e->Int64Attribute("height", fallbackHeight);
        // Each side is bounded before the two are multiplied; otherwise two huge sides could wrap
        // around to a small product and pass. Negative sides must go first too, as they would turn
        // huge when cast to unsigned.
        if (*width < 0 || *height < 0 || *width > int64_t(TMXMapInfo::kMaxLayerTiles) ||
            *height > int64_t(TMXMapInfo::kMaxLayerTiles) ||
            uint64_t(*width) * uint64_t(*height) > TMXMapInfo::kMaxLayerTiles)
            return fail("dimensions out of range", attribute(e, "name", e->Name()));
        return true;
    }

    bool readTileset(const XMLElement* e)
    {
        // The first gid is a matter of the map, so it is taken from the map's own element even
        // when the rest of the tile set is in another file.
        const uint32_t firstGid = e->UnsignedAttribute("firstgid", 1);
        if (const char* source = e->Attribute("source")) {
            const std::string path = joinPath(_map.getResources(), source);
            _map.setExternalTilesetFileName(path);
            const std::string text = FileUtils::getInstance()->getStringFromFile(path);
            tinyxml2::XMLDocument document;
            if (text.empty() || document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
                return fail("unreadable tile set", path.c_str());
            const XMLElement* root = document.RootElement();
            if (!root || std::strcmp(root->Name(), "tileset") != 0)
                return fail("no tileset element", path.c_str());
            // Set only around the body, so that namingFile gives the external file for this tile
            // set and the map again for the next one.
            _inExternalTileset = true;
            // Picture paths in an external tile set are relative to that file: for
            // "maps/sets/a.tsx" they start from "maps/sets", not from the map's folder.
            const bool read = readTilesetBody(root, firstGid, folderOf(path));
            _inExternalTileset = false;
            return read;
        }
        return readTilesetBody(e, firstGid, _map.getResources());
    }

    bool readTilesetBody(const XMLElement* e, uint32_t firstGid, const std::string& folder)
    {
        // The RefPtr takes a reference of its own, and the release gives up the one from new. The
        // tile set then lives by the RefPtr alone until the map's list takes it.
        RefPtr<TMXTilesetInfo> tileset = new TMXTilesetInfo();
        tileset->release();
        tileset->setName(attribute(e, "name"));
        tileset->setFirstGid(firstGid);
        tileset->setSpacing(e->IntAttribute("spacing", 0));
        tileset->setMargin(e->IntAttribute("margin", 0));
        // Zero columns means not given, and getRectForGID and getTileCount then work the number
        // out from the picture's width. A negative number is treated the same way.
        tileset->setColumns(std::max(0, e->IntAttribute("columns", 0)));
        tileset->setDefiningFile(namingFile());
        const Size& mapTile = _map.getTileSize();
        tileset->setTileSize(Size(floatAttribute(e, "tilewidth", mapTile.width),
                                  floatAttribute(e, "tileheight", mapTile.height)));
        if (const XMLElement* offset = e->FirstChildElement("tileoffset"))
            tileset->setTileOffset(Vec2(floatAttribute(offset, "x"), floatAttribute(offset, "y")));
        if (const XMLElement* image = e->FirstChildElement("image")) {
            const std::string source = attribute(image, "source");
            tileset->setOriginSourceImage(source);
            tileset->setSourceImage(joinPath(folder, source));
            Size size(floatAttribute(image, "width"), floatAttribute(image, "height"));
            // Without a usable size in the file the picture itself is loaded and measured, so the
            // source and the defining file have to be set before this. The negated test also
            // catches NaN, which a plain "<= 0" would let through.
            if (!(size.width > 0 && size.height > 0))
                size = pictureSize(*tileset);
            tileset->setImageSize(size);
        }
        _map.setParentElement(TMXParentTile);
        for (const XMLElement* tile = e->FirstChildElement("tile"); tile; tile = tile->NextSiblingElement("tile")) {
            if (const XMLElement* image = tile->FirstChildElement("image"))
                readTileImage(tile, image, folder, tileset);
            if (const XMLElement* animation = tile->FirstChildElement("animation");
                animation && animation->FirstChildElement("frame"))
                notDrawn("tile animations are not played (each tile shows its own picture)");
            ValueMap properties;
            readProperties(tile, properties);
            // Only tiles with properties get an entry, so a missing key in the tile properties
            // means a tile without any.
            if (properties.empty())
                continue;
            // Ids in the file count from 0 within the tile set: with a first gid of 101, tile 4 is
            // stored under 105.
            const uint32_t gid = firstGid + tile->UnsignedAttribute("id", 0);
            _map.setParentGID(int(gid));
            _map.getTileProperties()[int(gid)] = Value(std::move(properties));
        }
        _map.getTilesets().pushBack(tileset);
        return true;
    }

    // A tile of an image collection: its picture, and the rectangle of it
    // that <tile> names with x, y, width and height (each picture's own
    // origin and size by default).
    void readTileImage(const XMLElement* tile, const XMLElement* image, const std::string& folder,
                       TMXTilesetInfo* tileset)
    {
        TMXTilesetInfo::TileImage own;
        own.source = joinPath(folder, attribute(image, "source"));
        Size size(floatAttribute(image, "width"), floatAttribute(image, "height"));
        // The size is needed for the default rectangle below: in a picture 64 wide, a tile at x 16
        // without a width of its own gets the remaining 48.
        if (!(size.width > 0 && size.height > 0))
            size = pictureSize(own.source, *tileset);
        const float x = std::max(0.0f, floatAttribute(tile, "x"));
        const float y = std::max(0.0f, floatAttribute(tile, "y"));
        own.rect = Rect(x, y, std::max(0.0f, floatAttribute(tile, "width", size.width - x)),
                        std::max(0.0f, floatAttribute(tile, "height", size.height - y)));
        // The layers cut it again to the picture they draw from, should the
        // <image> size be wrong.
        if (size.width > 0 && size.height > 0)
            own.rect = tileset->cutToPicture(own.rect, size);
        tileset->setTileImage(tile->UnsignedAttribute("id", 0), std::move(own));
    }

    // The size of a tile set's picture (or a tile's), loaded into the texture
    // cache the layers draw from; empty when it does not load.
    static Size pictureSize(const TMXTilesetInfo& tileset) { return pictureSize(tileset.getSourceImage(), tileset); }

    static Size pictureSize(const std::string& path, const TMXTilesetInfo& tileset)
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        // Must stay a named local that outlives the addImage call below; written as a temporary it
        // would be destroyed before the load starts.
        const ImageNamedBy namedBy(tileset.getDefiningFile());
        Texture2D* texture = cache && !path.empty() ? cache->addImage(path) : nullptr;
        return texture ? texture->getContentSizeInPixels() : Size();
    }

    // The file that names what is being read: the external tile set while
    // one is read, else the map.
    const std::string& namingFile() const
    {
        return _inExternalTileset ? _map.getExternalTilesetFileName() : _map.getTMXFileName();
    }

    // Says once per map that a part of it is not drawn.
    void notDrawn(const std::string& what)
    {
        // The whole text is the key, so two image layers with different names are both logged,
        // while a repeated message appears once.
        if (!_notDrawn.insert(what).second)
            return;
        const std::string& file = _map.getTMXFileName();
        log("TMX: %s%s%s", what.c_str(), file.empty() ? "" : " in ", file.c_str());
    }

    bool readLayer(const XMLElement* e)
    {
        RefPtr<TMXLayerInfo> layer = new TMXLayerInfo();
        layer->release();
        layer->setName(attribute(e, "name"));
        int64_t width = 0, height = 0;
        const Size& mapSize = _map.getMapSize();
        if (!readDimensions(e, int64_t(mapSize.width), int64_t(mapSize.height), &width, &height))
            return false;
        // Layers that are each within the limit could still add up to too much, so the sum is
        // checked as well, before this layer's tile data takes any memory.
        _totalTiles += uint64_t(width) * uint64_t(height);
        if (_totalTiles > TMXMapInfo::kMaxMapTiles)
            return fail("too many tiles in all layers at", layer->getName().c_str());
        layer->setLayerSize(Size(float(width), float(height)));
        // Both spellings are covered: "false" fails the first test and "0" the second. A word that
        // is not a number counts as 1 in the second, so "true" passes both.
        layer->setVisible(e->BoolAttribute("visible", true) && e->IntAttribute("visible", 1) != 0);
        const float opacity = floatAttribute(e, "opacity", 1.0f);
        // The ends are handled before the cast, because converting a float outside the range of
        // unsigned char is undefined. Negative values and NaN give 0, 1 and above give 255, and
        // 0.5 gives 127, the fraction being cut off.
        layer->setOpacity(static_cast<unsigned char>(!(opacity > 0) ? 0 : opacity >= 1 ? 255 : opacity * 255.0f));
        layer->setOffset(Vec2(floatAttribute(e, "offsetx"), floatAttribute(e, "offsety")));
        _map.setParentElement(TMXParentLayer);
        readProperties(e, layer->getProperties());
        const XMLElement* data = e->FirstChildElement("data");
        // Chunks and zstd are looked for before readData, so that the log names the real reason
        // instead of just bad tile data.
        if (data && data->FirstChildElement("chunk"))
            return fail("infinite maps (chunked layer data) are not read");
        if (data && std::strcmp(attribute(data, "compression"), "zstd") == 0)
            return fail("zstd-compressed layer data is not read");
        if (!readData(data, size_t(width) * size_t(height), layer->getTiles()))
            return fail("bad tile data in layer", layer->getName().c_str());
        dropHexRotation(layer->getTiles());
        _map.getLayers().pushBack(layer);
        return true;
    }

    // Exactly count gids, in any of the encodings; anything else is refused.
    bool readData(const XMLElement* data, size_t count, std::vector<uint32_t>& tiles)
    {
        tiles.clear();
        // A missing data element is accepted only for a layer of zero tiles.
        if (!data)
            return count == 0;
        const std::string encoding = attribute(data, "encoding");
        const std::string compression = attribute(data, "compression");
        const char* text = data->GetText() ? data->GetText() : "";
        if (encoding.empty()) {
            _map.setLayerAttribs(TMXLayerDataPlain);
            tiles.reserve(count);
            for (const XMLElement* t = data->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
                // One tile too many is refused at once, so the list does not outgrow the room
                // reserved for it.
                if (tiles.size() == count)
                    return false;
                // A tile element without a gid is an empty tile and still takes its place in the
                // row.
                tiles.push_back(t->UnsignedAttribute("gid", 0));
            }
            return tiles.size() == count;
        }
        if (encoding == "csv") {
            _map.setLayerAttribs(TMXLayerDataCsv);
            return compression.empty() && readCsv(text, count, tiles);
        }
        if (encoding != "base64")
            return false;
        // Each gid takes four bytes, so a layer of 10 by 10 tiles must decode to exactly 400.
        const size_t bytes = count * 4;
        std::vector<unsigned char> decoded;
        if (compression.empty()) {
            _map.setLayerAttribs(TMXLayerDataBase64);
            if (!base64Decode(text, std::strlen(text), &decoded, bytes) || decoded.size() != bytes)
                return false;
            return unpack(decoded.data(), count, tiles);
        }
        if (compression != "zlib" && compression != "gzip")
            return false;
        _map.setLayerAttribs(TMXLayerDataBase64 |
                             (compression == "zlib" ? TMXLayerDataZlib : TMXLayerDataGzip));
        // Compressed text is never larger than a few times what it holds.
        const size_t length = std::strlen(text);
        // A layer of zero tiles is refused here too, which leaves a real buffer for the inflation
        // below to write to.
        if (!base64Decode(text, length, &decoded, length) || decoded.empty() || count == 0)
            return false;
        // The gids are little-endian words: inflated straight into the tiles.
        tiles.resize(count);
        const ssize_t size = ZipUtils::inflateMemoryInto(decoded.data(), ssize_t(decoded.size()),
                                                         reinterpret_cast<unsigned char*>(tiles.data()), bytes);
        // A stream that ends early would leave the remaining tiles at zero and look like a layer
        // with empty places, so only the full size is accepted.
        if (size < 0 || size_t(size) != bytes)
            return false;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // The inflated bytes were written over the words directly, so a big-endian machine has to
        // turn them around. The uncompressed path needs no such step, because unpack builds its
        // words by shifting.
        for (uint32_t& gid : tiles)
            gid = __builtin_bswap32(gid);
#endif
        return true;
    }

    // Tiles of hexagonal maps may carry a 120-degree rotation, which the
    // layers cannot draw: the bit is taken out of the gid, once logged. On
    // hexagonal maps the diagonal bit is a 60-degree turn: kept in the gid,
    // such tiles are not drawn (TMXTileGrid::drawn), once logged.
    void dropHexRotation(std::vector<uint32_t>& tiles)
    {
        // The bit is cleared for every orientation, before the hexagonal check below: 0x10000007
        // becomes gid 7. Left in, it would be taken for part of the tile's id or flags.
        bool found = false;
        for (uint32_t& gid : tiles) {
            found |= (gid & kHexRotationBit) != 0;
            gid &= ~kHexRotationBit;
        }
        if (found)
            notDrawn("the 120-degree rotation of hexagonal tiles is not applied");
        if (_map.getOrientation() != TMXOrientationHexagonal)
            return;
        for (uint32_t gid : tiles)
            if (gid & TMXTileDiagonalFlag) {
                notDrawn("hexagonal tiles turned by 60 degrees are not drawn");
                break;
            }
    }

    // The lowest byte comes first, whatever the machine's own order: 5, 1, 0, 0 gives 5 + 256 =
    // 261. The casts matter, as a byte of 128 or more shifted by 24 as an int would run into the
    // sign bit.
    static bool unpack(const unsigned char* bytes, size_t count, std::vector<uint32_t>& tiles)
    {
        tiles.resize(count);
        for (size_t i = 0; i < count; ++i, bytes += 4)
            tiles[i] = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                       uint32_t(bytes[3]) << 24;
        return true;
    }

    // A gid ends at a comma, a line break or the end of the text. "1,2,\n3,4" and "1,2\n3,4" both
    // give four gids, and a comma at the very end is allowed. "1 2" is refused because a space
    // alone does not separate, and "1,,2" because a gid is missing.
    static bool readCsv(const char* p, size_t count, std::vector<uint32_t>& tiles)
    {
        tiles.reserve(count);
        for (;;) {
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
                ++p;
            if (!*p)
                break;
            if (*p < '0' || *p > '9' || tiles.size() == count)
                return false;
            uint64_t value = 0;
            while (*p >= '0' && *p <= '9') {
                value = value * 10 + uint64_t(*p++ - '0');
                // Checked after each digit, so a long run of digits is refused well before the
                // 64-bit value could wrap. The largest gid accepted is 4294967295.
                if (value > 0xFFFFFFFFu)
                    return false;
            }
            tiles.push_back(uint32_t(value));
            // A comma or the end of a row ends a gid.
            bool rowEnd = false;
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
                rowEnd |= *p++ == '\n';
            if (*p == ',')
                ++p;
            else if (*p && !rowEnd)
                return false;
        }
        return tiles.size() == count;
    }

    bool readObjectGroup(const XMLElement* e)
    {
        RefPtr<TMXObjectGroup> group = new TMXObjectGroup();
        group->release();
        group->setGroupName(attribute(e, "name"));
        group->setPositionOffset(Vec2(floatAttribute(e, "offsetx"), floatAttribute(e, "offsety")));
        _map.setParentElement(TMXParentObjectGroup);
        readProperties(e, group->getProperties());
        // The map's height in pixels, for turning y around: with 10 rows of 32 it is 320, and an
        // object at y 64 with height 32 gets 320 - 64 - 32 = 224.
        const float mapHeight = _map.getMapSize().height * _map.getTileSize().height;
        _map.setParentElement(TMXParentObject);
        for (const XMLElement* o = e->FirstChildElement("object"); o; o = o->NextSiblingElement("object")) {
            ValueMap object;
            // Both keys are present in every object, with an empty string where the file has none.
            for (const char* key : {"name", "type"})
                object[key] = Value(attribute(o, key));
            object["id"] = Value(o->IntAttribute("id", 0));
            const float height = floatAttribute(o, "height");
            object["x"] = Value(floatAttribute(o, "x"));
            // y up from the map's bottom edge, to the object's bottom.
            object["y"] = Value(mapHeight - floatAttribute(o, "y") - height);
            object["width"] = Value(floatAttribute(o, "width"));
            object["height"] = Value(height);
            object["rotation"] = Value(floatAttribute(o, "rotation"));
            object["visible"] = Value(o->IntAttribute("visible", 1) != 0);
            if (o->Attribute("gid")) {
                // Kept as a double because flags sit in the top bits of the 32-bit gid, where an
                // int would turn negative; a double holds each such value exactly.
                object["gid"] = Value(double(o->UnsignedAttribute("gid", 0)));
                notDrawn("tile objects (objects with a gid) are not drawn");
            }
            // The points are stored as the file gives them. Their y is not turned around as the
            // object's own is, so a user of the points has to allow for that.
            if (const XMLElement* polygon = o->FirstChildElement("polygon"))
                object["points"] = Value(readPoints(attribute(polygon, "points")));
            if (const XMLElement* polyline = o->FirstChildElement("polyline"))
                object["polylinePoints"] = Value(readPoints(attribute(polyline, "points")));
            if (o->FirstChildElement("ellipse"))
                object["ellipse"] = Value(true);
            if (o->FirstChildElement("point"))
                object["point"] = Value(true);
            // Custom properties come last and share the map with the built-in keys, so a property
            // named "type" or "x" replaces the value read above.
            readProperties(o, object);
            group->getObjects().emplace_back(std::move(object));
        }
        _map.getObjectGroups().pushBack(group);
        return true;
    }

    TMXMapInfo& _map;
    std::set<std::string> _notDrawn;
    bool _inExternalTileset = false;
    uint64_t _totalTiles = 0;
};

} // namespace

// Flag bits are removed before the lookup, so a flipped tile finds the same picture. A gid below
// the first one is treated as tile 0. Null means that the tile has no picture of its own, and the
// pointer leads into the tile set's own table.
const TMXTilesetInfo::TileImage* TMXTilesetInfo::getTileImage(uint32_t gid) const
{
    if (_tileImages.empty())
        return nullptr;
    gid &= TMXTileIdMask;
    auto found = _tileImages.find(gid >= _firstGid ? gid - _firstGid : 0);
    return found == _tileImages.end() ? nullptr : &found->second;
}

// A picture shared by the whole tile set wins over the pictures of single tiles. If there is
// neither, the result is the empty shared name, so callers get a valid reference in every case.
const std::string& TMXTilesetInfo::getSourceImageForGID(uint32_t gid) const
{
    const TileImage* own = _sourceImage.empty() ? getTileImage(gid) : nullptr;
    return own ? own->source : _sourceImage;
}

// The id within the tile set is split into column and row. With first gid 1, 5 columns, tiles of
// 32, spacing 2 and margin 1, gid 12 is tile 11: column 1, row 2, so x = 34 + 1 = 35 and y = 68 +
// 1 = 69. In an image collection the tile's stored rectangle is used, empty for an unknown tile.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const
{
    if (isImageCollection()) {
        const TileImage* own = getTileImage(gid);
        return own ? own->rect : Rect();
    }
    Rect rect;
    rect.size = _tileSize;
    gid &= TMXTileIdMask;
    gid = gid >= _firstGid ? gid - _firstGid : 0;
    const float step = _tileSize.width + float(_spacing);
    // A row of n tiles has only n - 1 gaps, so one spacing is added before dividing: a width of
    // 100 with tiles of 32 and spacing 2 gives 102 / 34 = 3. Without it the last column would be
    // lost.
    const double fit = _columns > 0 ? double(_columns)
                       : step > 0   ? (double(_imageSize.width) - double(_margin) * 2 + double(_spacing)) / step
                                    : 1;
    // At least one tile per row, since the modulo and the division below would fail on zero. The
    // comparisons also turn away NaN and values too large for the cast.
    const uint32_t perRow = fit >= 1 && fit < 4294967295.0 ? uint32_t(fit) : 1;
    rect.origin.x = float(gid % perRow) * step + float(_margin);
    rect.origin.y = float(gid / uint32_t(perRow)) * (_tileSize.height + float(_spacing)) + float(_margin);
    return rect;
}

// A rectangle at x 48 with width 32 in a picture 64 wide keeps a width of 16. One that starts past
// the edge is moved to the edge and left with no size. The cut is logged once per tile set, not
// for each tile.
Rect TMXTilesetInfo::cutToPicture(const Rect& rect, const Size& picture) const
{
    const float x = std::min(rect.origin.x, picture.width);
    const float y = std::min(rect.origin.y, picture.height);
    const Rect cut(x, y, std::min(rect.size.width, picture.width - x), std::min(rect.size.height, picture.height - y));
    if (!_cutSaid && !cut.equals(rect)) {
        _cutSaid = true;
        log("TMX: tile set '%s': a tile's rectangle passes its %g x %g picture and is cut to it%s%s", _name.c_str(),
            double(picture.width), double(picture.height), _definingFile.empty() ? "" : " in ",
            _definingFile.c_str());
    }
    return cut;
}

uint32_t TMXTilesetInfo::getTileCount() const
{
    // Ids in a collection may have gaps, so this is the highest id plus one and not the number of
    // pictures: ids 0, 3 and 7 give 8. The largest possible id is held at the limit instead of
    // wrapping to 0.
    if (isImageCollection())
        return _tileImages.rbegin()->first < 0xFFFFFFFFu ? _tileImages.rbegin()->first + 1 : 0xFFFFFFFFu;
    const float stepX = _tileSize.width + float(_spacing);
    const float stepY = _tileSize.height + float(_spacing);
    // A tile size of zero would divide by zero below; such a tile set has no tiles.
    if (stepX <= 0 || stepY <= 0)
        return 0;
    const double columns = _columns > 0 ? double(_columns)
                                        : std::floor((double(_imageSize.width) - double(_margin) * 2 + _spacing) / stepX);
    // Only whole rows count, so a strip at the bottom that is lower than a tile adds nothing.
    const double rows = std::floor((double(_imageSize.height) - double(_margin) * 2 + _spacing) / stepY);
    if (!(columns >= 1 && rows >= 1))
        return 0;
    // Multiplied as doubles, because the product of two large counts may not fit in 32 bits; it is
    // then held at the largest value.
    const double count = columns * rows;
    return count < 4294967295.0 ? uint32_t(count) : 0xFFFFFFFFu;
}

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    auto* map = new TMXMapInfo();
    return autoreleasedIf(map, map->initWithTMXFile(tmxFile));
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    auto* map = new TMXMapInfo();
    return autoreleasedIf(map, map->initWithXML(tmxString, resourcePath));
}

// Used both before a load, so that an object can be read into again, and after a failed one, so
// that no half-read map remains. The file name and resource folder are left alone: the init
// methods set them.
void TMXMapInfo::reset()
{
    _orientation = TMXOrientationOrthogonal;
    _staggerAxis = TMXStaggerAxisY;
    _staggerIndex = TMXStaggerIndexOdd;
    _hexSideLength = 0;
    _mapSize = Size();
    _tileSize = Size();
    _parentElement = TMXParentNone;
    _parentGID = 0;
    _layerAttribs = TMXLayerDataPlain;
    _storingCharacters = false;
    _currentString.clear();
    _externalTilesetFileName.clear();
    _layers.clear();
    _tilesets.clear();
    _objectGroups.clear();
    _properties.clear();
    _tileProperties.clear();
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    reset();
    _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFile);
    if (_TMXFileName.empty()) {
        log("TMX: cannot read %s: no such file", tmxFile.c_str());
        return false;
    }
    // Must be known before parsing starts, since the reader joins tile set and picture paths to
    // this folder.
    _resources = folderOf(_TMXFileName);
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    reset();
    // With no file name the log messages leave out the "in ..." part, and relative paths start
    // from the folder given by the caller.
    _TMXFileName.clear();
    _resources = resourcePath;
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    const std::string text = FileUtils::getInstance()->getStringFromFile(xmlFilename);
    // An empty file cannot be told from an unreadable one here, and both are refused.
    if (text.empty()) {
        log("TMX: cannot read %s", xmlFilename.c_str());
        return false;
    }
    return parseXMLString(text);
}

// Adds to the lists without clearing them first, so the init methods call reset before they get
// here. The document lives only for this call, so whatever the reader keeps must be copied out of
// it.
bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(xmlString.data(), xmlString.size()) != tinyxml2::XML_SUCCESS) {
        log("TMX: not an XML document%s%s", _TMXFileName.empty() ? "" : ": ", _TMXFileName.c_str());
        reset();
        return false;
    }
    if (!Reader(*this).readMap(document.RootElement())) {
        reset();
        return false;
    }
    // The reader leaves this at the last kind of element it met. On failure reset puts it back, so
    // only success needs the line.
    _parentElement = TMXParentNone;
    return true;
}

} // namespace cc
