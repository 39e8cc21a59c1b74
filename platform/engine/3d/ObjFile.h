// Wavefront OBJ files read with tinyobjloader: the named groups of a model
// (each a mesh of positions, normals, texture coordinates and triangle
// indices, with the diffuse texture of its material) and the model's
// triangles as a flat list. Real: the parse, triangulation of polygons, the
// material library beside the file. Simplified: one vertex per face corner
// (corners are not shared between faces).
#pragma once

#include <string>
#include <vector>

#include "math/Math.h"

namespace cc {

struct ObjMaterial {
    std::string name;
    std::string diffuseTexture;   // resolved beside the model file; empty when none
    Vec3 diffuse = Vec3(1, 1, 1);
};

struct ObjMesh {
    std::string name;
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<float> normals;     // x, y, z per vertex, or empty
    std::vector<float> texCoords;   // u, v per vertex, or empty
    std::vector<unsigned short> indices;  // three per triangle
    int material = -1;              // index into ObjModel::materials
};

struct ObjModel {
    std::vector<ObjMesh> meshes;
    std::vector<ObjMaterial> materials;
};

// Reads the model at `fullPath` (an already resolved path). False, with
// `model` emptied, when the file does not open, does not parse or holds no
// triangles; `error` (may be null) gets the reason.
bool readObjModel(const std::string& fullPath, ObjModel* model, std::string* error = nullptr);

// Every triangle of the file as three corners in a row; empty when it does
// not read.
std::vector<Vec3> readObjTriangles(const std::string& fullPath);

} // namespace cc
