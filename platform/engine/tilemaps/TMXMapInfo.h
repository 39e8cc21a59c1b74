// The records a TMX map file is read into: tile sets, layers and the map
// itself. Real: the reader (tinyxml2) takes orthogonal, isometric, staggered
// and hexagonal maps, embedded and external (.tsx) tile sets, layer data as
// XML tiles, csv, or base64 raw, zlib or gzip, object groups with shapes and
// typed properties, and tile properties. A map whose layer is larger than
// kMaxLayerTiles (or whose layers together pass kMaxMapTiles), whose data
// does not hold exactly width x height tiles, or whose compressed data
// inflates past that size is refused whole with a logged error. A tile set
// whose <image> gives no size takes the picture's own; an image collection
// (a picture per tile, optionally a rectangle of it) draws each tile from
// its own picture. Simplified: image
// layers are skipped, and infinite maps (chunked data) and zstd-compressed
// layers are refused, each logged in the map author's words.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Field.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "tilemaps/TMXObjectGroup.h"

namespace cc {

// The encoding of the last layer read (getLayerAttribs).
enum {
    TMXLayerDataPlain = 1 << 0,
    TMXLayerDataBase64 = 1 << 1,
    TMXLayerDataGzip = 1 << 2,
    TMXLayerDataZlib = 1 << 3,
    TMXLayerDataCsv = 1 << 4,
};

// The element whose properties the reader is filling (getParentElement).
enum {
    TMXParentNone,
    TMXParentMap,
    TMXParentLayer,
    TMXParentObjectGroup,
    TMXParentObject,
    TMXParentTile,
};

// Map orientations (getOrientation) and the stagger settings.
enum {
    TMXOrientationOrthogonal,
    TMXOrientationHexagonal,
    TMXOrientationIsometric,
    TMXOrientationStaggered,
};

enum {
    TMXStaggerAxisX,
    TMXStaggerAxisY,
};

enum {
    TMXStaggerIndexOdd,
    TMXStaggerIndexEven,
};

// The flip bits of a gid; the rest is the tile id.
enum TMXTileFlags_ : uint32_t {
    TMXTileHorizontalFlag = 0x80000000u,
    TMXTileVerticalFlag = 0x40000000u,
    TMXTileDiagonalFlag = 0x20000000u,
    TMXTileFlipBits = TMXTileHorizontalFlag | TMXTileVerticalFlag | TMXTileDiagonalFlag,
    TMXTileIdMask = ~TMXTileFlipBits,
};
using TMXTileFlags = TMXTileFlags_;

class TMXTilesetInfo : public Ref {
public:
    CC_FIELD_REF(std::string, _name, Name, {})
    CC_FIELD(uint32_t, _firstGid, FirstGid, 0)
    CC_FIELD_REF(Size, _tileSize, TileSize, {})
    CC_FIELD(int, _spacing, Spacing, 0)
    CC_FIELD(int, _margin, Margin, 0)
    CC_FIELD_REF(Vec2, _tileOffset, TileOffset, {})
    // The image file, resolved against the tile set's own file.
    CC_FIELD_REF(std::string, _sourceImage, SourceImage, {})
    CC_FIELD_REF(std::string, _originSourceImage, OriginSourceImage, {})
    CC_FIELD_REF(Size, _imageSize, ImageSize, {})
    // The file the tile set is written in: its .tsx, else the map.
    CC_FIELD_REF(std::string, _definingFile, DefiningFile, {})
    // Tiles per row as the tile set states it; 0 when it does not.
    CC_FIELD(int, _columns, Columns, 0)

    // A tile of an image collection: its own picture, resolved against the
    // tile set's file, and the rectangle of it the tile shows (the whole
    // picture unless the tile names one).
    struct TileImage {
        std::string source;
        Rect rect;
    };
    // The tiles of an image collection by their id in the tile set.
    void setTileImage(uint32_t id, TileImage image) { _tileImages[id] = std::move(image); }
    const std::map<uint32_t, TileImage>& getTileImages() const { return _tileImages; }
    // The picture of a gid (flip bits ignored) in an image collection; null
    // for a tile without one.
    const TileImage* getTileImage(uint32_t gid) const;
    // A tile set of single images: no picture of its own, its tiles' instead.
    bool isImageCollection() const { return _sourceImage.empty() && !_tileImages.empty(); }
    // The picture a gid is drawn from: its own in an image collection, else
    // the tile set's.
    const std::string& getSourceImageForGID(uint32_t gid) const;

    // The image rectangle of a gid (flip bits ignored): in an image
    // collection the tile's own, else in rows of the stated columns, or of
    // as many tiles as fit the image width (at least one).
    Rect getRectForGID(uint32_t gid) const;
    // Tiles in the image (in an image collection, up to its highest id); 0
    // when the image size is unknown.
    uint32_t getTileCount() const;
    // The part of a tile's rectangle that lies on its picture of `picture`
    // pixels; the first rectangle of the tile set that is cut is logged.
    Rect cutToPicture(const Rect& rect, const Size& picture) const;

private:
    std::map<uint32_t, TileImage> _tileImages;
    mutable bool _cutSaid = false;
};

class TMXLayerInfo : public Ref {
public:
    CC_FIELD_REF(std::string, _name, Name, {})
    CC_FIELD_REF(Size, _layerSize, LayerSize, {})
    CC_FLAG(_visible, Visible, true)
    CC_FIELD(unsigned char, _opacity, Opacity, 255)
    CC_FIELD_REF(Vec2, _offset, Offset, {})

    void setProperties(ValueMap properties) { _properties = std::move(properties); }
    ValueMap& getProperties() { return _properties; }
    // width x height gids, row by row from the top.
    std::vector<uint32_t>& getTiles() { return _tiles; }
    const std::vector<uint32_t>& getTiles() const { return _tiles; }
    // Set by a map on the info it read for itself, which nothing reads
    // after: the layer built from it takes the tiles instead of a copy.
    void setTilesHandedOver(bool handedOver) { _tilesHandedOver = handedOver; }
    bool areTilesHandedOver() const { return _tilesHandedOver; }

protected:
    ValueMap _properties;
    std::vector<uint32_t> _tiles;
    bool _tilesHandedOver = false;
};

class TMXMapInfo : public Ref {
public:
    // The largest layer (width x height tiles) a map may have.
    static constexpr uint64_t kMaxLayerTiles = uint64_t(1) << 22;
    // The most tiles all layers of a map may hold together.
    static constexpr uint64_t kMaxMapTiles = uint64_t(1) << 24;

    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    CC_FIELD(int, _orientation, Orientation, TMXOrientationOrthogonal)
    CC_FIELD(int, _staggerAxis, StaggerAxis, TMXStaggerAxisY)
    CC_FIELD(int, _staggerIndex, StaggerIndex, TMXStaggerIndexOdd)
    CC_FIELD(int, _hexSideLength, HexSideLength, 0)
    CC_FIELD_REF(Size, _mapSize, MapSize, {})
    CC_FIELD_REF(Size, _tileSize, TileSize, {})
    CC_FIELD(int, _parentElement, ParentElement, TMXParentNone)
    CC_FIELD(int, _parentGID, ParentGID, 0)
    CC_FIELD(int, _layerAttribs, LayerAttribs, TMXLayerDataPlain)
    CC_FLAG(_storingCharacters, StoringCharacters, false)
    CC_FIELD_REF(std::string, _currentString, CurrentString, {})
    CC_FIELD_REF(std::string, _TMXFileName, TMXFileName, {})
    CC_FIELD_REF(std::string, _externalTilesetFileName, ExternalTilesetFileName, {})

    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& tileProperties) { _tileProperties = tileProperties; }

    // The folder that relative file names of the map resolve against.
    const std::string& getResources() const { return _resources; }

protected:
    void reset();

    std::string _resources;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

} // namespace cc
