// glTF 2.0 models (text .gltf with its buffers, binary .glb) read with
// libassimp: meshes with their materials (colour factor, base-colour texture
// from a file beside the model or a picture held in it, sampler, alpha mode,
// sides) and vertex colours (COLOR_0 in floats, unsigned bytes or shorts,
// RGB or RGBA), both read from the document itself; the bones that the
// skins use and the nodes the animations move (with their ancestors) in
// their rest pose, each skinned mesh's joints and inverse bind matrices, and
// the animations as bone curves (read from the document itself). Every file
// is first checked whole (indices, sizes, node tree, the skins' joint
// indices, the animations' key counts): a file that fails is refused with a
// log line and never reaches the importer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/AnimationCurve.h"
#include "math/Math.h"
#include "renderer/MeshCommand.h"

namespace cc {

// Most joints one skin may use: the size of the mesh program's bone palette.
constexpr size_t kMaxSkinJoints = MeshCommand::kMaxSkinBones;
// Most vertices of one mesh (16-bit indices).
constexpr size_t kMaxMeshVertices = 65535;

struct GltfBone {
    std::string name;
    int parent = -1;  // index into GltfModel::bones, -1 for a root
    Vec3 translation;
    Quaternion rotation;
    Vec3 scale = Vec3(1, 1, 1);
};

struct GltfMesh {
    std::string name;
    std::vector<float> positions;  // x, y, z per vertex (in the model's space when not skinned)
    std::vector<float> normals;    // x, y, z per vertex, or empty
    std::vector<float> texCoords;  // u, v per vertex, or empty
    std::vector<float> colours;    // r, g, b, a per vertex (COLOR_0, multiplying the base colour), or empty
    std::vector<unsigned short> indices;
    int material = -1;  // the document's material index, -1 for the default
    // Skinned meshes: four palette slots and four weights per vertex, the
    // bone of each slot and its inverse bind matrix.
    std::vector<float> blendIndices;
    std::vector<float> blendWeights;
    std::vector<int> jointBones;
    std::vector<Mat4> inverseBindPoses;
    bool isSkinned() const { return !jointBones.empty(); }
};

// How a material's alpha reads: ignored (OPAQUE), cut at alphaCutoff
// (MASK: below it nothing is drawn, above it the surface is opaque), or
// blended (BLEND).
enum class GltfAlphaMode { OPAQUE, MASK, BLEND };

// A texture's sampler as GL enums; a filter of 0 leaves the texture's own.
struct GltfSampler {
    unsigned int minFilter = 0;
    unsigned int magFilter = 0;
    unsigned int wrapS = 0x2901;  // GL_REPEAT
    unsigned int wrapT = 0x2901;
};

// A picture held in the file (a buffer view of a .glb, a data: URI), encoded
// as stored, with the texture cache's key for it ("<model path>#image<n>").
struct GltfImage {
    std::vector<unsigned char> bytes;
    std::string key;
};

struct GltfMaterial {
    std::string name;
    std::string diffuseTexture;  // resolved beside the model; empty when none
    int image = -1;              // into GltfModel::images when held in the file
    GltfSampler sampler;
    Vec4 baseColor = Vec4(1, 1, 1, 1);  // multiplies the texture
    GltfAlphaMode alphaMode = GltfAlphaMode::OPAQUE;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
};

struct GltfAnimation {
    std::string name;
    float duration = 0.0f;
    std::vector<BoneCurve> curves;
};

struct GltfModel {
    std::vector<GltfMesh> meshes;
    std::vector<GltfMaterial> materials;  // in the document's order
    std::vector<GltfImage> images;        // each held picture once
    std::vector<GltfBone> bones;  // parents before their children
    std::vector<GltfAnimation> animations;
    // Vertices the importer built (a copy per morph target included): the
    // work the vertex caps are there to bound.
    uint64_t importedVertices = 0;
};

// True for the names of glTF files (.gltf, .glb, any case).
bool isGltfPath(const std::string& path);

// Reads the model at `fullPath`. False, with the reason in `error` (may be
// null) and a log line "glTF file <path> refused: <reason>", when the file
// does not read or fails the checks.
bool readGltfModel(const std::string& fullPath, GltfModel* model, std::string* error = nullptr);

// The checks alone, on the file's bytes (`folder` resolves external buffer
// files; empty refuses them): empty when the document may be imported,
// otherwise the reason.
std::string checkGltfDocument(const std::string& bytes, const std::string& folder);

} // namespace cc
