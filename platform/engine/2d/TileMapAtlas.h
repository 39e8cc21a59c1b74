// The tile map atlas: a tile map read from an uncompressed TGA image whose
// pixels name the tiles (the red value is the tile's index in the tile
// image, 0 = no tile). Real: the TGA reader (true-colour 24 or 32 bits,
// either row order; row 0 is the image's top), tiles read and changed by
// coordinate, the quads to draw = the tiles present, each the cell of its
// red value in the tile image, the map's top row drawn at the top. A file
// that is not such a TGA, or whose pixel data is short, is refused with a
// logged error. After releaseMap the quads built so far stay.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "2d/AtlasNode.h"
#include "base/Types.h"

namespace cc {

class TileMapAtlas : public AtlasNode {
public:
    // The largest map (width x height pixels) read.
    static constexpr long kMaxPixels = 1 << 22;

    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);
    // Frees the map: tiles then read black and cannot be changed.
    void releaseMap();
    // The tile's colour; black outside the map or after releaseMap.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a present tile; a tile of red value 0, a coordinate outside the
    // map or a place without a tile is refused with a logged error.
    void setTile(const Color3B& tile, const Vec2& position);

    int getMapWidth() const { return _mapWidth; }
    int getMapHeight() const { return _mapHeight; }
    void updateAtlasValues() override;

protected:
    bool loadMap(const std::string& mapFile);
    long indexOf(const Vec2& position) const;

    std::vector<Color3B> _map;
    // The quad of each drawn tile, by its index in the map.
    std::unordered_map<long, ssize_t> _quadOfTile;
    int _mapWidth = 0;
    int _mapHeight = 0;
};

} // namespace cc
