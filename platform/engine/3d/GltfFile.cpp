#include "3d/GltfFile.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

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
// indices need them.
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
            !(reason = checkAnimations()).empty() || !(reason = checkTextures()).empty())
            return reason;
        return checkJointIndices();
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
            if (text.compare(0, 5, "data:") == 0) {
                const size_t comma = text.find(";base64,");
                std::vector<unsigned char> bytes;
                if (comma == std::string::npos ||
                    !base64Decode(text.data() + comma + 8, text.size() - comma - 8, &bytes, kMaxBufferBytes) ||
                    bytes.size() < _bufferBytes[i])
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
            const uint64_t start = offset ? offset->GetUint64() : 0;
            if (start > kMaxBufferBytes || length->GetUint64() > _bufferBytes[buffer->GetUint()] - std::min(start, _bufferBytes[buffer->GetUint()]) ||
                start > _bufferBytes[buffer->GetUint()])
                return "buffer view " + std::to_string(i) + " runs past its buffer";
        }
        return {};
    }

    // The bytes an accessor of `count` elements needs from its view.
    std::string checkSpan(const Value* viewIndex, const Value* offsetValue, uint64_t count, uint64_t elementBytes,
                          const std::string& what) const
    {
        const Value& views = list("bufferViews");
        if (!isIndex(viewIndex, views.Size()))
            return what + " names no buffer view";
        const Value& view = views[viewIndex->GetUint()];
        const Value* strideValue = member(view, "byteStride");
        const uint64_t stride = strideValue ? strideValue->GetUint() : elementBytes;
        const uint64_t offset = offsetValue && offsetValue->IsUint64() ? offsetValue->GetUint64() : 0;
        const uint64_t need = offset + (count ? stride * (count - 1) + elementBytes : 0);
        if ((offsetValue && !offsetValue->IsUint64()) || need > member(view, "byteLength")->GetUint64())
            return what + " runs past its buffer view";
        return {};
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

    std::string checkMeshes() const
    {
        const Value& meshes = list("meshes");
        const size_t materials = arraySize(_doc, "materials");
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

    std::string checkAnimations() const
    {
        const Value& animations = list("animations");
        const size_t nodes = arraySize(_doc, "nodes");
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
            }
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
        for (rapidjson::SizeType i = 0; i < imageList.Size(); ++i)
            if (const Value* view = member(imageList[i], "bufferView");
                view && !isIndex(view, arraySize(_doc, "bufferViews")))
                return "image " + std::to_string(i) + " names no buffer view";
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
            if (text.compare(0, 5, "data:") == 0) {
                const size_t comma = text.find(";base64,");
                std::vector<unsigned char> decoded;
                base64Decode(text.data() + comma + 8, text.size() - comma - 8, &decoded, kMaxBufferBytes);
                bytes.assign(decoded.begin(), decoded.end());
            } else if (!readWholeFile(_folder + text, &bytes, kMaxBufferBytes)) {
                return nullptr;
            }
        }
        if (bytes.size() < _bufferBytes[index])
            return nullptr;
        return &(_buffers[index] = std::move(bytes));
    }

    // Joint indices of skinned meshes within their skins.
    std::string checkJointIndices()
    {
        const Value& nodes = list("nodes");
        for (rapidjson::SizeType n = 0; n < nodes.Size(); ++n) {
            const Value* mesh = member(nodes[n], "mesh");
            const Value* skin = member(nodes[n], "skin");
            if (!mesh || !skin)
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
        const Value* viewIndex = member(a, "bufferView");
        if (!viewIndex)
            return {};  // all zero
        const Value& view = list("bufferViews")[viewIndex->GetUint()];
        const std::string* bytes = bufferBytes(member(view, "buffer")->GetUint());
        if (!bytes)
            return "a buffer does not read";
        const int size = componentBytes(component);
        const int components = typeComponents(member(a, "type")->GetString());
        const Value* stride = member(view, "byteStride");
        const Value* viewOffset = member(view, "byteOffset");
        const Value* offset = member(a, "byteOffset");
        const uint64_t step = stride ? stride->GetUint() : static_cast<uint64_t>(size) * components;
        const uint64_t start = (viewOffset ? viewOffset->GetUint64() : 0) + (offset ? offset->GetUint64() : 0);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
        for (uint64_t e = 0; e < member(a, "count")->GetUint(); ++e)
            for (int c = 0; c < components; ++c) {
                const uint64_t at = start + e * step + static_cast<uint64_t>(c) * size;
                const unsigned value = size == 1 ? data[at] : data[at] | (data[at + 1] << 8);
                if (value >= joints)
                    return "joint index " + std::to_string(value) + " out of range of " + std::to_string(joints) +
                           " joints";
            }
        return {};
    }

    const Value& _doc;
    std::string _folder;
    const std::string* _bin;
    std::vector<uint64_t> _bufferBytes;
    std::vector<int> _parents;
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

// The importer's nodes matched to the document's by walking both trees.
void matchNodes(const aiNode* node, int index, const Value& nodes, std::map<const aiNode*, int>* out)
{
    (*out)[node] = index;
    const Value* children = member(nodes[index], "children");
    if (!children || children->Size() != node->mNumChildren)
        return;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        matchNodes(node->mChildren[i], static_cast<int>((*children)[i].GetUint()), nodes, out);
}

class Converter {
public:
    Converter(const aiScene* scene, const Value& doc, const std::string& folder, GltfModel* model)
        : _scene(scene), _doc(doc), _folder(folder), _model(model)
    {
    }

    std::string run()
    {
        matchDocumentNodes();
        collectBones();
        _model->materials.resize(_scene->mNumMaterials);
        for (unsigned i = 0; i < _scene->mNumMaterials; ++i)
            readMaterial(_scene->mMaterials[i], &_model->materials[i]);
        std::string reason = readMeshes(_scene->mRootNode);
        if (!reason.empty())
            return reason;
        for (unsigned i = 0; i < _scene->mNumAnimations; ++i)
            readAnimation(i);
        return {};
    }

private:
    void matchDocumentNodes()
    {
        const Value* nodes = member(_doc, "nodes");
        const Value* scenes = member(_doc, "scenes");
        if (!nodes || !scenes || !scenes->IsArray() || scenes->Empty())
            return;
        const Value* scene = member(_doc, "scene");
        const Value* roots = member((*scenes)[scene ? scene->GetUint() : 0], "nodes");
        if (!roots || roots->Empty())
            return;
        const aiNode* root = _scene->mRootNode;
        if (roots->Size() == 1) {
            matchNodes(root, static_cast<int>((*roots)[0].GetUint()), *nodes, &_nodeIndex);
        } else if (root->mNumChildren == roots->Size()) {
            for (unsigned i = 0; i < root->mNumChildren; ++i)
                matchNodes(root->mChildren[i], static_cast<int>((*roots)[i].GetUint()), *nodes, &_nodeIndex);
        }
    }

    // Bones: the nodes the skins use and their ancestors, parents first (the
    // importer's own root is left out when the document has several roots).
    void collectBones()
    {
        std::set<const aiNode*> used;
        for (unsigned m = 0; m < _scene->mNumMeshes; ++m)
            for (unsigned b = 0; b < _scene->mMeshes[m]->mNumBones; ++b)
                for (const aiNode* n = _scene->mRootNode->FindNode(_scene->mMeshes[m]->mBones[b]->mName); n;
                     n = n->mParent)
                    used.insert(n);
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

    void readMaterial(const aiMaterial* source, GltfMaterial* out)
    {
        aiString name;
        if (source->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
            out->name = name.C_Str();
        aiString path;
        for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE})
            if (source->GetTexture(type, 0, &path) == AI_SUCCESS) {
                const std::string file = path.C_Str();
                // Embedded images ("*n") and paths outside the folder are not loaded.
                if (!file.empty() && file[0] != '*' && file[0] != '/' && file.find(':') == std::string::npos &&
                    ("/" + file + "/").find("/../") == std::string::npos)
                    out->diffuseTexture = _folder + file;
                break;
            }
    }

    std::string readMeshes(const aiNode* node)
    {
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] >= _scene->mNumMeshes)
                continue;
            std::string reason = readMesh(node, _scene->mMeshes[node->mMeshes[i]]);
            if (!reason.empty())
                return reason;
        }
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
            if (source->mTextureCoords[0])
                mesh.texCoords.insert(mesh.texCoords.end(),
                                      {source->mTextureCoords[0][v].x, source->mTextureCoords[0][v].y});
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
                const aiNode* joint = _scene->mRootNode->FindNode(bone->mName);
                auto found = _boneIndex.find(joint);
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

    // The interpolation of each (node, path) of the document's animation.
    std::map<std::pair<int, std::string>, CurveInterpolation> interpolations(unsigned animation) const
    {
        std::map<std::pair<int, std::string>, CurveInterpolation> out;
        const Value* list = member(_doc, "animations");
        if (!list || animation >= list->Size())
            return out;
        const Value& a = (*list)[animation];
        const Value& samplers = *member(a, "samplers");
        for (const Value& c : member(a, "channels")->GetArray()) {
            const Value& target = *member(c, "target");
            const Value* node = member(target, "node");
            const Value* mode = member(samplers[member(c, "sampler")->GetUint()], "interpolation");
            if (node)
                out[{static_cast<int>(node->GetUint()), member(target, "path")->GetString()}] =
                    mode ? interpolationNamed(mode->GetString()) : CurveInterpolation::LINEAR;
        }
        return out;
    }

    void readAnimation(unsigned index)
    {
        const aiAnimation* source = _scene->mAnimations[index];
        const double ticks = source->mTicksPerSecond > 0 ? source->mTicksPerSecond : 1000.0;
        GltfAnimation animation;
        animation.name = source->mName.C_Str();
        animation.duration = static_cast<float>(source->mDuration / ticks);
        if (!(animation.duration >= 0))
            animation.duration = 0;
        const auto modes = interpolations(index);
        auto modeOf = [&](const aiNode* node, const char* path) {
            auto n = _nodeIndex.find(node);
            if (n == _nodeIndex.end())
                return CurveInterpolation::LINEAR;
            auto m = modes.find({n->second, path});
            return m == modes.end() ? CurveInterpolation::LINEAR : m->second;
        };
        for (unsigned c = 0; c < source->mNumChannels; ++c) {
            const aiNodeAnim* channel = source->mChannels[c];
            const aiNode* node = _scene->mRootNode->FindNode(channel->mNodeName);
            BoneCurve curve;
            curve.boneName = channel->mNodeName.C_Str();
            curve.translation.interpolation = modeOf(node, "translation");
            curve.rotation.interpolation = modeOf(node, "rotation");
            curve.scale.interpolation = modeOf(node, "scale");
            for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
                const aiVectorKey& key = channel->mPositionKeys[k];
                addKey(&curve.translation, key.mTime / ticks, Vec3(key.mValue.x, key.mValue.y, key.mValue.z));
            }
            for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
                const aiQuatKey& key = channel->mRotationKeys[k];
                addKey(&curve.rotation, key.mTime / ticks,
                       Quaternion(key.mValue.x, key.mValue.y, key.mValue.z, key.mValue.w));
            }
            for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
                const aiVectorKey& key = channel->mScalingKeys[k];
                addKey(&curve.scale, key.mTime / ticks, Vec3(key.mValue.x, key.mValue.y, key.mValue.z));
            }
            animation.curves.push_back(std::move(curve));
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
    const Value& _doc;
    std::string _folder;
    GltfModel* _model;
    std::map<const aiNode*, int> _nodeIndex;
    std::map<const aiNode*, int> _boneIndex;
};

// The document's JSON, and the binary chunk of a .glb; false when the
// container is malformed.
bool splitContainer(const std::string& bytes, std::string* json, std::string* bin, std::string* reason)
{
    if (bytes.size() < 4 || bytes.compare(0, 4, "glTF") != 0) {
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

std::string checkContainer(const std::string& bytes, const std::string& folder, rapidjson::Document* doc)
{
    std::string json, bin, reason;
    if (!splitContainer(bytes, &json, &bin, &reason))
        return reason;
    if (parseJsonText(*doc, json).IsError() || !doc->IsObject())
        return "not a JSON document";
    return Checker(*doc, folder, bin.empty() ? nullptr : &bin).run();
}

} // namespace

bool isGltfPath(const std::string& path)
{
    const std::string name = lowered(path);
    return endsWith(name, ".gltf") || endsWith(name, ".glb");
}

std::string checkGltfDocument(const std::string& bytes, const std::string& folder)
{
    rapidjson::Document doc;
    return checkContainer(bytes, folder, &doc);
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
    rapidjson::Document doc;
    std::string reason = checkContainer(bytes, folder.empty() ? "./" : folder, &doc);
    if (!reason.empty())
        return refuse(reason);
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(fullPath, aiProcess_Triangulate | aiProcess_LimitBoneWeights | aiProcess_SortByPType);
    if (!scene || !scene->mRootNode)
        return refuse(std::string("the importer failed: ") + importer.GetErrorString());
    reason = Converter(scene, doc, folder, model).run();
    if (!reason.empty())
        return refuse(reason);
    if (model->meshes.empty() && model->animations.empty())
        return refuse("it holds no mesh and no animation");
    return true;
}

} // namespace cc
