/*
 * Reads navigation settings from JSON and turns a list of triangles into a Detour tile cache and
 * the mesh built from it. Settings are checked first; the build then sizes a tile grid over the
 * geometry's bounds, voxelises each tile with Recast and stores the resulting layers in the cache.
 * In a second pass the cache builds mesh tiles from those layers, calling back into the compressor
 * and the polygon flag step defined here. Those helpers belong to the same object as the cache,
 * because the cache works through pointers to them. A failed build leaves neither cache nor mesh
 * behind.
 */
#include "navmesh/NavMeshBuilder.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/JsonText.h"

namespace cc {

namespace {

// Layers a tile may stack (floors above each other).
constexpr int kLayersPerTile = 4;
// The polygon flag every walkable polygon carries; the default query filter
// includes it.
constexpr unsigned short kWalkFlag = 0x01;

// Layers stay as they are: the cache keeps them in memory only.
struct PlainCompressor : dtTileCacheCompressor {
    // A plain copy never grows, so the input size is also the upper bound.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override
    {
        if (bufferSize > maxCompressedSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, bufferSize);
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override
    {
        // The stored size is the unpacked size, so this one comparison tells whether the copy
        // fits.
        if (compressedSize > maxBufferSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, compressedSize);
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Walkable polygons get the walk flag; the rest none. Every tile is offered
// the links; Detour keeps those that start inside it.
struct WalkFlags : dtTileCacheMeshProcess {
    // Flattens the links into the parallel arrays Detour expects: six floats per link in verts and
    // one entry per link in each of the others. Index i must mean the same link in all of them, so
    // a new property has to be pushed here for every link.
    explicit WalkFlags(const std::vector<NavMeshLink>& links)
    {
        for (const NavMeshLink& link : links) {
            verts.insert(verts.end(), {link.start.x, link.start.y, link.start.z, link.end.x, link.end.y, link.end.z});
            radii.push_back(link.radius);
            directions.push_back(link.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
            areas.push_back(DT_TILECACHE_WALKABLE_AREA);
            flags.push_back(kWalkFlag);
            // The size is taken before the push, so the ids run 0, 1, 2 in the order of the
            // settings' links.
            ids.push_back(static_cast<unsigned int>(ids.size()));
        }
    }
    // The cache calls this for a tile after forming its polygons and before creating its mesh
    // data. That also happens when an obstacle makes it rebuild a tile, so the arrays must live as
    // long as the cache.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override
    {
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? kWalkFlag : 0;
        if (radii.empty())
            return;
        // Only pointers are handed over; the arrays must not be resized while Detour reads them.
        params->offMeshConVerts = verts.data();
        params->offMeshConRad = radii.data();
        params->offMeshConDir = directions.data();
        params->offMeshConAreas = areas.data();
        params->offMeshConFlags = flags.data();
        params->offMeshConUserID = ids.data();
        params->offMeshConCount = static_cast<int>(radii.size());
    }

    std::vector<float> verts;
    std::vector<float> radii;
    std::vector<unsigned char> directions;
    std::vector<unsigned char> areas;
    std::vector<unsigned short> flags;
    std::vector<unsigned int> ids;
};

// A JSON array of three numbers.
bool readPoint(const rapidjson::Value& value, Vec3* out)
{
    // The target is written only after all three numbers have been read, so a malformed point
    // leaves it as it was.
    if (!value.IsArray() || value.Size() != 3)
        return false;
    float c[3];
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        if (!value[i].IsNumber())
            return false;
        c[i] = static_cast<float>(value[i].GetDouble());
    }
    out->set(c[0], c[1], c[2]);
    return true;
}

// Appends links as it goes: when an entry is malformed, those before it are already in the list.
// The caller therefore passes the list of a working copy that it drops on failure.
bool readLinks(const rapidjson::Value& list, float defaultRadius, std::vector<NavMeshLink>* links)
{
    if (!list.IsArray())
        return false;
    for (const auto& entry : list.GetArray()) {
        NavMeshLink link;
        link.radius = defaultRadius;
        // Membership is tested before indexing, since rapidjson's operator[] requires the member
        // to exist. The order of these conditions matters.
        if (!entry.IsObject() || !entry.HasMember("start") || !entry.HasMember("end") ||
            !readPoint(entry["start"], &link.start) || !readPoint(entry["end"], &link.end))
            return false;
        if (entry.HasMember("radius")) {
            if (!entry["radius"].IsNumber() || entry["radius"].GetDouble() <= 0)
                return false;
            link.radius = static_cast<float>(entry["radius"].GetDouble());
        }
        if (entry.HasMember("bidirectional")) {
            if (!entry["bidirectional"].IsBool())
                return false;
            link.bidirectional = entry["bidirectional"].GetBool();
        }
        links->push_back(link);
    }
    return true;
}

// Three floats per vertex and three vertex indices per triangle. The bounds are set only when
// there is at least one vertex.
struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    float bmin[3];
    float bmax[3];
};

Geometry toGeometry(const std::vector<Vec3>& triangles)
{
    Geometry g;
    // Drops an incomplete last triangle: 8 points give 8 / 3 * 3 = 6, so two triangles. Corners
    // are not shared between triangles, which is why index i is simply point i.
    const size_t count = triangles.size() / 3 * 3;
    for (size_t i = 0; i < count; ++i) {
        g.verts.insert(g.verts.end(), {triangles[i].x, triangles[i].y, triangles[i].z});
        g.tris.push_back(static_cast<int>(i));
    }
    if (!g.verts.empty())
        rcCalcBounds(g.verts.data(), static_cast<int>(count), g.bmin, g.bmax);
    return g;
}

// The triangles whose box overlaps [bmin, bmax] on x and z.
std::vector<int> trianglesIn(const Geometry& g, const float* bmin, const float* bmax)
{
    std::vector<int> out;
    // The overlap test includes touching edges, and a triangle that crosses a border is returned
    // for every tile it reaches. The result holds indices into the shared vertex array, not copies
    // of the vertices.
    for (size_t t = 0; t + 2 < g.tris.size(); t += 3) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int c = 0; c < 3; ++c) {
            const float* v = &g.verts[3 * g.tris[t + c]];
            lo[0] = std::min(lo[0], v[0]); hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]); hi[1] = std::max(hi[1], v[2]);
        }
        if (hi[0] >= bmin[0] && lo[0] <= bmax[0] && hi[1] >= bmin[2] && lo[1] <= bmax[2])
            out.insert(out.end(), {g.tris[t], g.tris[t + 1], g.tris[t + 2]});
    }
    return out;
}

// Owns the intermediate Recast objects of one tile, so that each early return in the build frees
// whatever was allocated up to then. The free functions accept null.
struct RecastTile {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcHeightfieldLayerSet* layers = nullptr;
    ~RecastTile()
    {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeHeightfieldLayerSet(layers);
    }
};

// Voxelises one tile and adds its layers to the cache. False on a Recast or
// cache failure; a tile without walkable cells adds nothing and succeeds.
bool buildTile(rcContext* ctx, const Geometry& g, const rcConfig& base, int tx, int ty, dtTileCache* cache)
{
    // The box is the tile plus a border on each side. With cells of 0.3, 48 cells per tile and a
    // border of 5, tile 1 runs from 14.4 - 1.5 = 12.9 to 28.8 + 1.5 = 30.3 past the origin: 17.4,
    // which is the 58 cells of cfg.width. The vertical bounds stay those of the whole geometry.
    rcConfig cfg = base;
    const float tileWorld = cfg.tileSize * cfg.cs;
    cfg.bmin[0] = g.bmin[0] + tx * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmin[2] = g.bmin[2] + ty * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = g.bmin[0] + (tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
    cfg.bmax[2] = g.bmin[2] + (ty + 1) * tileWorld + cfg.borderSize * cfg.cs;
    const std::vector<int> tris = trianglesIn(g, cfg.bmin, cfg.bmax);
    if (tris.empty())
        return true;
    const int ntris = static_cast<int>(tris.size() / 3);
    RecastTile tile;
    tile.solid = rcAllocHeightfield();
    if (!tile.solid || !rcCreateHeightfield(ctx, *tile.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    // Zero is Recast's null area; the call below marks only triangles within the slope limit, and
    // the others are rasterised as unwalkable.
    std::vector<unsigned char> areas(ntris, 0);
    const int nverts = static_cast<int>(g.verts.size() / 3);
    rcMarkWalkableTriangles(ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(ctx, g.verts.data(), nverts, tris.data(), areas.data(), ntris, *tile.solid,
                              cfg.walkableClimb))
        return false;
    // This filter can make spans walkable again when they lie within climbing height of a walkable
    // one, so it runs before the two that take walkability away from ledges and low ceilings.
    rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *tile.solid);
    rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *tile.solid);
    rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *tile.solid);
    tile.compact = rcAllocCompactHeightfield();
    if (!tile.compact ||
        !rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *tile.solid, *tile.compact))
        return false;
    // Pulls the walkable area back from walls and drops by the agent's radius in cells, so that a
    // path for the agent's centre leaves room for its body.
    if (!rcErodeWalkableArea(ctx, cfg.walkableRadius, *tile.compact))
        return false;
    // Splits floors that lie above each other into separate 2D layers and leaves the border cells
    // out of them.
    tile.layers = rcAllocHeightfieldLayerSet();
    if (!tile.layers || !rcBuildHeightfieldLayers(ctx, *tile.compact, cfg.borderSize, cfg.walkableHeight, *tile.layers))
        return false;
    // Layers past the fourth are not stored; the tile limits in the build reserve exactly this
    // many for each grid cell.
    for (int i = 0; i < std::min(tile.layers->nlayers, kLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = tile.layers->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // The header keeps these in single bytes. A layer is as wide as the tile without its
        // border, and the settings reader limits that to 240 cells.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int size = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(cache->getCompressor(), &header, layer.heights, layer.areas,
                                                 layer.cons, &data, &size)))
            return false;
        // With this flag the cache frees the data once it has accepted the tile. When it refuses,
        // the buffer is still ours and must be freed here.
        if (dtStatusFailed(cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            return false;
        }
    }
    return true;
}

// Tile references hold 22 bits for tiles and polygons; 14 go to tiles.
constexpr unsigned int kMaxTileBits = 14;
// 16384 tiles, which at four layers each leaves 4096 grid cells.
constexpr long long kMaxTiles = 1LL << kMaxTileBits;

// The smallest power of two not below v: 100 gives 128, 128 stays, 0 gives 1. The loop ends only
// for v up to 2^31; the caller has already limited it to kMaxTiles.
unsigned int nextPow2(unsigned int v)
{
    unsigned int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The position of the highest set bit: 128 gives 7. Zero gives 0.
unsigned int log2Floor(unsigned int v)
{
    unsigned int r = 0;
    while (v >>= 1)
        ++r;
    return r;
}

} // namespace

// Works on a copy and assigns it at the very end, so a rejected text changes nothing in the
// caller's settings. Keys that are absent keep the value passed in, which is how defaults survive.
// The error string may be null.
bool readNavMeshSettings(const std::string& text, NavMeshSettings* settings, std::string* error)
{
    rapidjson::Document doc;
    if (parseJsonText(doc, text).IsError() || !doc.IsObject()) {
        if (error)
            *error = "the settings are no JSON object";
        return false;
    }
    NavMeshSettings s = *settings;
    struct Key {
        const char* name;
        float* value;
        float low, high;
    };
    // The whole-number settings pass through floats so that one table can check every key. They
    // are cut toward zero afterwards: a tileSize of 48.9 becomes 48.
    float tileSize = static_cast<float>(s.tileSize), maxObstacles = static_cast<float>(s.maxObstacles),
          maxAgents = static_cast<float>(s.maxAgents);
    const Key keys[] = {{"cellSize", &s.cellSize, 0.01f, 100.0f},       {"cellHeight", &s.cellHeight, 0.01f, 100.0f},
                        {"agentHeight", &s.agentHeight, 0.0f, 1000.0f}, {"agentRadius", &s.agentRadius, 0.0f, 1000.0f},
                        {"agentMaxClimb", &s.agentMaxClimb, 0.0f, 1000.0f},
                        {"agentMaxSlope", &s.agentMaxSlope, 0.0f, 90.0f},
                        {"tileSize", &tileSize, 8.0f, 240.0f},          {"maxObstacles", &maxObstacles, 1.0f, 4096.0f},
                        {"maxAgents", &maxAgents, 1.0f, 1024.0f},       {"maxAgentRadius", &s.maxAgentRadius, 0.0f, 1000.0f}};
    for (const Key& key : keys) {
        auto member = doc.FindMember(key.name);
        if (member == doc.MemberEnd())
            continue;
        // Both limits are allowed values.
        if (!member->value.IsNumber() || member->value.GetDouble() < key.low || member->value.GetDouble() > key.high) {
            if (error)
                *error = std::string("setting \"") + key.name + "\" is out of range";
            return false;
        }
        *key.value = static_cast<float>(member->value.GetDouble());
    }
    // Read after the table, because a link without its own radius takes the agent radius, which
    // the text may just have changed. Unlike the other settings, links passed in are not kept when
    // the key is absent.
    auto links = doc.FindMember("offMeshLinks");
    s.links.clear();
    if (links != doc.MemberEnd() && !readLinks(links->value, s.agentRadius, &s.links)) {
        if (error)
            *error = "\"offMeshLinks\" is not a list of links";
        return false;
    }
    s.tileSize = static_cast<int>(tileSize);
    s.maxObstacles = static_cast<int>(maxObstacles);
    s.maxAgents = static_cast<int>(maxAgents);
    *settings = s;
    return true;
}

NavMeshTiles::NavMeshTiles() = default;

NavMeshTiles::~NavMeshTiles() { release(); }

// Can be called repeatedly, since the pointers are nulled and Detour's free functions accept null.
// The helper objects stay until the next build replaces them, by which time the cache that used
// them is gone.
void NavMeshTiles::release()
{
    dtFreeTileCache(_cache);
    _cache = nullptr;
    dtFreeNavMesh(_mesh);
    _mesh = nullptr;
}

// Replaces whatever was built before, even if the new build then fails. Pointers to the old cache
// or mesh held elsewhere are invalid after the call.
bool NavMeshTiles::build(const std::vector<Vec3>& triangles, const NavMeshSettings& s, std::string* error)
{
    release();
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        release();
        return false;
    };
    const Geometry g = toGeometry(triangles);
    if (g.tris.empty())
        return fail("no triangles");

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast counts in whole cells, rounded here to the cautious side: height and radius up, climb
    // down. With cells 0.3 high, an agent of 2.0 needs 6.67, so 7 cells; with cells 0.2 high, a
    // climb of 0.9 is 4.5, so 4.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // The border must be wider than the erosion radius, so that erosion at a tile's edge sees the
    // neighbouring geometry and adjoining tiles agree. A radius of 2 cells gives a border of 5,
    // and a 48-cell tile is voxelised as 58 by 58.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, g.bmin);
    rcVcopy(cfg.bmax, g.bmax);
    // The layers need some height around the surface.
    cfg.bmin[1] -= s.agentHeight;
    cfg.bmax[1] += s.agentHeight;

    // The tile grid, counted in 64 bits before anything is sized by it: the
    // mesh addresses at most kMaxTiles tiles (layers included).
    const double cellsX = (static_cast<double>(g.bmax[0]) - g.bmin[0]) / cfg.cs;
    const double cellsZ = (static_cast<double>(g.bmax[2]) - g.bmin[2]) / cfg.cs;
    if (!std::isfinite(cellsX) || !std::isfinite(cellsZ) || cfg.tileSize <= 0)
        return fail("the geometry or the cell size is not finite");
    // The half cell mirrors the rounding in rcCalcGridSize, so this estimate is not below the
    // integer count that follows. For 100.7 cells and tiles of 48, ceil(101.2 / 48) is 3; the grid
    // size becomes 101 and (101 + 47) / 48 is 3 too.
    const double tilesX = std::ceil((cellsX + 0.5) / cfg.tileSize), tilesZ = std::ceil((cellsZ + 0.5) / cfg.tileSize);
    if (tilesX * tilesZ * kLayersPerTile > kMaxTiles)
        return fail("too many tiles for the mesh");
    int gw = 0, gh = 0;
    rcCalcGridSize(g.bmin, g.bmax, cfg.cs, &gw, &gh);
    const int tw = (gw + cfg.tileSize - 1) / cfg.tileSize;
    const int th = (gh + cfg.tileSize - 1) / cfg.tileSize;

    dtTileCacheParams tcparams;
    std::memset(&tcparams, 0, sizeof(tcparams));
    // The cache, the mesh and buildTile all count tiles from this same corner. If one differed,
    // tile (x, y) would mean another place in each.
    rcVcopy(tcparams.orig, g.bmin);
    tcparams.cs = cfg.cs;
    tcparams.ch = cfg.ch;
    tcparams.width = cfg.tileSize;
    tcparams.height = cfg.tileSize;
    // Here the agent's sizes are in world units, unlike the cell counts in cfg.
    tcparams.walkableHeight = s.agentHeight;
    tcparams.walkableRadius = s.agentRadius;
    tcparams.walkableClimb = s.agentMaxClimb;
    tcparams.maxSimplificationError = cfg.maxSimplificationError;
    tcparams.maxTiles = tw * th * kLayersPerTile;
    tcparams.maxObstacles = s.maxObstacles;

    if (static_cast<long long>(tw) * th * kLayersPerTile > kMaxTiles)
        return fail("too many tiles for the mesh");
    // Tiles and polygons share the 22 bits. A 5 by 5 grid needs 100 tiles, rounded up to 128: 7
    // bits for tiles, leaving 15, or 32768 polygons per tile. At the full 14 tile bits only 8
    // remain, or 256 polygons per tile.
    const unsigned int tileBits = std::min(log2Floor(nextPow2(tw * th * kLayersPerTile)), kMaxTileBits);
    const unsigned int polyBits = 22 - tileBits;
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    rcVcopy(params.orig, g.bmin);
    params.tileWidth = cfg.tileSize * cfg.cs;
    params.tileHeight = cfg.tileSize * cfg.cs;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    if (static_cast<unsigned int>(tw * th * kLayersPerTile) > (1u << tileBits))
        return fail("too many tiles for the mesh");

    // Created before the cache is initialised, because it stores these raw pointers and uses them
    // whenever it builds a tile.
    _alloc = std::make_unique<dtTileCacheAlloc>();
    _compressor = std::make_unique<PlainCompressor>();
    _process = std::make_unique<WalkFlags>(s.links);
    _cache = dtAllocTileCache();
    _mesh = dtAllocNavMesh();
    if (!_cache || !_mesh)
        return fail("out of memory");
    if (dtStatusFailed(_cache->init(&tcparams, _alloc.get(), _compressor.get(), _process.get())))
        return fail("the tile cache refused its parameters");
    if (dtStatusFailed(_mesh->init(&params)))
        return fail("the mesh refused its parameters");

    // False turns off Recast's logging and timers.
    rcContext ctx(false);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            if (!buildTile(&ctx, g, cfg, x, y, _cache))
                return fail("a tile did not build");
    // Empty tiles are no error while building, so geometry that is too steep or too narrow
    // throughout gets this far. It is caught here, when no grid position received a mesh tile at
    // layer 0.
    bool any = false;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            _cache->buildNavMeshTilesAt(x, y, _mesh);
            any = any || _mesh->getTileAt(x, y, 0) != nullptr;
        }
    if (!any)
        return fail("no walkable surface");
    return true;
}

} // namespace cc
