#include "3d/GltfFile.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

#include "base/Base64.h"
#include "base/JsonText.h"
#include "base/Ref.h"

namespace cc {

namespace {

using rapidjson::Value;

constexpr size_t kMaxAccessorCount = 1u << 20;  // elements of one accessor
constexpr size_t kMaxItems = 1u << 16;          // entries of one top-level array
constexpr uint64_t kMaxBufferBytes = 256u << 20;
constexpr int kMaxNodeDepth = 256;
// Vertices of all the meshes the nodes place (a mesh counts once per node).
constexpr uint64_t kMaxPlacedVertices = 1u << 22;
// Keys of all the animations' bone channels (a sampler counts once per channel).
constexpr uint64_t kMaxAnimationKeys = 1u << 22;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool readWholeFile(const std::string& path, std::string* out, uint64_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(in.tellg());
    if (size > maxBytes)
        return false;
    in.seekg(0);
    out->resize(size);
    return size == 0 || static_cast<bool>(in.read(&(*out)[0], static_cast<std::streamsize>(size)));
}

const Value* member(const Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

size_t arraySize(const Value& doc, const char* key)
{
    const Value* list = member(doc, key);
    return list && list->IsArray() ? list->Size() : 0;
}

bool isIndex(const Value* value, size_t count) { return value && value->IsUint() && value->GetUint() < count; }

bool isDataUri(const std::string& text) { return text.compare(0, 5, "data:") == 0; }

// The bytes of a base64 data: URI; false when it is not one.
bool decodeDataUri(const std::string& text, std::vector<unsigned char>* out)
{
    const size_t comma = text.find(";base64,");
    return comma != std::string::npos &&
           base64Decode(text.data() + comma + 8, text.size() - comma - 8, out, kMaxBufferBytes);
}

bool isName(const Value* value, const char* name)
{
    return value && value->IsString() && std::strcmp(value->GetString(), name) == 0;
}

// The animated properties read: their paths and value types.
const char* const kBonePaths[][2] = {{"translation", "VEC3"}, {"rotation", "VEC4"}, {"scale", "VEC3"}};

int componentBytes(unsigned type)
{
    switch (type) {
    case 5120: case 5121: return 1;
    case 5122: case 5123: return 2;
    case 5125: case 5126: return 4;
    default: return 0;
    }
}

int typeComponents(const char* type)
{
    static const std::pair<const char*, int> kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                          {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& t : kTypes)
        if (std::strcmp(type, t.first) == 0)
            return t.second;
    return 0;
}

// The document's checks, with the bytes of its buffers read when the joint
// indices need them; once checked, its accessors and embedded images read.
class Checker {
public:
    Checker(const Value& doc, const std::string& folder, const std::string* binChunk)
        : _doc(doc), _folder(folder), _bin(binChunk)
    {
    }

    std::string run()
    {
        for (const char* key : {"nodes", "meshes", "accessors", "bufferViews", "buffers", "skins", "animations",
                                "materials", "textures", "images", "scenes"}) {
            const Value* list = member(_doc, key);
            if (list && !list->IsArray())
                return std::string("\"") + key + "\" is not a list";
            if (list && list->Size() > kMaxItems)
                return std::string("\"") + key + "\" holds " + std::to_string(list->Size()) + " entries";
        }
        const Value* asset = member(_doc, "asset");
        const Value* version = asset ? member(*asset, "version") : nullptr;
        if (!version || !version->IsString() || version->GetString()[0] != '2')
            return "not a version 2 document";
        std::string reason;
        if (!(reason = checkBuffers()).empty() || !(reason = checkViews()).empty() ||
            !(reason = checkAccessors()).empty() || !(reason = checkNodes()).empty() ||
            !(reason = checkSkins()).empty() || !(reason = checkMeshes()).empty() ||
            !(reason = checkPlacedVertices()).empty() || !(reason = checkAnimations()).empty() ||
            !(reason = checkTextures()).empty())
            return reason;
        return checkJointIndices();
    }

    // The parent of each node, -1 for a root.
    const std::vector<int>& parents() const { return _parents; }

    // The bytes of a checked buffer; null when they do not read.
    const std::string* buffer(unsigned index) { return bufferBytes(index); }

    // How integer components read: scaled to 0..1 or -1..1 as the accessor
    // says (`normalized`), always, or never.
    enum class Integers { AS_STORED, NORMALISED, RAW };

    // The elements of a checked accessor as floats, in order, each of its
    // type's components; false when a buffer does not read.
    bool readAccessor(unsigned index, Integers integers, std::vector<float>* out)
    {
        const Value& a = list("accessors")[index];
        const unsigned component = member(a, "componentType")->GetUint();
        const unsigned components = typeComponents(member(a, "type")->GetString());
        const unsigned count = member(a, "count")->GetUint();
        const Value* normalised = member(a, "normalized");
        const bool normalise = integers == Integers::NORMALISED ||
                               (integers == Integers::AS_STORED && normalised && normalised->IsBool() &&
                                normalised->GetBool());
        out->assign(static_cast<size_t>(count) * components, 0.0f);
        if (const Value* view = member(a, "bufferView"))
            if (!readElements(*view, member(a, "byteOffset"), count, component, components, normalise, out->data()))
                return false;
        const Value* sparse = member(a, "sparse");
        if (!sparse)
            return true;
        const unsigned changed = member(*sparse, "count")->GetUint();
        const Value& indices = *member(*sparse, "indices");
        const Value& values = *member(*sparse, "values");
        std::vector<float> at(changed), replaced(static_cast<size_t>(changed) * components);
        if (!readElements(*member(indices, "bufferView"), member(indices, "byteOffset"), changed,
                          member(indices, "componentType")->GetUint(), 1, false, at.data()) ||
            !readElements(*member(values, "bufferView"), member(values, "byteOffset"), changed, component, components,
                          normalise, replaced.data()))
            return false;
        for (unsigned i = 0; i < changed; ++i)
            if (at[i] >= 0 && at[i] < count)
                std::copy_n(&replaced[static_cast<size_t>(i) * components], components,
                            &(*out)[static_cast<size_t>(at[i]) * components]);
        return true;
    }

    // The encoded picture of the base-colour texture of a material when it
    // is held in the file (a buffer view or a data: URI), and its image's
    // index; false when there is none or it does not read.
    bool embeddedImage(unsigned material, std::vector<unsigned char>* out, unsigned* imageIndex)
    {
        const Value& materials = list("materials");
        if (material >= materials.Size())
            return false;
        const Value* pbr = member(materials[material], "pbrMetallicRoughness");
        const Value* base = pbr ? member(*pbr, "baseColorTexture") : nullptr;
        const Value* source = base ? member(list("textures")[member(*base, "index")->GetUint()], "source") : nullptr;
        if (!source)
            return false;
        *imageIndex = source->GetUint();
        const Value& image = list("images")[*imageIndex];
        if (const Value* uri = member(image, "uri"))
            return uri->IsString() && isDataUri(uri->GetString()) && decodeDataUri(uri->GetString(), out);
        const Value* viewIndex = member(image, "bufferView");
        if (!viewIndex)
            return false;
        const Value& view = list("bufferViews")[viewIndex->GetUint()];
        const std::string* bytes = bufferBytes(member(view, "buffer")->GetUint());
        const Value* offset = member(view, "byteOffset");
        const uint64_t start = offset ? offset->GetUint64() : 0;
        const uint64_t length = member(view, "byteLength")->GetUint64();
        if (!bytes || start > bytes->size() || length > bytes->size() - start)
            return false;
        out->assign(bytes->begin() + static_cast<std::ptrdiff_t>(start),
                    bytes->begin() + static_cast<std::ptrdiff_t>(start + length));
        return true;
    }

private:
    const Value& list(const char* key) const
    {
        static const Value empty(rapidjson::kArrayType);
        const Value* found = member(_doc, key);
        return found && found->IsArray() ? *found : empty;
    }

    std::string checkBuffers()
    {
        const Value& buffers = list("buffers");
        _bufferBytes.assign(buffers.Size(), 0);
        for (rapidjson::SizeType i = 0; i < buffers.Size(); ++i) {
            const Value* length = member(buffers[i], "byteLength");
            if (!length || !length->IsUint64() || length->GetUint64() > kMaxBufferBytes)
                return "buffer " + std::to_string(i) + " has no usable byteLength";
            _bufferBytes[i] = length->GetUint64();
            const Value* uri = member(buffers[i], "uri");
            if (!uri) {
                if (i != 0 || !_bin || _bin->size() < _bufferBytes[i])
                    return "buffer " + std::to_string(i) + " is missing";
                continue;
            }
            if (!uri->IsString())
                return "buffer " + std::to_string(i) + " has no usable uri";
            const std::string text(uri->GetString(), uri->GetStringLength());
            if (isDataUri(text)) {
                std::vector<unsigned char> bytes;
                if (!decodeDataUri(text, &bytes) || bytes.size() < _bufferBytes[i])
                    return "buffer " + std::to_string(i) + " is missing (its data is short or not base64)";
                continue;
            }
            // Only files beside the model: no schemes, absolute paths or
            // steps up the tree.
            if (text.find(':') != std::string::npos || text.empty() || text[0] == '/' ||
                ("/" + text + "/").find("/../") != std::string::npos || _folder.empty())
                return "buffer " + std::to_string(i) + " names a file outside the model's folder";
            struct stat info;
            const std::string path = _folder + text;
            if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                static_cast<uint64_t>(info.st_size) < _bufferBytes[i])
                return "buffer " + std::to_string(i) + " is missing (" + text + ")";
        }
        return {};
    }

    std::string checkViews() const
    {
        const Value& views = list("bufferViews");
        for (rapidjson::SizeType i = 0; i < views.Size(); ++i) {
            const Value* buffer = member(views[i], "buffer");
            const Value* length = member(views[i], "byteLength");
            const Value* offset = member(views[i], "byteOffset");
            const Value* stride = member(views[i], "byteStride");
            if (!isIndex(buffer, _bufferBytes.size()) || !length || !length->IsUint64() ||
                (offset && !offset->IsUint64()) || (stride && (!stride->IsUint() || stride->GetUint() > 252)))
                return "buffer view " + std::to_string(i) + " is malformed";
            // Compared without a sum that could wrap.
            const uint64_t start = offset ? offset->GetUint64() : 0;
            const uint64_t bufferLength = _bufferBytes[buffer->GetUint()];
            if (start > bufferLength || length->GetUint64() > bufferLength - start)
                return "buffer view " + std::to_string(i) + " runs past its buffer";
        }
        return {};
    }

    // The bytes an accessor of `count` elements needs from its view: a
    // stride below the element's size (0 included) counts as the element's
    // size. Compared without a sum that could wrap: the span (at most
    // 252 x 2^20 bytes) against what the view holds past the offset.
    std::string checkSpan(const Value* viewIndex, const Value* offsetValue, uint64_t count, uint64_t elementBytes,
                          const std::string& what) const
    {
        const Value& views = list("bufferViews");
        if (!isIndex(viewIndex, views.Size()))
            return what + " names no buffer view";
        const Value& view = views[viewIndex->GetUint()];
        const uint64_t step = std::max(elementStep(view, elementBytes), elementBytes);
        const uint64_t span = count ? step * (count - 1) + elementBytes : 0;
        const uint64_t length = member(view, "byteLength")->GetUint64();
        if (offsetValue && !offsetValue->IsUint64())
            return what + " runs past its buffer view";
        const uint64_t offset = offsetValue ? offsetValue->GetUint64() : 0;
        if (offset > length || span > length - offset)
            return what + " runs past its buffer view";
        return {};
    }

    // The bytes from one element of a view to the next.
    static uint64_t elementStep(const Value& view, uint64_t elementBytes)
    {
        const Value* stride = member(view, "byteStride");
        return stride && stride->GetUint() > 0 ? stride->GetUint() : elementBytes;
    }

    std::string checkAccessors()
    {
        const Value& accessors = list("accessors");
        for (rapidjson::SizeType i = 0; i < accessors.Size(); ++i) {
            const Value& a = accessors[i];
            const std::string what = "accessor " + std::to_string(i);
            const Value* count = member(a, "count");
            const Value* component = member(a, "componentType");
            const Value* type = member(a, "type");
            if (!count || !count->IsUint() || count->GetUint() == 0 || count->GetUint() > kMaxAccessorCount)
                return what + " has a count outside 1 to " + std::to_string(kMaxAccessorCount);
            if (!component || !component->IsUint() || componentBytes(component->GetUint()) == 0 || !type ||
                !type->IsString() || typeComponents(type->GetString()) == 0)
                return what + " has no usable type";
            const uint64_t element =
                static_cast<uint64_t>(componentBytes(component->GetUint())) * typeComponents(type->GetString());
            if (const Value* view = member(a, "bufferView")) {
                std::string reason = checkSpan(view, member(a, "byteOffset"), count->GetUint(), element, what);
                if (!reason.empty())
                    return reason;
            }
            if (const Value* sparse = member(a, "sparse")) {
                const Value* sparseCount = member(*sparse, "count");
                const Value* indices = member(*sparse, "indices");
                const Value* values = member(*sparse, "values");
                if (!sparseCount || !sparseCount->IsUint() || sparseCount->GetUint() > count->GetUint() || !indices ||
                    !values)
                    return what + " has a malformed sparse part";
                const Value* indexType = member(*indices, "componentType");
                if (!indexType || !indexType->IsUint() || componentBytes(indexType->GetUint()) == 0)
                    return what + " has a malformed sparse part";
                std::string reason = checkSpan(member(*indices, "bufferView"), member(*indices, "byteOffset"),
                                               sparseCount->GetUint(), componentBytes(indexType->GetUint()), what);
                if (reason.empty())
                    reason = checkSpan(member(*values, "bufferView"), member(*values, "byteOffset"),
                                       sparseCount->GetUint(), element, what);
                if (!reason.empty())
                    return reason;
            }
        }
        return {};
    }

    std::string checkNodes()
    {
        const Value& nodes = list("nodes");
        const size_t count = nodes.Size();
        _parents.assign(count, -1);
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            const Value& node = nodes[i];
            if (!node.IsObject())
                return "node " + std::to_string(i) + " is not an object";
            if (const Value* mesh = member(node, "mesh"); mesh && !isIndex(mesh, arraySize(_doc, "meshes")))
                return "node " + std::to_string(i) + " names a mesh it does not hold";
            if (const Value* skin = member(node, "skin"); skin && !isIndex(skin, arraySize(_doc, "skins")))
                return "node " + std::to_string(i) + " names a skin it does not hold";
            for (const char* key : {"matrix", "translation", "rotation", "scale"})
                if (const Value* v = member(node, key)) {
                    if (!v->IsArray())
                        return "node " + std::to_string(i) + " has a malformed " + key;
                    for (const Value& n : v->GetArray())
                        if (!n.IsNumber())
                            return "node " + std::to_string(i) + " has a malformed " + key;
                }
            const Value* children = member(node, "children");
            if (!children)
                continue;
            if (!children->IsArray())
                return "node " + std::to_string(i) + " has malformed children";
            for (const Value& child : children->GetArray()) {
                if (!isIndex(&child, count))
                    return "node " + std::to_string(i) + " names a child it does not hold";
                const unsigned c = child.GetUint();
                if (c == i || _parents[c] != -1)
                    return "the node tree has a cycle or a shared node at node " + std::to_string(c);
                _parents[c] = static_cast<int>(i);
            }
        }
        // Every node reaches a root within the depth limit, or the tree has
        // a cycle.
        for (size_t i = 0; i < count; ++i) {
            int depth = 0;
            for (int at = static_cast<int>(i); _parents[at] != -1; at = _parents[at])
                if (++depth > kMaxNodeDepth)
                    return depth > static_cast<int>(count) ? "the node tree has a cycle at node " + std::to_string(i)
                                                           : "the node tree is deeper than " +
                                                                 std::to_string(kMaxNodeDepth);
        }
        const Value& scenes = list("scenes");
        for (rapidjson::SizeType s = 0; s < scenes.Size(); ++s) {
            const Value* roots = member(scenes[s], "nodes");
            if (!roots)
                continue;
            if (!roots->IsArray())
                return "scene " + std::to_string(s) + " is malformed";
            for (const Value& root : roots->GetArray())
                if (!isIndex(&root, count) || _parents[root.GetUint()] != -1)
                    return "scene " + std::to_string(s) + " names a node that is not a root";
        }
        if (const Value* scene = member(_doc, "scene"); scene && !isIndex(scene, scenes.Size()))
            return "the default scene is not held";
        return {};
    }

    std::string checkAccessorIndex(const Value* index, const std::string& what) const
    {
        return isIndex(index, arraySize(_doc, "accessors")) ? std::string() : what + " names no accessor";
    }

    std::string checkSkins() const
    {
        const Value& skins = list("skins");
        const size_t nodes = arraySize(_doc, "nodes");
        for (rapidjson::SizeType i = 0; i < skins.Size(); ++i) {
            const std::string what = "skin " + std::to_string(i);
            const Value* joints = member(skins[i], "joints");
            if (!joints || !joints->IsArray() || joints->Empty())
                return what + " has no joints";
            if (joints->Size() > kMaxSkinJoints)
                return what + " has " + std::to_string(joints->Size()) + " joints, more than " +
                       std::to_string(kMaxSkinJoints);
            for (const Value& joint : joints->GetArray())
                if (!isIndex(&joint, nodes))
                    return what + " names a joint node it does not hold";
            // The importer fails on skins without their matrices (which the
            // format allows, meaning identities): such files are refused.
            const Value* matrices = member(skins[i], "inverseBindMatrices");
            if (!matrices)
                return what + " has no inverse bind matrices";
            {
                std::string reason = checkAccessorIndex(matrices, what);
                if (!reason.empty())
                    return reason;
                const Value& a = list("accessors")[matrices->GetUint()];
                if (std::strcmp(member(a, "type")->GetString(), "MAT4") != 0 ||
                    member(a, "componentType")->GetUint() != 5126 || member(a, "count")->GetUint() < joints->Size())
                    return what + " has too few inverse bind matrices";
            }
        }
        return {};
    }

    std::string checkMeshes()
    {
        const Value& meshes = list("meshes");
        const size_t materials = arraySize(_doc, "materials");
        _meshVertices.assign(meshes.Size(), 0);
        for (rapidjson::SizeType i = 0; i < meshes.Size(); ++i) {
            const std::string what = "mesh " + std::to_string(i);
            const Value* primitives = member(meshes[i], "primitives");
            if (!primitives || !primitives->IsArray())
                return what + " has no primitives";
            for (const Value& p : primitives->GetArray()) {
                const Value* attributes = member(p, "attributes");
                if (!attributes || !attributes->IsObject())
                    return what + " has a primitive without attributes";
                for (const auto& a : attributes->GetObject()) {
                    std::string reason = checkAccessorIndex(&a.value, what);
                    if (!reason.empty())
                        return reason;
                }
                if (const Value* position = member(*attributes, "POSITION")) {
                    const unsigned vertices = member(list("accessors")[position->GetUint()], "count")->GetUint();
                    if (vertices > kMaxMeshVertices)
                        return what + " has " + std::to_string(vertices) + " vertices, more than " +
                               std::to_string(kMaxMeshVertices);
                    _meshVertices[i] += vertices;
                }
                if (const Value* indices = member(p, "indices")) {
                    std::string reason = checkAccessorIndex(indices, what);
                    if (!reason.empty())
                        return reason;
                }
                if (const Value* material = member(p, "material"); material && !isIndex(material, materials))
                    return what + " names a material it does not hold";
                if (const Value* targets = member(p, "targets")) {
                    if (!targets->IsArray())
                        return what + " has malformed targets";
                    for (const Value& t : targets->GetArray()) {
                        if (!t.IsObject())
                            return what + " has malformed targets";
                        for (const auto& a : t.GetObject()) {
                            std::string reason = checkAccessorIndex(&a.value, what);
                            if (!reason.empty())
                                return reason;
                        }
                    }
                }
            }
        }
        return {};
    }

    // Each node placing a mesh makes a copy of its vertices.
    std::string checkPlacedVertices() const
    {
        uint64_t total = 0;
        for (const Value& node : list("nodes").GetArray())
            if (const Value* mesh = member(node, "mesh"))
                total += _meshVertices[mesh->GetUint()];
        if (total > kMaxPlacedVertices)
            return "the nodes place " + std::to_string(total) + " vertices, more than " +
                   std::to_string(kMaxPlacedVertices);
        return {};
    }

    unsigned accessorCount(unsigned index) const { return member(list("accessors")[index], "count")->GetUint(); }

    std::string checkAnimations() const
    {
        const Value& animations = list("animations");
        const size_t nodes = arraySize(_doc, "nodes");
        uint64_t keys = 0;
        for (rapidjson::SizeType i = 0; i < animations.Size(); ++i) {
            const std::string what = "animation " + std::to_string(i);
            const Value* samplers = member(animations[i], "samplers");
            const Value* channels = member(animations[i], "channels");
            if (!samplers || !samplers->IsArray() || !channels || !channels->IsArray())
                return what + " is malformed";
            for (const Value& s : samplers->GetArray()) {
                std::string reason = checkAccessorIndex(member(s, "input"), what);
                if (reason.empty())
                    reason = checkAccessorIndex(member(s, "output"), what);
                if (!reason.empty())
                    return reason;
                const Value* mode = member(s, "interpolation");
                if (mode && (!mode->IsString() || (std::strcmp(mode->GetString(), "LINEAR") != 0 &&
                                                   std::strcmp(mode->GetString(), "STEP") != 0 &&
                                                   std::strcmp(mode->GetString(), "CUBICSPLINE") != 0)))
                    return what + " has an unknown interpolation";
            }
            for (const Value& c : channels->GetArray()) {
                const Value* target = member(c, "target");
                if (!isIndex(member(c, "sampler"), samplers->Size()) || !target)
                    return what + " has a channel without a sampler or target";
                if (const Value* node = member(*target, "node"); node && !isIndex(node, nodes))
                    return what + " targets a node it does not hold";
                const Value* path = member(*target, "path");
                if (!path || !path->IsString())
                    return what + " has a channel without a path";
                const Value& sampler = (*samplers)[member(c, "sampler")->GetUint()];
                std::string reason = checkBoneSampler(sampler, *path, what);
                if (!reason.empty())
                    return reason;
                if (isName(path, "translation") || isName(path, "rotation") || isName(path, "scale"))
                    keys += accessorCount(member(sampler, "input")->GetUint());
            }
            if (keys > kMaxAnimationKeys)
                return "the animations hold " + std::to_string(keys) + " keys, more than " +
                       std::to_string(kMaxAnimationKeys);
        }
        return {};
    }

    // A sampler of a bone's translation, rotation or scale: times are
    // floats, values of the path's type, one per key (three for a cubic
    // spline: in-tangent, value, out-tangent).
    std::string checkBoneSampler(const Value& sampler, const Value& path, const std::string& what) const
    {
        for (const auto& bone : kBonePaths) {
            if (!isName(&path, bone[0]))
                continue;
            const Value& accessors = list("accessors");
            const Value& input = accessors[member(sampler, "input")->GetUint()];
            const Value& output = accessors[member(sampler, "output")->GetUint()];
            if (!isName(member(input, "type"), "SCALAR") || member(input, "componentType")->GetUint() != 5126)
                return what + " has key times that are not floats";
            if (!isName(member(output, "type"), bone[1]))
                return what + " has " + bone[0] + " values that are not " + bone[1];
            const Value* mode = member(sampler, "interpolation");
            const bool cubic = isName(mode, "CUBICSPLINE");
            const uint64_t keys = member(input, "count")->GetUint();
            const uint64_t values = member(output, "count")->GetUint();
            if (values != keys * (cubic ? 3 : 1))
                return what + ": a " + (mode ? mode->GetString() : "LINEAR") + " sampler's output holds " +
                       std::to_string(values) + " values for " + std::to_string(keys) + " keys (" +
                       (cubic ? "3" : "1") + " per key)";
        }
        return {};
    }

    std::string checkTextures() const
    {
        const size_t images = arraySize(_doc, "images");
        const Value& textures = list("textures");
        for (rapidjson::SizeType i = 0; i < textures.Size(); ++i)
            if (const Value* source = member(textures[i], "source"); source && !isIndex(source, images))
                return "texture " + std::to_string(i) + " names an image it does not hold";
        const Value& imageList = list("images");
        for (rapidjson::SizeType i = 0; i < imageList.Size(); ++i) {
            if (const Value* view = member(imageList[i], "bufferView");
                view && !isIndex(view, arraySize(_doc, "bufferViews")))
                return "image " + std::to_string(i) + " names no buffer view";
            // Pictures held as data: URIs are base64, as buffers are.
            const Value* uri = member(imageList[i], "uri");
            std::vector<unsigned char> bytes;
            if (uri && uri->IsString() && isDataUri(uri->GetString()) && !decodeDataUri(uri->GetString(), &bytes))
                return "image " + std::to_string(i) + " is not base64";
        }
        const Value& materials = list("materials");
        for (rapidjson::SizeType i = 0; i < materials.Size(); ++i) {
            const Value* pbr = member(materials[i], "pbrMetallicRoughness");
            const Value* base = pbr ? member(*pbr, "baseColorTexture") : nullptr;
            if (base && !isIndex(member(*base, "index"), textures.Size()))
                return "material " + std::to_string(i) + " names a texture it does not hold";
        }
        return {};
    }

    // The bytes of a buffer (read on first use); null when they do not read.
    const std::string* bufferBytes(unsigned index)
    {
        auto found = _buffers.find(index);
        if (found != _buffers.end())
            return &found->second;
        std::string bytes;
        const Value* uri = member(list("buffers")[index], "uri");
        if (!uri) {
            bytes = *_bin;
        } else {
            const std::string text(uri->GetString(), uri->GetStringLength());
            if (isDataUri(text)) {
                std::vector<unsigned char> decoded;
                decodeDataUri(text, &decoded);
                bytes.assign(decoded.begin(), decoded.end());
            } else if (!readWholeFile(_folder + text, &bytes, kMaxBufferBytes)) {
                return nullptr;
            }
        }
        if (bytes.size() < _bufferBytes[index])
            return nullptr;
        return &(_buffers[index] = std::move(bytes));
    }

    // `count` elements of `components` components from a checked view, as
    // floats; false when the bytes do not read.
    bool readElements(const Value& viewIndex, const Value* offsetValue, unsigned count, unsigned component,
                      unsigned components, bool normalise, float* out)
    {
        const Value& view = list("bufferViews")[viewIndex.GetUint()];
        const std::string* bytes = bufferBytes(member(view, "buffer")->GetUint());
        if (!bytes)
            return false;
        const int size = componentBytes(component);
        const Value* viewOffset = member(view, "byteOffset");
        const uint64_t start =
            (viewOffset ? viewOffset->GetUint64() : 0) + (offsetValue ? offsetValue->GetUint64() : 0);
        const uint64_t step = elementStep(view, static_cast<uint64_t>(size) * components);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
        for (uint64_t e = 0; e < count; ++e)
            for (unsigned c = 0; c < components; ++c) {
                const uint64_t at = start + e * step + static_cast<uint64_t>(c) * size;
                if (at + size > bytes->size())
                    return false;
                *out++ = componentValue(data + at, component, normalise);
            }
        return true;
    }

    static float componentValue(const unsigned char* p, unsigned component, bool normalise)
    {
        const uint32_t bits = p[0] | (componentBytes(component) > 1 ? p[1] << 8 : 0) |
                              (componentBytes(component) > 2 ? (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24) : 0);
        switch (component) {
        case 5120: return normalise ? std::max(static_cast<int8_t>(bits) / 127.0f, -1.0f) : static_cast<int8_t>(bits);
        case 5121: return normalise ? bits / 255.0f : bits;
        case 5122:
            return normalise ? std::max(static_cast<int16_t>(bits) / 32767.0f, -1.0f) : static_cast<int16_t>(bits);
        case 5123: return normalise ? bits / 65535.0f : bits;
        case 5125: return static_cast<float>(bits);
        default: {
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        }
    }

    // Joint indices of skinned meshes within their skins.
    std::string checkJointIndices()
    {
        const Value& nodes = list("nodes");
        std::set<std::pair<unsigned, unsigned>> checked;  // (mesh, skin)
        for (rapidjson::SizeType n = 0; n < nodes.Size(); ++n) {
            const Value* mesh = member(nodes[n], "mesh");
            const Value* skin = member(nodes[n], "skin");
            if (!mesh || !skin || !checked.insert({mesh->GetUint(), skin->GetUint()}).second)
                continue;
            const size_t joints = member(list("skins")[skin->GetUint()], "joints")->Size();
            for (const Value& p : member(list("meshes")[mesh->GetUint()], "primitives")->GetArray())
                for (const auto& a : member(p, "attributes")->GetObject()) {
                    if (std::strncmp(a.name.GetString(), "JOINTS_", 7) != 0)
                        continue;
                    std::string reason = checkJointAccessor(a.value.GetUint(), joints);
                    if (!reason.empty())
                        return "mesh " + std::to_string(mesh->GetUint()) + ": " + reason;
                }
        }
        return {};
    }

    std::string checkJointAccessor(unsigned index, size_t joints)
    {
        const Value& a = list("accessors")[index];
        const unsigned component = member(a, "componentType")->GetUint();
        if ((component != 5121 && component != 5123) || member(a, "sparse"))
            return "joint indices are not unsigned bytes or shorts";
        std::vector<float> values;
        if (!readAccessor(index, Integers::RAW, &values))
            return "a buffer does not read";
        for (float value : values)
            if (value >= joints)
                return "joint index " + std::to_string(static_cast<unsigned>(value)) + " out of range of " +
                       std::to_string(joints) + " joints";
        return {};
    }

    const Value& _doc;
    std::string _folder;
    const std::string* _bin;
    std::vector<uint64_t> _bufferBytes;
    std::vector<int> _parents;
    std::vector<uint64_t> _meshVertices;  // of each mesh, its primitives together
    std::map<unsigned, std::string> _buffers;
};

uint32_t readU32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

Mat4 toMat4(const aiMatrix4x4& a)
{
    Mat4 m;
    const float rows[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4},
                              {a.c1, a.c2, a.c3, a.c4}, {a.d1, a.d2, a.d3, a.d4}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.m[column * 4 + row] = rows[row][column];
    return m;
}

Mat4 globalTransform(const aiNode* node)
{
    Mat4 m = toMat4(node->mTransformation);
    for (const aiNode* p = node->mParent; p; p = p->mParent) {
        Mat4 r;
        Mat4::multiply(toMat4(p->mTransformation), m, &r);
        m = r;
    }
    return m;
}

CurveInterpolation interpolationNamed(const char* name)
{
    if (std::strcmp(name, "STEP") == 0)
        return CurveInterpolation::STEP;
    if (std::strcmp(name, "CUBICSPLINE") == 0)
        return CurveInterpolation::CUBIC;
    return CurveInterpolation::LINEAR;
}

// The document's JSON, and the binary chunk of a .glb (`binary` set); false
// when the container is malformed.
bool splitContainer(const std::string& bytes, std::string* json, std::string* bin, bool* binary, std::string* reason)
{
    *binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    if (!*binary) {
        *json = bytes;
        return true;
    }
    if (bytes.size() < 20 || readU32(bytes, 4) != 2 || readU32(bytes, 8) > bytes.size() ||
        readU32(bytes, 8) < 20) {
        *reason = "a malformed binary header";
        return false;
    }
    const size_t total = readU32(bytes, 8);
    const size_t jsonLength = readU32(bytes, 12);
    if (readU32(bytes, 16) != 0x4E4F534A || jsonLength > total - 20) {
        *reason = "a malformed JSON chunk";
        return false;
    }
    *json = bytes.substr(20, jsonLength);
    const size_t next = 20 + ((jsonLength + 3) & ~size_t(3));
    if (next + 8 <= total && readU32(bytes, next + 4) == 0x004E4942) {
        const size_t binLength = readU32(bytes, next);
        if (binLength > total - next - 8) {
            *reason = "a malformed binary chunk";
            return false;
        }
        *bin = bytes.substr(next + 8, binLength);
    }
    return true;
}

void appendU32(std::string* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The importer's files: the paths added give the bytes made for them (the
// model, its data: buffers), other paths (buffers beside the model) their
// files.
class ImportedFiles : public Assimp::DefaultIOSystem {
public:
    void add(const std::string& path, std::string bytes) { _files[path] = std::move(bytes); }

    bool Exists(const char* file) const override { return _files.count(file) || DefaultIOSystem::Exists(file); }

    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override
    {
        auto found = _files.find(file);
        if (found != _files.end())
            return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(found->second.data()),
                                              found->second.size());
        return DefaultIOSystem::Open(file, mode);
    }

private:
    std::map<std::string, std::string> _files;
};

// A file's document and binary chunk, checked.
class CheckedFile {
public:
    // Empty when the file may be imported, else the reason.
    std::string check(const std::string& bytes, const std::string& folder)
    {
        std::string reason;
        if (!splitContainer(bytes, &_json, &_bin, &_binary, &reason))
            return reason;
        if (parseJsonText(_doc, _json).IsError() || !_doc.IsObject())
            return "not a JSON document";
        _checker = std::make_unique<Checker>(_doc, folder, _bin.empty() ? nullptr : &_bin);
        return _checker->run();
    }

    const Value& doc() const { return _doc; }
    Checker& checker() { return *_checker; }

    // The files the importer reads (owned by the importer once handed to
    // it): the model at `path`, in its container, made from the document
    // without its animations (they are read from the document itself), with
    // only the nodes the model needs (those placing meshes, the skins'
    // joints and their ancestors; numbered anew) and each skinned mesh
    // placed by one node per skin: the importer loses the bones of a skinned
    // mesh that nodes share, so a mesh used with a second skin is copied,
    // and a further node using a mesh with the same skin is left out and
    // given copies of the first one's meshes (see instances()). Data: URIs
    // become files beside the model (buffers, decoded) or names the importer
    // never opens (pictures, read from the document here): its own reading
    // of them leaks on data that is not plain base64 after a short media
    // type.
    ImportedFiles* importedFiles(const std::string& path)
    {
        auto files = std::make_unique<ImportedFiles>();
        rapidjson::Document copy;
        auto& allocator = copy.GetAllocator();
        copy.CopyFrom(_doc, allocator);
        copy.RemoveMember("animations");
        placeSkinnedMeshesOnce(copy);
        keepNeededNodes(copy);
        for (const char* list : {"buffers", "images"}) {
            auto entries = copy.FindMember(list);
            if (entries == copy.MemberEnd())
                continue;
            for (rapidjson::SizeType i = 0; i < entries->value.Size(); ++i) {
                auto uri = entries->value[i].FindMember("uri");
                if (uri == entries->value[i].MemberEnd() || !uri->value.IsString() ||
                    !isDataUri(uri->value.GetString()))
                    continue;
                const std::string name = std::string("embedded-") + list + "-" + std::to_string(i);
                uri->value.SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator);
                if (std::strcmp(list, "buffers") == 0) {
                    const std::string* bytes = _checker->buffer(i);
                    files->add(folderOf(path) + name, bytes ? *bytes : std::string());
                }
            }
        }
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        copy.Accept(writer);
        files->add(path, container(std::string(text.GetString(), text.GetSize())));
        _imported.Swap(copy);
        return files.release();
    }

    // The document's JSON in the file's container.
    std::string container(std::string json) const
    {
        if (!_binary)
            return json;
        json.append((4 - json.size() % 4) % 4, ' ');
        std::string bin = _bin;
        bin.append((4 - bin.size() % 4) % 4, '\0');
        std::string out = "glTF";
        appendU32(&out, 2);
        appendU32(&out, static_cast<uint32_t>(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
        appendU32(&out, static_cast<uint32_t>(json.size()));
        out += "JSON" + json;
        if (!bin.empty()) {
            appendU32(&out, static_cast<uint32_t>(bin.size()));
            out.append("BIN\0", 4);
            out += bin;
        }
        return out;
    }

    // The document the importer read, and the document's index of each of
    // its nodes.
    const Value& imported() const { return _imported; }
    const std::vector<unsigned>& importedNodes() const { return _importedNodes; }
    // Nodes left out of the import as further users of a skinned mesh with
    // its skin: (node, the node whose meshes it copies), in document order.
    const std::vector<std::pair<unsigned, unsigned>>& instances() const { return _instances; }

private:
    void placeSkinnedMeshesOnce(rapidjson::Document& copy)
    {
        auto& allocator = copy.GetAllocator();
        auto nodes = copy.FindMember("nodes");
        auto meshes = copy.FindMember("meshes");
        if (nodes == copy.MemberEnd() || meshes == copy.MemberEnd())
            return;
        std::map<std::pair<unsigned, unsigned>, unsigned> placedBy;  // (mesh, skin) -> node
        std::set<unsigned> skinnedMeshes;
        for (rapidjson::SizeType n = 0; n < nodes->value.Size(); ++n) {
            Value& node = nodes->value[n];
            auto mesh = node.FindMember("mesh");
            auto skin = node.FindMember("skin");
            if (mesh == node.MemberEnd() || skin == node.MemberEnd())
                continue;
            const unsigned meshIndex = mesh->value.GetUint();
            auto placed = placedBy.emplace(std::make_pair(meshIndex, skin->value.GetUint()), n);
            if (!placed.second) {
                _instances.emplace_back(n, placed.first->second);
                node.RemoveMember("skin");
                node.RemoveMember("mesh");
            } else if (!skinnedMeshes.insert(meshIndex).second) {
                Value own(meshes->value[meshIndex], allocator);
                meshes->value.PushBack(own, allocator);
                node.FindMember("mesh")->value.SetUint(meshes->value.Size() - 1);
            }
        }
        // Nodes placing a skinned mesh without a skin share a copy of it.
        std::map<unsigned, unsigned> unskinnedCopy;
        for (Value& node : nodes->value.GetArray()) {
            auto mesh = node.FindMember("mesh");
            if (mesh == node.MemberEnd() || node.HasMember("skin") || !skinnedMeshes.count(mesh->value.GetUint()))
                continue;
            auto copied = unskinnedCopy.emplace(mesh->value.GetUint(), meshes->value.Size());
            if (copied.second) {
                Value own(meshes->value[mesh->value.GetUint()], allocator);
                meshes->value.PushBack(own, allocator);
            }
            mesh->value.SetUint(copied.first->second);
        }
    }

    void keepNeededNodes(rapidjson::Document& copy)
    {
        auto& allocator = copy.GetAllocator();
        auto nodes = copy.FindMember("nodes");
        if (nodes == copy.MemberEnd())
            return;
        const std::vector<int>& parents = _checker->parents();
        std::vector<bool> needed(nodes->value.Size(), false);
        auto need = [&](unsigned n) {
            for (int at = static_cast<int>(n); at >= 0 && !needed[at]; at = parents[at])
                needed[at] = true;
        };
        for (rapidjson::SizeType n = 0; n < nodes->value.Size(); ++n)
            if (nodes->value[n].HasMember("mesh"))
                need(n);
        auto skins = copy.FindMember("skins");
        if (skins != copy.MemberEnd())
            for (const Value& skin : skins->value.GetArray()) {
                for (const Value& joint : skin["joints"].GetArray())
                    need(joint.GetUint());
                if (const Value* skeleton = member(skin, "skeleton"); skeleton && isIndex(skeleton, needed.size()))
                    need(skeleton->GetUint());
            }
        std::vector<int> renumbered(needed.size(), -1);
        Value kept(rapidjson::kArrayType);
        for (rapidjson::SizeType n = 0; n < nodes->value.Size(); ++n)
            if (needed[n]) {
                renumbered[n] = static_cast<int>(_importedNodes.size());
                _importedNodes.push_back(n);
            }
        // Lists of node indices keep the needed ones, numbered anew.
        auto renumber = [&](Value& list) {
            Value out(rapidjson::kArrayType);
            for (const Value& n : list.GetArray())
                if (n.IsUint() && n.GetUint() < renumbered.size() && renumbered[n.GetUint()] >= 0)
                    out.PushBack(renumbered[n.GetUint()], allocator);
            list = out;
        };
        for (unsigned n : _importedNodes) {
            Value& node = nodes->value[n];
            if (node.HasMember("children"))
                renumber(node["children"]);
            kept.PushBack(node, allocator);  // moved
        }
        nodes->value = kept;
        auto scenes = copy.FindMember("scenes");
        if (scenes != copy.MemberEnd())
            for (Value& scene : scenes->value.GetArray())
                if (scene.HasMember("nodes"))
                    renumber(scene["nodes"]);
        if (skins != copy.MemberEnd())
            for (Value& skin : skins->value.GetArray()) {
                renumber(skin["joints"]);
                if (skin.HasMember("skeleton")) {
                    const Value& skeleton = skin["skeleton"];
                    if (isIndex(&skeleton, renumbered.size()) && renumbered[skeleton.GetUint()] >= 0)
                        skin["skeleton"].SetUint(renumbered[skeleton.GetUint()]);
                    else
                        skin.RemoveMember("skeleton");
                }
            }
    }

    std::string _json, _bin;
    bool _binary = false;
    rapidjson::Document _doc;
    std::unique_ptr<Checker> _checker;
    rapidjson::Document _imported;
    std::vector<unsigned> _importedNodes;
    std::vector<std::pair<unsigned, unsigned>> _instances;
};

// The importer's nodes matched to the document's by walking both trees
// (`nodes` those of the imported document, `original` the document's index
// of each).
void matchNodes(const aiNode* node, unsigned index, const Value& nodes, const std::vector<unsigned>& original,
                std::map<const aiNode*, int>* out)
{
    (*out)[node] = static_cast<int>(original[index]);
    const Value* children = member(nodes[index], "children");
    if (!children || children->Size() != node->mNumChildren)
        return;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        matchNodes(node->mChildren[i], (*children)[i].GetUint(), nodes, original, out);
}

class Converter {
public:
    Converter(const aiScene* scene, CheckedFile& file, const std::string& path, GltfModel* model)
        : _scene(scene), _file(file), _doc(file.doc()), _document(file.checker()), _path(path),
          _folder(folderOf(path)), _model(model)
    {
    }

    std::string run()
    {
        matchDocumentNodes();
        indexNodeNames(_scene->mRootNode);
        collectBones();
        _model->materials.resize(_scene->mNumMaterials);
        for (unsigned i = 0; i < _scene->mNumMaterials; ++i)
            readMaterial(i, _scene->mMaterials[i], &_model->materials[i]);
        std::string reason = readMeshes(_scene->mRootNode);
        if (!reason.empty())
            return reason;
        // Nodes left out of the import copy the meshes of the node they repeat.
        for (const auto& instance : _file.instances()) {
            auto placed = _meshesOfNode.find(instance.second);
            if (placed == _meshesOfNode.end())
                continue;
            for (size_t m = placed->second.first; m < placed->second.second; ++m)
                _model->meshes.push_back(_model->meshes[m]);
        }
        const Value* animations = member(_doc, "animations");
        for (rapidjson::SizeType i = 0; animations && i < animations->Size(); ++i)
            readAnimation((*animations)[i]);
        return {};
    }

private:
    void matchDocumentNodes()
    {
        const Value& imported = _file.imported();
        const Value* nodes = member(imported, "nodes");
        const Value* scenes = member(imported, "scenes");
        if (!nodes || !scenes || !scenes->IsArray() || scenes->Empty())
            return;
        const Value* scene = member(imported, "scene");
        const Value* roots = member((*scenes)[scene ? scene->GetUint() : 0], "nodes");
        if (!roots || roots->Empty())
            return;
        const aiNode* root = _scene->mRootNode;
        const std::vector<unsigned>& original = _file.importedNodes();
        if (roots->Size() == 1) {
            matchNodes(root, (*roots)[0].GetUint(), *nodes, original, &_nodeIndex);
        } else if (root->mNumChildren == roots->Size()) {
            for (unsigned i = 0; i < root->mNumChildren; ++i)
                matchNodes(root->mChildren[i], (*roots)[i].GetUint(), *nodes, original, &_nodeIndex);
        }
        for (const auto& match : _nodeIndex)
            _documentNodes[match.second] = match.first;
    }

    // The first node of each name in the tree's order, as a search from the
    // root finds it.
    void indexNodeNames(const aiNode* node)
    {
        _nodesByName.emplace(node->mName.C_Str(), node);
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            indexNodeNames(node->mChildren[i]);
    }

    const aiNode* nodeNamed(const aiString& name) const
    {
        auto found = _nodesByName.find(name.C_Str());
        return found == _nodesByName.end() ? nullptr : found->second;
    }

    // A document node's name as the importer gives it to its node.
    std::string nodeName(unsigned index) const
    {
        auto matched = _documentNodes.find(static_cast<int>(index));
        if (matched != _documentNodes.end())
            return matched->second->mName.C_Str();
        const Value* name = member((*member(_doc, "nodes"))[index], "name");
        return name && name->IsString() ? name->GetString() : "nodes[" + std::to_string(index) + "]";
    }

    // Bones: the nodes the skins use and their ancestors, parents first (the
    // importer's own root is left out when the document has several roots).
    void collectBones()
    {
        std::set<const aiNode*> used;
        for (unsigned m = 0; m < _scene->mNumMeshes; ++m)
            for (unsigned b = 0; b < _scene->mMeshes[m]->mNumBones; ++b)
                for (const aiNode* n = nodeNamed(_scene->mMeshes[m]->mBones[b]->mName); n && used.insert(n).second;
                     n = n->mParent) {
                }
        if (_nodeIndex.count(_scene->mRootNode) == 0 && !_nodeIndex.empty())
            used.erase(_scene->mRootNode);
        addBones(_scene->mRootNode, -1, used);
    }

    void addBones(const aiNode* node, int parent, const std::set<const aiNode*>& used)
    {
        if (used.count(node)) {
            GltfBone bone;
            bone.name = node->mName.C_Str();
            bone.parent = parent;
            toMat4(node->mTransformation).decompose(&bone.scale, &bone.rotation, &bone.translation);
            parent = static_cast<int>(_model->bones.size());
            _boneIndex[node] = parent;
            _model->bones.push_back(bone);
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            addBones(node->mChildren[i], parent, used);
    }

    void readMaterial(unsigned index, const aiMaterial* source, GltfMaterial* out)
    {
        aiString name;
        if (source->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
            out->name = name.C_Str();
        // The importer keeps the document's materials in order (its default
        // one after them).
        unsigned image = 0;
        if (_document.embeddedImage(index, &out->image, &image)) {
            out->imageKey = _path + "#image" + std::to_string(image);
            return;
        }
        aiString path;
        for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE})
            if (source->GetTexture(type, 0, &path) == AI_SUCCESS) {
                const std::string file = path.C_Str();
                // Files beside the model only.
                if (!file.empty() && file[0] != '*' && file[0] != '/' && file.find(':') == std::string::npos &&
                    ("/" + file + "/").find("/../") == std::string::npos)
                    out->diffuseTexture = _folder + file;
                break;
            }
    }

    std::string readMeshes(const aiNode* node)
    {
        const size_t first = _model->meshes.size();
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] >= _scene->mNumMeshes)
                continue;
            std::string reason = readMesh(node, _scene->mMeshes[node->mMeshes[i]]);
            if (!reason.empty())
                return reason;
        }
        if (auto matched = _nodeIndex.find(node); matched != _nodeIndex.end())
            _meshesOfNode[static_cast<unsigned>(matched->second)] = {first, _model->meshes.size()};
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            std::string reason = readMeshes(node->mChildren[i]);
            if (!reason.empty())
                return reason;
        }
        return {};
    }

    std::string readMesh(const aiNode* node, const aiMesh* source)
    {
        if (source->mNumVertices > kMaxMeshVertices)
            return "a mesh has " + std::to_string(source->mNumVertices) + " vertices, more than " +
                   std::to_string(kMaxMeshVertices);
        if (source->mNumBones > kMaxSkinJoints)
            return "a mesh uses " + std::to_string(source->mNumBones) + " joints, more than " +
                   std::to_string(kMaxSkinJoints);
        GltfMesh mesh;
        mesh.name = source->mName.length ? source->mName.C_Str() : node->mName.C_Str();
        mesh.material = static_cast<int>(source->mMaterialIndex);
        const bool skinned = source->mNumBones > 0;
        // Unskinned meshes are placed by their node; skinned ones by their bones.
        const Mat4 place = skinned ? Mat4::IDENTITY : globalTransform(node);
        Mat4 normalPlace = place.getInversed();
        normalPlace.transpose();
        const unsigned count = source->mNumVertices;
        for (unsigned v = 0; v < count; ++v) {
            Vec3 p(source->mVertices[v].x, source->mVertices[v].y, source->mVertices[v].z);
            place.transformPoint(&p);
            mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
            if (source->mNormals) {
                Vec3 n(source->mNormals[v].x, source->mNormals[v].y, source->mNormals[v].z);
                normalPlace.transformVector(&n);
                n.normalize();
                mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
            }
            // The file counts v down from the picture's top, as the meshes
            // do; the importer turns it over, so it is turned back.
            if (source->mTextureCoords[0])
                mesh.texCoords.insert(mesh.texCoords.end(),
                                      {source->mTextureCoords[0][v].x, 1.0f - source->mTextureCoords[0][v].y});
        }
        for (unsigned f = 0; f < source->mNumFaces; ++f) {
            const aiFace& face = source->mFaces[f];
            if (face.mNumIndices != 3 || face.mIndices[0] >= count || face.mIndices[1] >= count ||
                face.mIndices[2] >= count)
                continue;
            for (int k = 0; k < 3; ++k)
                mesh.indices.push_back(static_cast<unsigned short>(face.mIndices[k]));
        }
        if (skinned) {
            mesh.blendIndices.assign(count * 4, 0.0f);
            mesh.blendWeights.assign(count * 4, 0.0f);
            std::vector<int> used(count, 0);
            for (unsigned b = 0; b < source->mNumBones; ++b) {
                const aiBone* bone = source->mBones[b];
                auto found = _boneIndex.find(nodeNamed(bone->mName));
                if (found == _boneIndex.end())
                    return std::string("a skin names the unknown joint ") + bone->mName.C_Str();
                mesh.jointBones.push_back(found->second);
                mesh.inverseBindPoses.push_back(toMat4(bone->mOffsetMatrix));
                for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                    const aiVertexWeight& weight = bone->mWeights[w];
                    if (weight.mVertexId >= count || used[weight.mVertexId] >= 4 || !(weight.mWeight > 0))
                        continue;
                    const size_t slot = weight.mVertexId * 4 + used[weight.mVertexId]++;
                    mesh.blendIndices[slot] = static_cast<float>(b);
                    mesh.blendWeights[slot] = weight.mWeight;
                }
            }
            // Weights add up to one; a vertex no joint holds follows the first.
            for (unsigned v = 0; v < count; ++v) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += mesh.blendWeights[v * 4 + k];
                if (sum > 0)
                    for (int k = 0; k < 4; ++k)
                        mesh.blendWeights[v * 4 + k] /= sum;
                else
                    mesh.blendWeights[v * 4] = 1.0f;
            }
        }
        _model->meshes.push_back(std::move(mesh));
        return {};
    }

    // An animation read from the document (checked: every index held, one
    // value per key, three for cubic splines): one curve per node, with the
    // tracks of its channels. Other paths (morph weights) are not read.
    void readAnimation(const Value& source)
    {
        GltfAnimation animation;
        if (const Value* name = member(source, "name"); name && name->IsString())
            animation.name = name->GetString();
        const Value& samplers = *member(source, "samplers");
        std::map<unsigned, size_t> curveOfNode;
        for (const Value& channel : member(source, "channels")->GetArray()) {
            const Value& target = *member(channel, "target");
            const Value* node = member(target, "node");
            const Value* path = member(target, "path");
            const Value& sampler = samplers[member(channel, "sampler")->GetUint()];
            const Value* mode = member(sampler, "interpolation");
            const CurveInterpolation interpolation = mode ? interpolationNamed(mode->GetString())
                                                          : CurveInterpolation::LINEAR;
            const bool rotation = isName(path, "rotation");
            std::vector<float> times, values;
            if (!node || !(isName(path, "translation") || rotation || isName(path, "scale")) ||
                !_document.readAccessor(member(sampler, "input")->GetUint(), Checker::Integers::AS_STORED, &times) ||
                !_document.readAccessor(member(sampler, "output")->GetUint(),
                                        rotation ? Checker::Integers::NORMALISED : Checker::Integers::AS_STORED,
                                        &values))
                continue;
            auto at = curveOfNode.emplace(node->GetUint(), animation.curves.size());
            if (at.second) {
                animation.curves.emplace_back();
                animation.curves.back().boneName = nodeName(node->GetUint());
            }
            BoneCurve& curve = animation.curves[at.first->second];
            // A cubic spline's key holds in-tangent, value, out-tangent.
            const size_t per = interpolation == CurveInterpolation::CUBIC ? 3 : 1;
            const size_t first = interpolation == CurveInterpolation::CUBIC ? 1 : 0;
            if (rotation) {
                curve.rotation = AnimationTrack<Quaternion>();
                curve.rotation.interpolation = interpolation;
                for (size_t k = 0; k < times.size() && (k * per + first) * 4 + 3 < values.size(); ++k) {
                    const float* q = &values[(k * per + first) * 4];
                    addKey(&curve.rotation, times[k], Quaternion(q[0], q[1], q[2], q[3]));
                }
            } else {
                AnimationTrack<Vec3>& track = isName(path, "scale") ? curve.scale : curve.translation;
                track = AnimationTrack<Vec3>();
                track.interpolation = interpolation;
                for (size_t k = 0; k < times.size() && (k * per + first) * 3 + 2 < values.size(); ++k) {
                    const float* v = &values[(k * per + first) * 3];
                    addKey(&track, times[k], Vec3(v[0], v[1], v[2]));
                }
            }
            for (float t : times)
                if (t <= 1e9f && t > animation.duration)
                    animation.duration = t;
        }
        _model->animations.push_back(std::move(animation));
    }

    // Keys out of time order or not finite are dropped.
    template <class T>
    static void addKey(AnimationTrack<T>* track, double time, const T& value)
    {
        const auto t = static_cast<float>(time);
        if (!(t >= 0) || t > 1e9f || (!track->times.empty() && t < track->times.back()))
            return;
        track->times.push_back(t);
        track->values.push_back(value);
    }

    const aiScene* _scene;
    CheckedFile& _file;
    const Value& _doc;
    Checker& _document;
    std::string _path;
    std::string _folder;
    GltfModel* _model;
    std::map<const aiNode*, int> _nodeIndex;
    std::map<int, const aiNode*> _documentNodes;
    std::map<unsigned, std::pair<size_t, size_t>> _meshesOfNode;  // document node -> its meshes
    std::unordered_map<std::string, const aiNode*> _nodesByName;
    std::map<const aiNode*, int> _boneIndex;
};

} // namespace

bool isGltfPath(const std::string& path)
{
    const std::string name = lowered(path);
    return endsWith(name, ".gltf") || endsWith(name, ".glb");
}

std::string checkGltfDocument(const std::string& bytes, const std::string& folder)
{
    return CheckedFile().check(bytes, folder);
}

bool readGltfModel(const std::string& fullPath, GltfModel* model, std::string* error)
{
    *model = GltfModel();
    auto refuse = [&](const std::string& reason) {
        log("glTF file %s refused: %s", fullPath.c_str(), reason.c_str());
        if (error)
            *error = reason;
        *model = GltfModel();
        return false;
    };
    std::string bytes;
    if (!readWholeFile(fullPath, &bytes, kMaxBufferBytes))
        return refuse("it does not read");
    const std::string folder = folderOf(fullPath);
    CheckedFile file;
    std::string reason = file.check(bytes, folder.empty() ? "./" : folder);
    if (!reason.empty())
        return refuse(reason);
    Assimp::Importer importer;
    importer.SetIOHandler(file.importedFiles(fullPath));
    const aiScene* scene =
        importer.ReadFile(fullPath, aiProcess_Triangulate | aiProcess_LimitBoneWeights | aiProcess_SortByPType);
    if (!scene || !scene->mRootNode)
        return refuse(std::string("the importer failed: ") + importer.GetErrorString());
    reason = Converter(scene, file, fullPath, model).run();
    if (!reason.empty())
        return refuse(reason);
    if (model->meshes.empty() && model->animations.empty())
        return refuse("it holds no mesh and no animation");
    return true;
}

} // namespace cc
