// The glTF reader's checks of a whole document before the importer sees it
// (indices, sizes, the node tree, skins, meshes, the animations' keys, the
// materials' references), and its reading of checked accessors, buffers
// and held pictures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "3d/GltfDocument.h"

namespace cc {
namespace gltf {

constexpr size_t kMaxAccessorCount = 1u << 20;  // elements of one accessor
constexpr size_t kMaxItems = 1u << 16;          // entries of one top-level array
constexpr int kMaxNodeDepth = 256;
// Vertices of all the meshes the nodes place (a mesh counts once per node).
constexpr uint64_t kMaxPlacedVertices = 1u << 22;
// Keys of all the animations' bone channels (a sampler counts once per channel).
constexpr uint64_t kMaxAnimationKeys = 1u << 22;

// The whole file at `path` when it holds at most `maxBytes`.
bool readWholeFile(const std::string& path, std::string* out, uint64_t maxBytes);

// Bytes of a component type (0 for an unknown one), components of an
// element type ("SCALAR" to "MAT4"; 0 for an unknown one).
int componentBytes(unsigned type);
int typeComponents(const char* type);

// The document's checks, with the bytes of its buffers read when the joint
// indices need them; once checked, its accessors and embedded images read.
class Checker {
public:
    Checker(const Value& doc, const std::string& folder, const std::string* binChunk)
        : _doc(doc), _folder(folder), _bin(binChunk)
    {
    }

    std::string run();

    // The parent of each node, -1 for a root.
    const std::vector<int>& parents() const { return _parents; }

    // The bytes of a checked buffer; null when they do not read.
    const std::string* buffer(unsigned index) { return bufferBytes(index); }

    // How integer components read: scaled to 0..1 or -1..1 as the accessor
    // says (`normalized`), always, or never.
    enum class Integers { AS_STORED, NORMALISED, RAW };

    // The elements of a checked accessor as floats, in order, each of its
    // type's components; false when a buffer does not read.
    bool readAccessor(unsigned index, Integers integers, std::vector<float>* out);

    // The encoded bytes of a checked image held in the file (a buffer view
    // or a data: URI); false when it is not held or does not read.
    bool heldImage(unsigned index, std::vector<unsigned char>* out);

private:
    const Value& list(const char* key) const;

    std::string checkRequiredExtensions() const;

    std::string checkBuffers();

    std::string checkViews() const;

    std::string checkSpan(const Value* viewIndex, const Value* offsetValue, uint64_t count, uint64_t elementBytes,
                          const std::string& what) const;

    static uint64_t elementStep(const Value& view, uint64_t elementBytes);

    std::string checkAccessors();

    std::string checkNodes();

    std::string checkAccessorIndex(const Value* index, const std::string& what) const;

    std::string checkSkins() const;

    std::string checkMeshes();

    std::string checkPlacedVertices() const;

    unsigned accessorCount(unsigned index) const { return member(list("accessors")[index], "count")->GetUint(); }

    std::string checkAnimations() const;

    std::string checkBoneSampler(const Value& sampler, const Value& path, const std::string& what) const;

    std::string checkTextures() const;

    const std::string* bufferBytes(unsigned index);

    bool readElements(const Value& viewIndex, const Value* offsetValue, unsigned count, unsigned component,
                      unsigned components, bool normalise, float* out);

    static float componentValue(const unsigned char* p, unsigned component, bool normalise);

    std::string checkJointIndices();

    std::string checkJointAccessor(unsigned index, size_t joints);

    const Value& _doc;
    std::string _folder;
    const std::string* _bin;
    std::vector<uint64_t> _bufferBytes;
    std::vector<int> _parents;
    std::vector<uint64_t> _meshVertices;  // of each mesh, its primitives together
    std::map<unsigned, std::string> _buffers;
};

} // namespace gltf
} // namespace cc
