/*
 * Builds a drawable tile map from the pixels of a TGA image. Loading fills the map and its size,
 * the tiles present set the atlas capacity, and updateAtlasValues gives them consecutive quads.
 * The quad table links a map index to its quad, which lets setTile change one tile without a
 * rebuild. Map rows count from the top while drawing positions count from the bottom, so both
 * places that build quads flip the row.
 */
#include "2d/TileMapAtlas.h"

#include "base/Autoreleased.h"
#include "base/Data.h"
#include "platform/FileUtils.h"

namespace cc {

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight)
{
    auto* atlas = new TileMapAtlas();
    return autoreleasedIf(atlas, atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight));
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight)
{
    // The map has to be read before the base class is set up, because the number of pixels with a
    // nonzero red value becomes the atlas capacity.
    if (!loadMap(mapFile))
        return false;
    int present = 0;
    for (const Color3B& c : _map)
        present += c.r != 0;
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, present))
        return false;
    // Needs both the map and the texture atlas made by the base class. The content size then
    // covers empty places too: 4 by 3 tiles of 16 by 16 give 64 by 48.
    updateAtlasValues();
    setContentSize(Size(float(_mapWidth * tileWidth), float(_mapHeight * tileHeight)));
    return true;
}

bool TileMapAtlas::loadMap(const std::string& mapFile)
{
    const Data data = FileUtils::getInstance()->getDataFromFile(mapFile);
    const unsigned char* bytes = data.getBytes();
    const size_t size = size_t(data.getSize());
    // Header: id length, colour map type, image type, colour map (5 bytes),
    // origin (4), width, height, bits per pixel, descriptor.
    if (size < 18 || bytes[1] != 0 || bytes[2] != 2) {
        log("TileMapAtlas: %s is not an uncompressed true-colour TGA", mapFile.c_str());
        return false;
    }
    // Sizes are stored low byte first: the bytes 44 and 1 give 44 + 256 = 300.
    const int width = bytes[12] | bytes[13] << 8;
    const int height = bytes[14] | bytes[15] << 8;
    const int pixelBytes = bytes[16] / 8;
    const bool topFirst = (bytes[17] & 0x20) != 0;
    // The pixels follow the 18 header bytes and the optional id text, whose length is the first
    // byte.
    const size_t start = 18 + size_t(bytes[0]);
    if ((pixelBytes != 3 && pixelBytes != 4) || width == 0 || height == 0 ||
        long(width) * long(height) > kMaxPixels || size < start + size_t(width) * size_t(height) * size_t(pixelBytes)) {
        log("TileMapAtlas: %s has an unsupported or short pixel block", mapFile.c_str());
        return false;
    }
    // The old map is replaced only once every check has passed, so a refused file leaves it as it
    // was.
    _map.assign(size_t(width) * size_t(height), Color3B());
    for (int row = 0; row < height; ++row) {
        // Rows are stored from the bottom up unless the descriptor says otherwise. With height 3,
        // stored row 0 then goes to map row 2. TGA keeps the colour bytes as blue, green, red,
        // hence the reversed order below.
        const int y = topFirst ? row : height - 1 - row;
        const unsigned char* p = bytes + start + size_t(row) * size_t(width) * size_t(pixelBytes);
        for (int x = 0; x < width; ++x, p += pixelBytes)
            _map[size_t(y) * size_t(width) + size_t(x)] = Color3B(p[2], p[1], p[0]);
    }
    _mapWidth = width;
    _mapHeight = height;
    return true;
}

// Clearing alone would keep the memory reserved. The width and height stay, which is why indexOf
// also checks the map's size.
void TileMapAtlas::releaseMap()
{
    _map.clear();
    _map.shrink_to_fit();
}

long TileMapAtlas::indexOf(const Vec2& position) const
{
    // The negated test also refuses coordinates that are not numbers. Fractions are cut off: in a
    // map 10 wide, (3.7, 2) is index 2 * 10 + 3 = 23.
    if (!(position.x >= 0 && position.y >= 0 && position.x < float(_mapWidth) && position.y < float(_mapHeight)))
        return -1;
    const size_t index = size_t(position.y) * size_t(_mapWidth) + size_t(position.x);
    return index < _map.size() ? long(index) : -1;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const
{
    const long index = indexOf(position);
    return index < 0 ? Color3B() : _map[size_t(index)];
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position)
{
    const long index = indexOf(position);
    // Quads exist for present tiles alone, so a change may neither create a tile nor remove one.
    if (tile.r == 0 || index < 0 || _map[size_t(index)].r == 0) {
        log("TileMapAtlas: setTile at (%g, %g) refused", double(position.x), double(position.y));
        return;
    }
    _map[size_t(index)] = tile;
    // The tile keeps its quad: only that quad's cell changes.
    auto quad = _quadOfTile.find(index);
    // A tile left out for lack of capacity has no quad; its map value has changed all the same.
    if (quad == _quadOfTile.end() || !_textureAtlas)
        return;
    V3F_C4B_T2F_Quad changed{};
    // Reverses indexOf: 23 in a map 10 wide is x 3, y 2. In a map 5 high with tiles 16 high it is
    // drawn at y (5 - 1 - 2) * 16 = 32.
    const int x = int(index % _mapWidth), y = int(index / _mapWidth);
    if (!tileQuad(tile.r, Vec2(float(x * _itemWidth), float((_mapHeight - 1 - y) * _itemHeight)), &changed))
        changed = V3F_C4B_T2F_Quad{};
    _textureAtlas->updateQuad(changed, quad->second);
}

// Each present tile is the cell of its red value in the tile image, drawn
// at its map place with the map's top row at the top: the map looks as its
// image does. Tiles beyond the atlas's capacity are left out.
void TileMapAtlas::updateAtlasValues()
{
    // Serves as both the count of tiles placed and the next free quad, so the quads stay without
    // gaps.
    ssize_t present = 0;
    const ssize_t capacity = _textureAtlas ? _textureAtlas->getCapacity() : 0;
    _quadOfTile.clear();
    for (int y = 0; y < _mapHeight; ++y) {
        for (int x = 0; x < _mapWidth && present < capacity; ++x) {
            const Color3B& tile = _map.empty() ? Color3B() : _map[size_t(y) * size_t(_mapWidth) + size_t(x)];
            if (tile.r == 0)
                continue;
            V3F_C4B_T2F_Quad quad{};
            const Vec2 at(float(x * _itemWidth), float((_mapHeight - 1 - y) * _itemHeight));
            // A tile for which tileQuad gives no quad still takes its place, with a zeroed quad
            // that covers no area.
            if (!tileQuad(tile.r, at, &quad))
                quad = V3F_C4B_T2F_Quad{};
            _quadOfTile[long(y) * _mapWidth + x] = present;
            _textureAtlas->updateQuad(quad, present++);
        }
    }
    setQuadsToDraw(present);
}

} // namespace cc
