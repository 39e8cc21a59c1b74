#include "3d/GltfFile.h"
#include "3d/GltfChecker.h"
#include "3d/GltfDocument.h"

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
#include "platform/FolderMoves.h"
#include "base/Ref.h"

namespace cc {

namespace {

using namespace gltf;
using gltf::Value;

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

    // Other files are read where an update under way leaves them.
    bool Exists(const char* file) const override
    {
        return _files.count(file) || DefaultIOSystem::Exists(plannedReadPath(file).c_str());
    }

    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override
    {
        auto found = _files.find(file);
        if (found != _files.end())
            return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(found->second.data()),
                                              found->second.size());
        return DefaultIOSystem::Open(plannedReadPath(file).c_str(), mode);
    }

private:
    std::map<std::string, std::string> _files;
};

// A primitive of the document: its mesh, its place there and its material
// (-1 for none).
struct DocumentPrimitive {
    unsigned mesh;
    unsigned primitive;
    int material;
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
    // become files beside the model. Materials, textures and pictures are
    // read from the document too (see leaveOutMaterials), morph targets are
    // left out, and accessors without a buffer view are given one of zeros.
    ImportedFiles* importedFiles(const std::string& path)
    {
        auto files = std::make_unique<ImportedFiles>();
        rapidjson::Document copy;
        auto& allocator = copy.GetAllocator();
        copy.CopyFrom(_doc, allocator);
        copy.RemoveMember("animations");
        leaveOutMaterialsAndTargets(copy);
        placeSkinnedMeshesOnce(copy);
        keepNeededNodes(copy);
        auto buffers = copy.FindMember("buffers");
        for (rapidjson::SizeType i = 0; buffers != copy.MemberEnd() && i < buffers->value.Size(); ++i) {
            auto uri = buffers->value[i].FindMember("uri");
            if (uri == buffers->value[i].MemberEnd() || !uri->value.IsString() || !isDataUri(uri->value.GetString()))
                continue;
            const std::string name = "embedded-buffers-" + std::to_string(i);
            uri->value.SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator);
            const std::string* bytes = _checker->buffer(i);
            files->add(folderOf(path) + name, bytes ? *bytes : std::string());
        }
        giveViewlessAccessorsZeros(copy, folderOf(path), files.get());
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
    // The document's primitives in the order the importer's materials name
    // them (see leaveOutMaterialsAndTargets).
    const std::vector<DocumentPrimitive>& primitives() const { return _primitives; }

private:
    // The importer is given one material per primitive, named by the
    // primitive's place in primitives() (its own list keeps the order it
    // first meets them in, so the place is read back from the name), and no
    // textures or pictures: materials, pictures and vertex colours are read
    // from the document, each held picture once. Morph targets and weights
    // are not read: the importer would copy the vertices of every target.
    void leaveOutMaterialsAndTargets(rapidjson::Document& copy)
    {
        auto& allocator = copy.GetAllocator();
        for (const char* key : {"textures", "images", "samplers", "extensionsUsed", "extensionsRequired"})
            copy.RemoveMember(key);
        auto nodes = copy.FindMember("nodes");
        for (rapidjson::SizeType i = 0; nodes != copy.MemberEnd() && i < nodes->value.Size(); ++i)
            nodes->value[i].RemoveMember("weights");
        Value named(rapidjson::kArrayType);
        auto meshes = copy.FindMember("meshes");
        for (rapidjson::SizeType i = 0; meshes != copy.MemberEnd() && i < meshes->value.Size(); ++i) {
            meshes->value[i].RemoveMember("weights");
            Value& primitives = meshes->value[i]["primitives"];
            for (rapidjson::SizeType k = 0; k < primitives.Size(); ++k) {
                Value& primitive = primitives[k];
                primitive.RemoveMember("targets");
                const Value* material = member(primitive, "material");
                _primitives.push_back({i, k, material ? static_cast<int>(material->GetUint()) : -1});
                const unsigned place = static_cast<unsigned>(_primitives.size() - 1);
                primitive.RemoveMember("material");
                primitive.AddMember("material", place, allocator);
                const std::string name = std::to_string(place);
                Value entry(rapidjson::kObjectType);
                entry.AddMember("name", Value(name.c_str(), allocator), allocator);
                named.PushBack(entry, allocator);
            }
        }
        copy.RemoveMember("materials");
        copy.AddMember("materials", named, allocator);
    }

    // An element's bytes in a buffer view: matrix columns of one- and
    // two-byte components start on four-byte boundaries.
    static uint64_t alignedElementBytes(const Value& accessor)
    {
        const char* type = member(accessor, "type")->GetString();
        const uint64_t component = componentBytes(member(accessor, "componentType")->GetUint());
        const uint64_t rows = std::strcmp(type, "MAT2") == 0 ? 2 : std::strcmp(type, "MAT3") == 0 ? 3
                              : std::strcmp(type, "MAT4") == 0 ? 4 : 0;
        if (rows == 0)
            return component * typeComponents(type);
        return rows * ((rows * component + 3) & ~uint64_t(3));
    }

    // Accessors without a buffer view read as zeros (the importer refuses
    // them): those it reads (vertex attributes, indices, inverse bind
    // matrices) are given one view of zeros, as long as the longest of them.
    void giveViewlessAccessorsZeros(rapidjson::Document& copy, const std::string& folder, ImportedFiles* files) const
    {
        auto& allocator = copy.GetAllocator();
        auto accessors = copy.FindMember("accessors");
        if (accessors == copy.MemberEnd())
            return;
        std::set<unsigned> read;
        for (const Value& mesh : list("meshes").GetArray())
            for (const Value& primitive : member(mesh, "primitives")->GetArray()) {
                for (const auto& attribute : member(primitive, "attributes")->GetObject())
                    read.insert(attribute.value.GetUint());
                if (const Value* indices = member(primitive, "indices"))
                    read.insert(indices->GetUint());
            }
        for (const Value& skin : list("skins").GetArray())
            read.insert(member(skin, "inverseBindMatrices")->GetUint());
        uint64_t longest = 0;
        std::vector<unsigned> viewless;
        for (unsigned index : read) {
            const Value& accessor = accessors->value[index];
            if (accessor.HasMember("bufferView"))
                continue;
            viewless.push_back(index);
            longest = std::max(longest, member(accessor, "count")->GetUint() * alignedElementBytes(accessor));
        }
        if (viewless.empty())
            return;
        const std::string name = "embedded-zeros";
        Value buffer(rapidjson::kObjectType);
        buffer.AddMember("byteLength", longest, allocator);
        buffer.AddMember("uri", Value(name.c_str(), allocator), allocator);
        if (!copy.HasMember("buffers"))
            copy.AddMember("buffers", Value(rapidjson::kArrayType), allocator);
        copy["buffers"].PushBack(buffer, allocator);
        Value view(rapidjson::kObjectType);
        view.AddMember("buffer", copy["buffers"].Size() - 1, allocator);
        view.AddMember("byteLength", longest, allocator);
        if (!copy.HasMember("bufferViews"))
            copy.AddMember("bufferViews", Value(rapidjson::kArrayType), allocator);
        copy["bufferViews"].PushBack(view, allocator);
        const unsigned viewIndex = copy["bufferViews"].Size() - 1;
        for (unsigned index : viewless) {
            Value& accessor = accessors->value[index];
            accessor.RemoveMember("byteOffset");
            accessor.AddMember("bufferView", viewIndex, allocator);
        }
        files->add(folder + name, std::string(longest, '\0'));
    }

    const Value& list(const char* key) const
    {
        static const Value empty(rapidjson::kArrayType);
        const Value* found = member(_doc, key);
        return found && found->IsArray() ? *found : empty;
    }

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
    std::vector<DocumentPrimitive> _primitives;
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
        for (unsigned m = 0; m < _scene->mNumMeshes; ++m)
            _model->importedVertices += uint64_t(_scene->mMeshes[m]->mNumVertices) *
                                        (1 + _scene->mMeshes[m]->mNumAnimMeshes);
        findMovingNodes();
        collectBones();
        readMaterials(_doc, _path,
                      [this](unsigned image, std::vector<unsigned char>* bytes) {
                          return _document.heldImage(image, bytes);
                      },
                      _model);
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

    // Nodes placing meshes that the animations move (the node or one of its
    // ancestors is the target of a translation, rotation or scale channel):
    // their meshes follow their node as a bone.
    void findMovingNodes()
    {
        std::set<const aiNode*> moving;
        const Value* animations = member(_doc, "animations");
        for (rapidjson::SizeType i = 0; animations && i < animations->Size(); ++i)
            for (const Value& channel : member((*animations)[i], "channels")->GetArray()) {
                const Value& target = *member(channel, "target");
                const Value* node = member(target, "node");
                const Value* path = member(target, "path");
                if (!node || !(isName(path, "translation") || isName(path, "rotation") || isName(path, "scale")))
                    continue;
                auto found = _documentNodes.find(static_cast<int>(node->GetUint()));
                if (found != _documentNodes.end())
                    moving.insert(found->second);
            }
        if (moving.empty())
            return;
        markMovedMeshNodes(_scene->mRootNode, false, moving);
    }

    void markMovedMeshNodes(const aiNode* node, bool moved, const std::set<const aiNode*>& moving)
    {
        moved = moved || moving.count(node);
        if (moved && node->mNumMeshes > 0)
            _movedMeshNodes.insert(node);
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            markMovedMeshNodes(node->mChildren[i], moved, moving);
    }

    // Bones: the nodes the skins use, those placing moved meshes, and their
    // ancestors, parents first (the importer's own root is left out when the
    // document has several roots).
    void collectBones()
    {
        std::set<const aiNode*> used;
        auto use = [&](const aiNode* node) {
            for (const aiNode* n = node; n && used.insert(n).second; n = n->mParent) {
            }
        };
        for (unsigned m = 0; m < _scene->mNumMeshes; ++m)
            for (unsigned b = 0; b < _scene->mMeshes[m]->mNumBones; ++b)
                use(nodeNamed(_scene->mMeshes[m]->mBones[b]->mName));
        for (const aiNode* node : _movedMeshNodes)
            use(node);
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

    // The document's primitive a mesh was made from: the importer's
    // material is named by its place (see leaveOutMaterialsAndTargets); null
    // when the name does not read.
    const DocumentPrimitive* documentPrimitive(const aiMesh* mesh) const
    {
        aiString name;
        if (mesh->mMaterialIndex >= _scene->mNumMaterials ||
            _scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, name) != AI_SUCCESS)
            return nullptr;
        const std::string text = name.C_Str();
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
            return nullptr;
        const unsigned long place = std::stoul(text);
        return place < _file.primitives().size() ? &_file.primitives()[place] : nullptr;
    }

    // The primitive's COLOR_0 as r, g, b, a per vertex (alpha 1 for RGB);
    // empty when it has none or its count is not the mesh's.
    std::vector<float> vertexColours(const DocumentPrimitive& from, unsigned vertices)
    {
        const Value& primitive = (*member((*member(_doc, "meshes"))[from.mesh], "primitives"))[from.primitive];
        const Value* index = member(*member(primitive, "attributes"), "COLOR_0");
        if (!index)
            return {};
        const Value& accessor = (*member(_doc, "accessors"))[index->GetUint()];
        const int components = typeComponents(member(accessor, "type")->GetString());
        std::vector<float> values;
        if ((components != 3 && components != 4) || member(accessor, "count")->GetUint() != vertices ||
            !_document.readAccessor(index->GetUint(), Checker::Integers::NORMALISED, &values))
            return {};
        if (components == 4)
            return values;
        std::vector<float> colours;
        colours.reserve(static_cast<size_t>(vertices) * 4);
        for (size_t v = 0; v < vertices; ++v)
            colours.insert(colours.end(), {values[v * 3], values[v * 3 + 1], values[v * 3 + 2], 1.0f});
        return colours;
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
        const DocumentPrimitive* primitive = documentPrimitive(source);
        if (primitive && primitive->material >= 0 &&
            static_cast<size_t>(primitive->material) < _model->materials.size())
            mesh.material = primitive->material;
        if (primitive)
            mesh.colours = vertexColours(*primitive, source->mNumVertices);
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
            normaliseWeights(&mesh, count);
        } else if (_movedMeshNodes.count(node) && _boneIndex.count(node)) {
            // A mesh the animations move is skinned to its node: placed at
            // rest as before, moved by the node's pose against its rest.
            mesh.jointBones.push_back(_boneIndex[node]);
            mesh.inverseBindPoses.push_back(place.getInversed());
            mesh.blendIndices.assign(count * 4, 0.0f);
            mesh.blendWeights.assign(count * 4, 0.0f);
            for (unsigned v = 0; v < count; ++v)
                mesh.blendWeights[v * 4] = 1.0f;
        }
        _model->meshes.push_back(std::move(mesh));
        return {};
    }

    // Weights add up to one; a vertex no joint holds follows the first.
    static void normaliseWeights(GltfMesh* mesh, unsigned count)
    {
        for (unsigned v = 0; v < count; ++v) {
            float* weights = &mesh->blendWeights[v * 4];
            const float sum = weights[0] + weights[1] + weights[2] + weights[3];
            if (sum > 0)
                for (int k = 0; k < 4; ++k)
                    weights[k] /= sum;
            else
                weights[0] = 1.0f;
        }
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
    std::set<const aiNode*> _movedMeshNodes;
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

namespace {

// Whether a mesh primitive of the document has morph targets.
bool hasMorphTargets(const Value& doc)
{
    const Value* meshes = member(doc, "meshes");
    if (!meshes || !meshes->IsArray())
        return false;
    for (const Value& mesh : meshes->GetArray()) {
        const Value* primitives = mesh.IsObject() ? member(mesh, "primitives") : nullptr;
        for (rapidjson::SizeType i = 0; primitives && primitives->IsArray() && i < primitives->Size(); ++i) {
            const Value* targets = (*primitives)[i].IsObject() ? member((*primitives)[i], "targets") : nullptr;
            if (targets && targets->IsArray() && !targets->Empty())
                return true;
        }
    }
    return false;
}

} // namespace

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
    // Extensions the file may use without them: their parts are not read.
    if (const gltf::Value* used = member(file.doc(), "extensionsUsed"); used && used->IsArray()) {
        std::set<std::string> logged;
        for (const gltf::Value& name : used->GetArray())
            if (name.IsString() && logged.insert(name.GetString()).second)
                log("glTF file %s: the extension %s is not read", fullPath.c_str(), name.GetString());
    }
    if (hasMorphTargets(file.doc()))
        log("glTF file %s: morph targets are not read (meshes keep their base shape)", fullPath.c_str());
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
