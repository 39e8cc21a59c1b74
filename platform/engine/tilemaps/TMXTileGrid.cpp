/*
 * Keeps the gids of one tile layer and turns them into positions, sprites and batches of quads.
 * The grid is filled from the map records by assign(), and edits go through store(), replace() or
 * resize(), each of which raises a revision number when it succeeds. The drawing half compares
 * that number, with the other inputs of its quads, to decide between rebuilding its batches and
 * reusing them. A tile may also get a sprite of its own, tagged with its index; the batches then
 * leave that tile out. Both ways of drawing share place(), so a tile looks the same in either.
 */
#include "tilemaps/TMXTileGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "2d/Director.h"
#include "2d/Sprite.h"
#include "renderer/ImageNamedBy.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

namespace cc {

namespace {

// An empty path or a missing cache gives null. The sampling mode is set on the texture itself, so
// whatever else shares that texture gets it too.
Texture2D* pictureTexture(const TMXTilesetInfo& tileset, const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const ImageNamedBy namedBy(tileset.getDefiningFile());
    Texture2D* texture = cache && !path.empty() ? cache->addImage(path) : nullptr;
    // Tiles sampled with linear filtering take in the pixels beside them in
    // the picture (spacing, margin, the next tile): a seam at each edge.
    if (texture)
        texture->setAliasTexParameters();
    return texture;
}

} // namespace

// For an image collection this is the picture of the lowest tile id that loads. It stands in as
// the layer's texture, which TMXTileDrawing::draw() needs to be non-null before it draws at all.
Texture2D* tilesetTexture(const TMXTilesetInfo* tileset)
{
    if (!tileset)
        return nullptr;
    if (!tileset->isImageCollection())
        return pictureTexture(*tileset, tileset->getSourceImage());
    for (const auto& tile : tileset->getTileImages())
        if (Texture2D* texture = pictureTexture(*tileset, tile.second.source))
            return texture;
    return nullptr;
}

// The layer's texture serves all tiles unless the tile set is an image collection. There a gid
// without a picture gives null, and build() skips such a tile.
Texture2D* tileTexture(const TMXTilesetInfo* tileset, uint32_t gid, Texture2D* layerTexture)
{
    if (!tileset || !tileset->isImageCollection())
        return layerTexture;
    const TMXTilesetInfo::TileImage* own = tileset->getTileImage(gid);
    return own ? pictureTexture(*tileset, own->source) : nullptr;
}

// A null layerInfo or mapInfo leaves the values it would have supplied as they are, while the tile
// set is replaced in either case, even by null.
void TMXTileGrid::assign(TMXTilesetInfo* set, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    ++_revision;
    tileset = set;
    if (layerInfo) {
        name = layerInfo->getName();
        _layerSize = layerInfo->getLayerSize();
        // Moving empties the info's own tile list, so this is only done for an info marked as not
        // read again.
        if (layerInfo->areTilesHandedOver())
            _tiles = std::move(layerInfo->getTiles());
        else
            _tiles = layerInfo->getTiles();
        // Pads with 0, the empty tile, or cuts, so that the list holds exactly width x height
        // entries whatever the info carried.
        _tiles.resize(size_t(_layerSize.width) * size_t(_layerSize.height));
        properties = layerInfo->getProperties();
    }
    if (mapInfo) {
        mapTileSize = mapInfo->getTileSize();
        orientation = mapInfo->getOrientation();
        staggerAxis = mapInfo->getStaggerAxis();
        staggerIndex = mapInfo->getStaggerIndex();
        hexSideLength = mapInfo->getHexSideLength();
    }
}

// Keeps the tiles that lie in both the old and the new area at the same column and row; new cells
// start empty. A refused size changes nothing.
bool TMXTileGrid::resize(const Size& size)
{
    const double width = std::floor(size.width), height = std::floor(size.height);
    const double limit = double(TMXMapInfo::kMaxLayerTiles);
    // The test is written as a negated "all in range" so that NaN, which fails every comparison,
    // is refused too. It also comes before the casts to size_t, which are undefined for negative
    // or huge values.
    if (!(width >= 0 && height >= 0 && width <= limit && height <= limit && width * height <= limit)) {
        log("TMX: layer size %gx%g refused", double(size.width), double(size.height));
        return false;
    }
    ++_revision;
    std::vector<uint32_t> tiles(size_t(width) * size_t(height));
    const size_t oldWidth = size_t(_layerSize.width);
    for (size_t y = 0; y < size_t(height) && y < size_t(_layerSize.height); ++y)
        for (size_t x = 0; x < size_t(width) && x < oldWidth; ++x)
            if (y * oldWidth + x < _tiles.size())
                tiles[y * size_t(width) + x] = _tiles[y * oldWidth + x];
    _layerSize = Size(float(width), float(height));
    _tiles.swap(tiles);
    _sprites.clear(); // the layer drops its tile sprites
    return true;
}

// Fractions are dropped: in a layer 10 wide, (2.7, 1.2) gives 1 * 10 + 2 = 12. Anything outside
// the layer, NaN included, gives -1, which callers must check before indexing.
long TMXTileGrid::indexOf(const Vec2& pos) const
{
    if (!(pos.x >= 0 && pos.y >= 0 && pos.x < _layerSize.width && pos.y < _layerSize.height))
        return -1;
    const size_t index = size_t(pos.y) * size_t(_layerSize.width) + size_t(pos.x);
    return index < _tiles.size() ? long(index) : -1;
}

// The inverse of indexOf() for whole coordinates: with 10 columns, index 23 is column 3, row 2. A
// width of 0 counts as 1 to avoid dividing by zero.
Vec2 TMXTileGrid::coordinateOf(size_t index) const
{
    const size_t width = _layerSize.width > 0 ? size_t(_layerSize.width) : 1;
    return Vec2(float(index % width), float(index / width));
}

// Splits the stored value: 0x80000005 returns gid 5 with the horizontal flag. A position outside
// the layer reads as gid 0 with no flags, the same as an empty tile.
uint32_t TMXTileGrid::gidAt(const Vec2& pos, TMXTileFlags* flags) const
{
    const long index = indexOf(pos);
    const uint32_t raw = index < 0 ? 0 : _tiles[size_t(index)];
    if (flags)
        *flags = static_cast<TMXTileFlags>(raw & TMXTileFlipBits);
    return raw & TMXTileIdMask;
}

// Gid 0 passes because it clears a tile. With a first gid of 101 and 50 tiles, 101 to 150 pass;
// when the count is unknown (0), anything from 101 up does.
bool TMXTileGrid::accepts(uint32_t gid) const
{
    gid &= TMXTileIdMask;
    if (gid == 0 || !tileset)
        return true;
    const uint32_t first = tileset->getFirstGid();
    const uint32_t count = tileset->getTileCount();
    // The lower bound has to be tested first, since the unsigned subtraction would wrap for a
    // smaller gid.
    return gid >= first && (count == 0 || gid - first < count);
}

bool TMXTileGrid::store(const Vec2& pos, uint32_t gid, uint32_t flags)
{
    const long index = indexOf(pos);
    if (index < 0) {
        log("TMX: tile (%g, %g) is outside layer %s", double(pos.x), double(pos.y), name.c_str());
        return false;
    }
    if (!accepts(gid)) {
        log("TMX: gid %u is not a tile of the tile set of layer %s", unsigned(gid & TMXTileIdMask), name.c_str());
        return false;
    }
    // The flip bits come from flags alone; any that are set in gid are dropped.
    _tiles[size_t(index)] = (gid & TMXTileIdMask) | (flags & TMXTileFlipBits);
    ++_revision;
    return true;
}

// Values are stored raw, flip bits included. Gids beyond the layer's size are ignored, and if
// there are fewer, the remaining tiles become empty.
bool TMXTileGrid::replace(const uint32_t* gids, size_t count, size_t* failedIndex)
{
    const size_t n = std::min(count, _tiles.size());
    // All gids are checked before the first is copied, so a refusal leaves the grid untouched.
    // failedIndex is written only in that case.
    for (size_t i = 0; i < n; ++i)
        if (!accepts(gids[i])) {
            if (failedIndex)
                *failedIndex = i;
            return false;
        }
    std::copy(gids, gids + n, _tiles.begin());
    std::fill(_tiles.begin() + long(n), _tiles.end(), 0u);
    ++_revision;
    return true;
}

// Tells whether a staggered row or column is the one moved by half a tile: 1, 3, 5 for the odd
// setting, 0, 2, 4 for the even one. It expects a whole number, which positionAt() ensures by
// flooring.
bool TMXTileGrid::shifted(float rowOrColumn) const
{
    const bool odd = std::fmod(std::fabs(rowOrColumn), 2.0f) == 1.0f;
    return staggerIndex == TMXStaggerIndexOdd ? odd : !odd;
}

// Gives the lower left corner of a tile's cell. Rows count down from the top while y grows upward,
// hence rowsBelow: in an orthogonal layer of 10 rows with tiles 32 high, row 0 sits at y = 9 * 32
// = 288.
Vec2 TMXTileGrid::positionAt(const Vec2& pos) const
{
    const float tw = mapTileSize.width, th = mapTileSize.height;
    const float column = std::floor(pos.x), row = std::floor(pos.y);
    const float rowsBelow = _layerSize.height - row - 1;
    switch (orientation) {
    case TMXOrientationIsometric:
        // The diamond's lowest tile (the last column of the last row) sits at 0.
        return Vec2(tw / 2 * (_layerSize.width + column - row - 1),
                    th / 2 * (_layerSize.width + _layerSize.height - column - row - 2));
    case TMXOrientationStaggered:
    case TMXOrientationHexagonal: {
        // A staggered map is a hexagonal one whose sides have no length.
        const float side = orientation == TMXOrientationHexagonal ? float(hexSideLength) : 0.0f;
        if (staggerAxis == TMXStaggerAxisX) {
            const float down = shifted(column) ? th / 2 : 0.0f;
            // Unshifted columns are raised by half a tile instead of shifted ones being lowered
            // below 0, so the bottom row's lowest tiles rest at y = 0.
            return Vec2(column * (tw + side) / 2, rowsBelow * th + th / 2 - down);
        }
        const float right = shifted(row) ? tw / 2 : 0.0f;
        // Rows overlap: tiles 32 high with a side length of 16 advance by 24 for each row.
        return Vec2(column * tw + right, rowsBelow * (th + side) / 2);
    }
    default:
        return Vec2(column * tw, rowsBelow * th);
    }
}

// Must agree with positionAt(). On the staggered axis, each tile adds one step and the last adds
// what sticks out past its step: 3 rows 32 high with side 16 take 3 * 24 + 8 = 80, the same as the
// top row's 48 plus its height of 32.
Size TMXTileGrid::contentSize() const
{
    const float tw = mapTileSize.width, th = mapTileSize.height;
    const float w = _layerSize.width, h = _layerSize.height;
    switch (orientation) {
    case TMXOrientationIsometric:
        return Size((w + h) * tw / 2, (w + h) * th / 2);
    case TMXOrientationStaggered:
    case TMXOrientationHexagonal: {
        const float side = orientation == TMXOrientationHexagonal ? float(hexSideLength) : 0.0f;
        if (staggerAxis == TMXStaggerAxisX)
            return Size(w * (tw + side) / 2 + (tw - side) / 2, h * th + th / 2);
        return Size(w * tw + tw / 2, h * (th + side) / 2 + (th - side) / 2);
    }
    default:
        return Size(w * tw, h * th);
    }
}

// The sprite may have shown another tile before, as the scratch sprite in build() and the one in
// refreshSprite() do, so every setting that depends on the gid is written again. The texture has
// to be set beforehand, because a collection's rectangle is cut to its size.
void TMXTileGrid::place(Sprite* sprite, const Vec2& pos, uint32_t gid) const
{
    if (tileset && tileset->isImageCollection()) {
        // An image collection's tile is drawn from the part of its rectangle
        // on the picture, whatever size its <image> gave.
        const Texture2D* texture = sprite->getTexture();
        const Rect rect = tileset->getRectForGID(gid);
        const Size picture = texture ? Size(float(texture->getPixelsWide()), float(texture->getPixelsHigh())) : Size();
        sprite->setTextureRect(picture.width > 0 && picture.height > 0 ? tileset->cutToPicture(rect, picture) : rect);
    } else if (tileset) {
        sprite->setTextureRect(tileset->getRectForGID(gid));
    }
    Vec2 position = positionAt(pos);
    if (tileset)
        position += Vec2(tileset->getTileOffset().x, -tileset->getTileOffset().y);
    const uint32_t flags = gid & TMXTileFlipBits;
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0);
    if (flags & TMXTileDiagonalFlag) {
        // A diagonal flip turns the tile about its centre.
        const Size& size = sprite->getContentSize();
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // A quarter turn swaps width and height: a 32 x 64 tile then covers 64 x 32, so its centre
        // lies (32, 16) from the corner, which is half the height and half the width.
        sprite->setPosition(position + Vec2(size.height / 2, size.width / 2));
        const uint32_t hv = flags & (TMXTileHorizontalFlag | TMXTileVerticalFlag);
        // Swapping a tile's axes equals a quarter turn plus a mirroring. One further flip cancels
        // the mirroring and leaves a plain turn; none or both keep it, hence setFlippedX in the
        // last two cases.
        if (hv == TMXTileHorizontalFlag) {
            sprite->setRotation(90);
        } else if (hv == TMXTileVerticalFlag) {
            sprite->setRotation(270);
        } else if (hv == (TMXTileHorizontalFlag | TMXTileVerticalFlag)) {
            sprite->setRotation(90);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270);
            sprite->setFlippedX(true);
        }
        return;
    }
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(position);
    sprite->setFlippedX((flags & TMXTileHorizontalFlag) != 0);
    sprite->setFlippedY((flags & TMXTileVerticalFlag) != 0);
}

} // namespace cc

namespace cc {

// Returns the remembered sprite of a tile only while it is still a child of this layer and carries
// the tile's index as its tag. If it was removed or retagged elsewhere, the entry is forgotten and
// the tile counts as having no sprite.
Sprite* TMXTileGrid::madeSprite(Node* layer, size_t index)
{
    // Also keeps bucket() below from being asked of a table that has no buckets yet.
    if (_sprites.empty())
        return nullptr;
    _spriteLookupWork += std::max<size_t>(1, _sprites.bucket_size(_sprites.bucket(index)));
    auto found = _sprites.find(index);
    if (found == _sprites.end())
        return nullptr;
    Sprite* sprite = found->second.get();
    if (sprite->getParent() == layer && sprite->getTag() == int(index))
        return sprite;
    _sprites.erase(found);
    return nullptr;
}

// Makes the tile's sprite on first request and returns the same one afterwards. Positions outside
// the layer and empty tiles give null.
Sprite* TMXTileGrid::spriteAt(Node* layer, Texture2D* texture, const Vec2& pos)
{
    const long index = indexOf(pos);
    if (index < 0 || (_tiles[size_t(index)] & TMXTileIdMask) == 0)
        return nullptr;
    if (Sprite* existing = madeSprite(layer, size_t(index)))
        return existing;
    const uint32_t raw = _tiles[size_t(index)];
    Sprite* tile = Sprite::createWithTexture(tileTexture(tileset, raw, texture), Rect());
    if (!tile)
        return nullptr;
    place(tile, coordinateOf(size_t(index)), raw);
    if (!drawn(raw))
        tile->setVisible(false);
    // The index is both z-order and tag. The z-order puts later tiles over earlier ones, and
    // build() uses the tag to leave the tile out of the batches. The added child also changes the
    // child count, which makes draw() rebuild them.
    layer->addChild(tile, int(index), int(index));
    _sprites[size_t(index)] = tile;
    return tile;
}

// Brings an existing sprite in line with the stored gid, so it has to run after the gid is
// changed. A tile without a sprite is left to the batches.
void TMXTileGrid::refreshSprite(Node* layer, const Vec2& pos)
{
    const long index = indexOf(pos);
    Sprite* sprite = index < 0 ? nullptr : madeSprite(layer, size_t(index));
    if (!sprite)
        return;
    const uint32_t raw = _tiles[size_t(index)];
    if ((raw & TMXTileIdMask) == 0) {
        // The entry goes first; the layer, found to be the sprite's parent by madeSprite(), still
        // holds the sprite for the removal that follows.
        _sprites.erase(size_t(index));
        layer->removeChild(sprite, true);
        return;
    }
    if (tileset && tileset->isImageCollection())
        sprite->setTexture(tileTexture(tileset, raw, nullptr));
    place(sprite, pos, raw);
    if (!drawn(raw))
        sprite->setVisible(false);
}

Value TMXTileGrid::property(const std::string& propertyName) const
{
    auto it = properties.find(propertyName);
    return it != properties.end() ? it->second : Value();
}

// Covers the inputs of the built quads and their commands. The transform and the global z-order
// are missing on purpose: draw() hands both to reinit() without a rebuild.
bool TMXTileDrawing::Source::operator==(const Source& other) const
{
    return revision == other.revision && tileset == other.tileset && mapTileSize.equals(other.mapTileSize) &&
           std::equal(geometry, geometry + 4, other.geometry) && children == other.children &&
           color == other.color && texture == other.texture && blend == other.blend;
}

void TMXTileDrawing::draw(Renderer* renderer, Node* layer, const TMXTileGrid& grid, Texture2D* texture,
                          const BlendFunc& blend, const Color4B& color, const Mat4& transform)
{
    if (!renderer || !texture || !grid.holdsGids())
        return;
    const Source now{grid.revision(), grid.tileset.get(), grid.mapTileSize,
                     {grid.orientation, grid.staggerAxis, grid.staggerIndex, grid.hexSideLength},
                     layer->getChildrenCount(), color, texture, blend};
    if (!_built || !(now == _source)) {
        Batches batches = build(layer, grid, texture, color);
        // Existing command objects are reused by position, and those beyond the new number of
        // batches are destroyed.
        _commands.resize(batches.size());
        for (size_t i = 0; i < batches.size(); ++i) {
            if (!_commands[i])
                _commands[i] = std::make_unique<TrianglesCommand>();
            _commands[i]->initQuads(layer->getGlobalZOrder(), batches[i].first, blend, std::move(batches[i].second),
                                    transform);
        }
        _source = now;
        _built = true;
    } else {
        for (auto& command : _commands)
            command->reinit(layer->getGlobalZOrder(), transform);
    }
    for (auto& command : _commands)
        if (!command->getVertices().empty())
            renderer->addCommand(command.get(), layer);
}

// Each tile is placed on a scratch sprite of the layer's colour, whose
// quad, moved by the sprite's transform, is the tile's.
TMXTileDrawing::Batches TMXTileDrawing::build(Node* layer, const TMXTileGrid& grid, Texture2D* texture,
                                              const Color4B& color)
{
    Batches batches;
    std::unordered_set<int> drawnBySprites;
    // A sprite child with a tag of 0 or more claims the tile of that index, even while it is
    // invisible, so a hidden sprite hides its tile.
    for (Node* child : layer->getChildren())
        if (dynamic_cast<Sprite*>(child) && child->getTag() >= 0)
            drawnBySprites.insert(child->getTag());
    RefPtr<Sprite> scratch = Sprite::createWithTexture(texture, Rect());
    if (!scratch)
        return batches;
    scratch->setColor(Color3B(color.r, color.g, color.b));
    scratch->setOpacity(color.a);
    // The batch of each texture, found by the tile's local id: an image
    // collection's tiles each name their picture.
    const bool collection = grid.tileset && grid.tileset->isImageCollection();
    std::unordered_map<uint32_t, long> batchOfId;
    std::unordered_map<const Texture2D*, size_t> batchOfTexture;
    // Gives the index of the batch a tile belongs to, or -1 when its picture is missing. That -1
    // is remembered as well, so the picture is looked up once per build and not for each tile
    // using it.
    auto batchFor = [&](uint32_t raw) -> long {
        if (!collection) {
            if (batches.empty())
                batches.emplace_back(texture, std::vector<V3F_C4B_T2F>());
            return 0;
        }
        const uint32_t id = raw & TMXTileIdMask;
        auto known = batchOfId.find(id);
        if (known != batchOfId.end())
            return known->second;
        Texture2D* own = tileTexture(grid.tileset.get(), raw, texture);
        long batch = -1;
        if (own) {
            // The current size is the index the new batch will get, so the batch must be appended
            // right after a successful emplace.
            auto found = batchOfTexture.emplace(own, batches.size());
            if (found.second)
                batches.emplace_back(own, std::vector<V3F_C4B_T2F>());
            batch = long(found.first->second);
        }
        batchOfId.emplace(id, batch);
        return batch;
    };
    for (size_t i = 0; i < grid.tileCount(); ++i) {
        const uint32_t raw = grid.rawAt(i);
        if ((raw & TMXTileIdMask) == 0 || !grid.drawn(raw) || drawnBySprites.count(int(i)))
            continue;
        const long batch = batchFor(raw);
        if (batch < 0)
            continue;
        Texture2D* own = batches[size_t(batch)].first;
        // Has to precede place(), which reads the sprite's texture to cut a collection's
        // rectangle.
        if (scratch->getTexture() != own)
            scratch->setTexture(own);
        grid.place(scratch, grid.coordinateOf(i), raw);
        V3F_C4B_T2F_Quad quad = scratch->getQuad();
        const Mat4& toLayer = scratch->getNodeToParentTransform();
        // Coordinates sit half a texel inside the tile's edges, so that
        // linear sampling never reaches the neighbouring tile or the spacing
        // between tiles, whatever the scale and the (fractional) position.
        const float halfS = 0.5f / static_cast<float>(std::max(1, own->getPixelsWide()));
        const float halfT = 0.5f / static_cast<float>(std::max(1, own->getPixelsHigh()));
        // The middle tells which way is inward for each corner, so the inset also works for
        // flipped tiles, whose left edge has the larger coordinate.
        const float middleS = (quad.tl.texCoords.u + quad.br.texCoords.u) / 2;
        const float middleT = (quad.tl.texCoords.v + quad.br.texCoords.v) / 2;
        std::vector<V3F_C4B_T2F>& vertices = batches[size_t(batch)].second;
        for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            toLayer.transformPoint(&corner->vertices);
            Tex2F& at = corner->texCoords;
            // On a picture 64 pixels wide, a tile spanning 0 to 0.5 is drawn from about 0.0078 to
            // 0.4922. A tile only one texel wide is left alone, as the inset would shrink it to
            // nothing.
            if (std::abs(at.u - middleS) > halfS)
                at.u += at.u < middleS ? halfS : -halfS;
            if (std::abs(at.v - middleT) > halfT)
                at.v += at.v < middleT ? halfT : -halfT;
            vertices.push_back(*corner);
        }
    }
    return batches;
}

} // namespace cc
