// Building a navigation mesh for the tile cache with Recast: the walkable
// triangles are voxelised tile by tile, each tile's height-field layers are
// stored in a Detour tile cache, and the cache builds the Detour mesh tiles
// (again whenever obstacles change). Real: the whole Recast and Detour
// pipeline. Simplified: layers are stored uncompressed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "math/Math.h"

class dtNavMesh;
class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace cc {

// A link between two points of the mesh that agents cross without walking
// (a jump, a ladder).
struct NavMeshLink {
    Vec3 start;
    Vec3 end;
    float radius = 0.6f;       // how far an end may lie from the mesh
    bool bidirectional = true;
};

// The build settings (docs/navmesh.md); world units unless said otherwise.
struct NavMeshSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.6f;
    float agentMaxClimb = 0.9f;
    float agentMaxSlope = 45.0f;      // degrees
    int tileSize = 48;                // cells
    int maxObstacles = 128;
    int maxAgents = 128;
    float maxAgentRadius = 2.0f;
    std::vector<NavMeshLink> links;
};

// Reads the settings file (a JSON object); keys that are absent keep their
// defaults. False when the text is no JSON object, a value is out of range
// or a link is not two points.
bool readNavMeshSettings(const std::string& text, NavMeshSettings* settings, std::string* error);

// The tile cache and the mesh it builds, with the objects the cache keeps
// pointers to.
class NavMeshTiles {
public:
    NavMeshTiles();
    ~NavMeshTiles();
    NavMeshTiles(const NavMeshTiles&) = delete;
    NavMeshTiles& operator=(const NavMeshTiles&) = delete;

    // Builds from triangles given as three corners each. False (and nothing
    // kept) when no walkable surface comes out or Detour refuses the sizes.
    bool build(const std::vector<Vec3>& triangles, const NavMeshSettings& settings, std::string* error);

    dtNavMesh* mesh() const { return _mesh; }
    dtTileCache* cache() const { return _cache; }

private:
    void release();

    dtNavMesh* _mesh = nullptr;
    dtTileCache* _cache = nullptr;
    std::unique_ptr<dtTileCacheAlloc> _alloc;
    std::unique_ptr<dtTileCacheCompressor> _compressor;
    std::unique_ptr<dtTileCacheMeshProcess> _process;
};

} // namespace cc
