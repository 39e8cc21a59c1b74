// The tile grid of a TMX layer, shared by the layer nodes of module cc and
// of the experimental map: name, sizes, orientation, gids with their flip
// bits, tile set and properties, with the geometry of each orientation.
// Real: positions per orientation (staggered and hexagonal with their axis
// and index), gids checked against the tile set, sprites placed and flipped
// as the gid's bits say. Coordinates outside the layer read as empty tiles
// and are never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Geometry.h"
#include "renderer/TrianglesCommand.h"
#include "tilemaps/TMXMapInfo.h"

namespace cc {

class Node;
class Renderer;
class Sprite;
class Texture2D;

// The texture a layer of the tile set is made over, sampled without
// filtering: the tile set's picture, or in an image collection the first of
// its tiles' pictures that loads; null when none does.
Texture2D* tilesetTexture(const TMXTilesetInfo* tileset);
// The texture a gid draws from: in an image collection its tile's picture
// (null when it does not load), else `layerTexture`.
Texture2D* tileTexture(const TMXTilesetInfo* tileset, uint32_t gid, Texture2D* layerTexture);

class TMXTileGrid {
public:
    // Takes the layer's name, size, gids and properties and the map's geometry.
    void assign(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    std::string name;
    Size mapTileSize;
    int orientation = TMXOrientationOrthogonal;
    int staggerAxis = TMXStaggerAxisY;
    int staggerIndex = TMXStaggerIndexOdd;
    int hexSideLength = 0;
    ValueMap properties;
    RefPtr<TMXTilesetInfo> tileset;

    const Size& layerSize() const { return _layerSize; }
    // A new size keeps the gids at the coordinates both sizes hold; false
    // (and nothing changed) for a size that is negative or too large.
    bool resize(const Size& size);
    // Drops the gids: every tile reads empty and writes are refused.
    void release()
    {
        _tiles.clear();
        _tiles.shrink_to_fit();
        ++_revision;
    }
    bool holdsGids() const { return !_tiles.empty(); }

    // The index of a coordinate inside the layer, or -1.
    long indexOf(const Vec2& pos) const;
    Vec2 coordinateOf(size_t index) const;
    // The tile id at a coordinate (0 outside); flags receives its flip bits.
    uint32_t gidAt(const Vec2& pos, TMXTileFlags* flags = nullptr) const;
    uint32_t rawAt(size_t index) const { return _tiles[index]; }
    // Whether a gid (flip bits aside) is empty or a tile of the tile set.
    bool accepts(uint32_t gid) const;
    // Stores gid | flags at a coordinate; false (logged) outside the layer or
    // for a gid the tile set does not hold.
    bool store(const Vec2& pos, uint32_t gid, uint32_t flags);
    // Replaces the gids from the first tile on with count gids (at most the
    // layer's size); the tiles after them become empty. false, and nothing
    // changed, when any gid is refused by accepts; failedIndex receives it.
    bool replace(const uint32_t* gids, size_t count, size_t* failedIndex);
    size_t tileCount() const { return _tiles.size(); }
    // Counts the changes of the gids and the layer's size.
    uint64_t revision() const { return _revision; }

    // The position of a tile's bottom-left corner in the layer.
    Vec2 positionAt(const Vec2& pos) const;
    // Sets a sprite's rectangle, position and flips for a gid at a coordinate.
    void place(Sprite* sprite, const Vec2& pos, uint32_t gid) const;
    // The layer's content size for its orientation.
    Size contentSize() const;
    // Whether a tile is drawn: a hexagonal tile turned by 60 degrees (the
    // diagonal bit on such maps) is not.
    bool drawn(uint32_t raw) const
    {
        return !(orientation == TMXOrientationHexagonal && (raw & TMXTileDiagonalFlag));
    }
    // The sprite of a tile, a child of the layer tagged with the tile's
    // index, made from the texture when missing; null for an empty tile or
    // a coordinate outside. Found by the tile's index, whatever the number
    // of the layer's children.
    Sprite* spriteAt(Node* layer, Texture2D* texture, const Vec2& pos);
    // After a gid changed: its sprite follows it, or leaves for an empty tile.
    void refreshSprite(Node* layer, const Vec2& pos);
    // Sprite entries compared while finding tiles' sprites, over the grid's
    // life: the work of the lookups.
    uint64_t spriteLookupWork() const { return _spriteLookupWork; }
    // The property of that name; the null value when there is none.
    Value property(const std::string& propertyName) const;

private:
    bool shifted(float rowOrColumn) const;
    // The sprite made for the tile at index while it is still the layer's
    // child under that tag; an entry whose sprite left is dropped.
    Sprite* madeSprite(Node* layer, size_t index);

    Size _layerSize;
    std::vector<uint32_t> _tiles;
    uint64_t _revision = 0;
    std::unordered_map<size_t, RefPtr<Sprite>> _sprites;
    uint64_t _spriteLookupWork = 0;
};

// The drawing of a layer's tiles from the tile set's texture (an image
// collection's from each tile's picture, one command per picture): one quad
// per non-empty tile, placed and flipped as its sprite would be, except the
// tiles that have their sprite among the layer's children (those draw
// themselves). The quads are made again only when the gids, the grid's
// geometry, the layer's children, its colour or the texture change.
class TMXTileDrawing {
public:
    void draw(Renderer* renderer, Node* layer, const TMXTileGrid& grid, Texture2D* texture, const BlendFunc& blend,
              const Color4B& color, const Mat4& transform);

private:
    struct Source {
        uint64_t revision = 0;
        const TMXTilesetInfo* tileset = nullptr;
        Size mapTileSize;
        int geometry[4] = {0, 0, 0, 0}; // orientation, stagger axis and index, hex side
        ssize_t children = 0;
        Color4B color;
        const Texture2D* texture = nullptr;
        BlendFunc blend;
        bool operator==(const Source& other) const;
    };
    // The quads of each texture the tiles draw from, in the order the
    // textures are first met.
    using Batches = std::vector<std::pair<Texture2D*, std::vector<V3F_C4B_T2F>>>;
    Batches build(Node* layer, const TMXTileGrid& grid, Texture2D* texture, const Color4B& color);

    bool _built = false;
    Source _source;
    std::vector<std::unique_ptr<TrianglesCommand>> _commands; // hold the quads between builds
};

} // namespace cc
