/*
 * Checks a glTF document before its indices and offsets are followed, and reads accessor values
 * and embedded images from it. In run each check returns a reason, empty when it passes, and the
 * first reason ends the run. Later checks and the readers use members without testing them again,
 * so they depend on the earlier checks having passed. On the way the checks record buffer lengths,
 * node parents and vertex counts for one another, while bufferBytes loads a buffer's bytes when
 * first needed and keeps them.
 */
#include "3d/GltfChecker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/FolderMoves.h"

namespace cc {
namespace gltf {

namespace {

// The animated properties read: their paths and value types.
const char* const kBonePaths[][2] = {{"translation", "VEC3"}, {"rotation", "VEC4"}, {"scale", "VEC3"}};

} // namespace

// True only when a regular file of at most maxBytes was read to its last byte. After a failed read
// the output can be left resized and partly filled, so callers must go by the result.
bool readWholeFile(const std::string& path, std::string* out, uint64_t maxBytes)
{
    // Where an update under way leaves it.
    const int fd = openPlannedFile(path);
    if (fd < 0)
        return false;
    struct stat st;
    // The size is taken from the open descriptor, so it belongs to the same file the loop reads
    // even if the path is replaced meanwhile.
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes;
    if (whole) {
        out->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out->size()) {
            const ssize_t n = ::read(fd, &(*out)[got], out->size() - got);
            // A signal arrived before any byte did; the same read is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            // 0 means the file ended before its measured size, a negative value a read error;
            // either way the length comparison below turns the result false.
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        whole = got == out->size();
    }
    ::close(fd);
    return whole;
}

// 0 stands for an unknown code. checkAccessors refuses those, so the readers do not meet an
// element of size 0.
int componentBytes(unsigned type)
{
    switch (type) {
    case 5120: case 5121: return 1;
    case 5122: case 5123: return 2;
    case 5125: case 5126: return 4;
    default: return 0;
    }
}

// Multiplied by componentBytes this gives an element's size: a VEC3 of 4-byte components takes 12
// bytes. An unknown name gives 0, which checkAccessors refuses.
int typeComponents(const char* type)
{
    static const std::pair<const char*, int> kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                          {"MAT2", 4},   {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& t : kTypes)
        if (std::strcmp(type, t.first) == 0)
            return t.second;
    return 0;
}

std::string Checker::run()
{
    // Done first because list() swaps anything that is not an array for an empty one, which would
    // hide a malformed entry from the later checks. A key that is absent passes.
    for (const char* key : {"nodes", "meshes", "accessors", "bufferViews", "buffers", "skins", "animations",
                            "materials", "textures", "images", "samplers", "scenes", "extensionsUsed"}) {
        const Value* list = member(_doc, key);
        if (list && !list->IsArray())
            return std::string("\"") + key + "\" is not a list";
        if (list && list->Size() > kMaxItems)
            return std::string("\"") + key + "\" holds " + std::to_string(list->Size()) + " entries";
    }
    const Value* asset = member(_doc, "asset");
    const Value* version = asset ? member(*asset, "version") : nullptr;
    // Just the first character is compared, so "2.0" and "2.1" both pass.
    if (!version || !version->IsString() || version->GetString()[0] != '2')
        return "not a version 2 document";
    std::string reason;
    // The order matters: views are measured against the lengths checkBuffers records, accessors
    // against checked views, and skins, meshes and animations look into checked accessors.
    // checkPlacedVertices needs the mesh indices from checkNodes and the counts from checkMeshes.
    // The chain stops at the first reason, so no check runs on top of a failed one.
    if (!(reason = checkRequiredExtensions()).empty() || !(reason = checkBuffers()).empty() ||
        !(reason = checkViews()).empty() ||
        !(reason = checkAccessors()).empty() || !(reason = checkNodes()).empty() ||
        !(reason = checkSkins()).empty() || !(reason = checkMeshes()).empty() ||
        !(reason = checkPlacedVertices()).empty() || !(reason = checkAnimations()).empty() ||
        !(reason = checkTextures()).empty() || !(reason = checkMaterials(_doc)).empty())
        return reason;
    // Last, because it reads real bytes through accessors, views and buffers and needs all of them
    // checked.
    return checkJointIndices();
}

// Writes the elements as one flat run of floats: two VEC3 elements give six. The index must point
// at an accessor that checkAccessors has passed, since its members are used untested. False means
// some bytes did not read, and the output may then be partly filled.
bool Checker::readAccessor(unsigned index, Integers integers, std::vector<float>* out)
{
    const Value& a = list("accessors")[index];
    const unsigned component = member(a, "componentType")->GetUint();
    const unsigned components = typeComponents(member(a, "type")->GetString());
    const unsigned count = member(a, "count")->GetUint();
    const Value* normalised = member(a, "normalized");
    // NORMALISED forces the scaling, AS_STORED follows the accessor's own flag, and RAW gives the
    // plain numbers whatever the flag says.
    const bool normalise = integers == Integers::NORMALISED ||
                           (integers == Integers::AS_STORED && normalised && normalised->IsBool() &&
                            normalised->GetBool());
    // Zeros are the values of an accessor without a buffer view; a sparse part then replaces some
    // of them.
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
    // The sparse indices also pass through readElements and so become floats, which hold whole
    // numbers exactly up to 2^24.
    std::vector<float> at(changed), replaced(static_cast<size_t>(changed) * components);
    if (!readElements(*member(indices, "bufferView"), member(indices, "byteOffset"), changed,
                      member(indices, "componentType")->GetUint(), 1, false, at.data()) ||
        !readElements(*member(values, "bufferView"), member(values, "byteOffset"), changed, component, components,
                      normalise, replaced.data()))
        return false;
    // An index at or past the element count is skipped rather than failing the read. With 3
    // components, index 4 replaces floats 12 to 14 of the output.
    for (unsigned i = 0; i < changed; ++i)
        if (at[i] >= 0 && at[i] < count)
            std::copy_n(&replaced[static_cast<size_t>(i) * components], components,
                        &(*out)[static_cast<size_t>(at[i]) * components]);
    return true;
}

// Gives the encoded bytes of an image stored inside the document, as a data URI or in a buffer
// view. An image whose uri names a file yields false, as does one with neither source. A uri wins
// when both are present.
bool Checker::heldImage(unsigned index, std::vector<unsigned char>* out)
{
    const Value& image = list("images")[index];
    if (const Value* uri = member(image, "uri"))
        return uri->IsString() && isDataUri(uri->GetString()) && decodeDataUri(uri->GetString(), out);
    const Value* viewIndex = member(image, "bufferView");
    if (!viewIndex)
        return false;
    // The view index is used directly because checkTextures has tested it.
    const Value& view = list("bufferViews")[viewIndex->GetUint()];
    const std::string* bytes = bufferBytes(member(view, "buffer")->GetUint());
    const Value* offset = member(view, "byteOffset");
    const uint64_t start = offset ? offset->GetUint64() : 0;
    // Length is compared with what remains after the start, so no sum can wrap: with 100 bytes and
    // a start of 90, a length of 20 is refused because only 10 remain.
    const uint64_t length = member(view, "byteLength")->GetUint64();
    if (!bytes || start > bytes->size() || length > bytes->size() - start)
        return false;
    out->assign(bytes->begin() + static_cast<std::ptrdiff_t>(start),
                bytes->begin() + static_cast<std::ptrdiff_t>(start + length));
    return true;
}


const Value& Checker::list(const char* key) const
{
    // An absent list reads as an empty one, so loops over it simply do not run. It is static
    // because a reference to it is returned.
    static const Value empty(rapidjson::kArrayType);
    const Value* found = member(_doc, key);
    return found && found->IsArray() ? *found : empty;
}

// The reader supports no extension: a file that requires one does not
// load.
std::string Checker::checkRequiredExtensions() const
{
    const Value* required = member(_doc, "extensionsRequired");
    if (!required)
        return {};
    if (!required->IsArray())
        return "\"extensionsRequired\" is not a list";
    // The body returns on the first entry, so a single required extension refuses the document,
    // while an empty list falls through and passes.
    for (const Value& name : required->GetArray())
        return name.IsString() ? std::string("it requires the extension ") + name.GetString() + ", which is not read"
                               : "\"extensionsRequired\" names no extension";
    return {};
}


// Records each declared byteLength in _bufferBytes and makes sure at least that much data stands
// behind it. Embedded data is decoded here only to be measured, and files are only looked up;
// bufferBytes fetches the contents later.
std::string Checker::checkBuffers()
{
    const Value& buffers = list("buffers");
    _bufferBytes.assign(buffers.Size(), 0);
    for (rapidjson::SizeType i = 0; i < buffers.Size(); ++i) {
        const Value* length = member(buffers[i], "byteLength");
        if (!length || !length->IsUint64() || length->GetUint64() > kMaxBufferBytes)
            return "buffer " + std::to_string(i) + " has no usable byteLength";
        _bufferBytes[i] = length->GetUint64();
        const Value* uri = member(buffers[i], "uri");
        // Only the first buffer may go without a uri; its data is then the binary part in _bin.
        // That part may be longer than declared, which leaves room for padding: 12 bytes serve a
        // buffer of 10.
        if (!uri) {
            if (i != 0 || !_bin || _bin->size() < _bufferBytes[i])
                return "buffer " + std::to_string(i) + " is missing";
            continue;
        }
        if (!uri->IsString())
            return "buffer " + std::to_string(i) + " has no usable uri";
        // The folder test below wraps this text in slashes so that a step up is found at either
        // end too: "../a.bin" becomes "/../a.bin/" and matches, while "a..b.bin" does not.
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
        // A file longer than the declared length passes; a shorter one, or a folder of that name,
        // counts as missing.
        struct stat info;
        const std::string path = _folder + text;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<uint64_t>(info.st_size) < _bufferBytes[i])
            return "buffer " + std::to_string(i) + " is missing (" + text + ")";
    }
    return {};
}


std::string Checker::checkViews() const
{
    const Value& views = list("bufferViews");
    for (rapidjson::SizeType i = 0; i < views.Size(); ++i) {
        const Value* buffer = member(views[i], "buffer");
        const Value* length = member(views[i], "byteLength");
        const Value* offset = member(views[i], "byteOffset");
        const Value* stride = member(views[i], "byteStride");
        // Settles the types of buffer, byteLength, byteOffset and byteStride, which elementStep,
        // checkSpan and readElements then read untested. The stride limit also keeps the products
        // in checkSpan small.
        if (!isIndex(buffer, _bufferBytes.size()) || !length || !length->IsUint64() ||
            (offset && !offset->IsUint64()) || (stride && (!stride->IsUint() || stride->GetUint() > 252)))
            return "buffer view " + std::to_string(i) + " is malformed";
        // Compared without a sum that could wrap.
        const uint64_t start = offset ? offset->GetUint64() : 0;
        // With a 100-byte buffer and a start of 40, a length of 60 just fits and 61 is refused.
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
std::string Checker::checkSpan(const Value* viewIndex, const Value* offsetValue, uint64_t count,
                               uint64_t elementBytes, const std::string& what) const
{
    const Value& views = list("bufferViews");
    if (!isIndex(viewIndex, views.Size()))
        return what + " names no buffer view";
    const Value& view = views[viewIndex->GetUint()];
    // readElements walks with the stride as stored, not raised, so the span measured here is never
    // smaller than the one it reads.
    const uint64_t step = std::max(elementStep(view, elementBytes), elementBytes);
    // The last element needs no padding after it: three 12-byte elements at a stride of 16 take 16
    // * 2 + 12 = 44 bytes. A count of 0, possible for a sparse part, must not reach count - 1,
    // which would wrap.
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
uint64_t Checker::elementStep(const Value& view, uint64_t elementBytes)
{
    // Read as an unsigned number without a test, which holds only once checkViews has passed.
    const Value* stride = member(view, "byteStride");
    return stride && stride->GetUint() > 0 ? stride->GetUint() : elementBytes;
}


// After this passes, count, componentType and type of every accessor can be read without a test,
// and the views of its plain and sparse parts are known to hold enough bytes. The later checks and
// readAccessor rely on that.
std::string Checker::checkAccessors()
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
        // The view is optional: without one the elements read as zeros.
        if (const Value* view = member(a, "bufferView")) {
            std::string reason = checkSpan(view, member(a, "byteOffset"), count->GetUint(), element, what);
            if (!reason.empty())
                return reason;
        }
        if (const Value* sparse = member(a, "sparse")) {
            const Value* sparseCount = member(*sparse, "count");
            const Value* indices = member(*sparse, "indices");
            const Value* values = member(*sparse, "values");
            // No more elements may be replaced than the accessor has; replacing none is accepted.
            if (!sparseCount || !sparseCount->IsUint() || sparseCount->GetUint() > count->GetUint() || !indices ||
                !values)
                return what + " has a malformed sparse part";
            const Value* indexType = member(*indices, "componentType");
            if (!indexType || !indexType->IsUint() || componentBytes(indexType->GetUint()) == 0)
                return what + " has a malformed sparse part";
            // The two halves are measured separately: one component per index, then one whole
            // element of the accessor's own type per replaced value.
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


// Turns the children lists into _parents, where -1 marks a root, and uses it to prove that the
// nodes form trees of limited depth. It also tests each node's mesh and skin index, which
// checkPlacedVertices and checkJointIndices later follow directly.
std::string Checker::checkNodes()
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
            // A node may be claimed once. This catches a node listing itself, two parents sharing
            // a child, and the same child listed twice. Longer loops pass here and are caught by
            // the walk below.
            if (c == i || _parents[c] != -1)
                return "the node tree has a cycle or a shared node at node " + std::to_string(c);
            _parents[c] = static_cast<int>(i);
        }
    }
    // Every node reaches a root within the depth limit, or the tree has
    // a cycle.
    for (size_t i = 0; i < count; ++i) {
        // With at most one parent per node, a walk upward either ends at a root or circles for
        // good, and the depth limit ends both. A loop-free walk over n nodes takes at most n - 1
        // steps, so a depth above the node count proves a cycle. A cycle in a document with more
        // nodes than the limit is reported as too deep instead.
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
        // Scenes may list only nodes without a parent, so a node cannot be reached both through a
        // scene and through another node.
        for (const Value& root : roots->GetArray())
            if (!isIndex(&root, count) || _parents[root.GetUint()] != -1)
                return "scene " + std::to_string(s) + " names a node that is not a root";
    }
    // The default scene may be left out; once given, it must be an index into the scene list, so
    // it fails when there are no scenes.
    if (const Value* scene = member(_doc, "scene"); scene && !isIndex(scene, scenes.Size()))
        return "the default scene is not held";
    return {};
}


// After an empty result callers may index the accessor list directly and read that entry's count
// and type, which checkAccessors has settled.
std::string Checker::checkAccessorIndex(const Value* index, const std::string& what) const
{
    return isIndex(index, arraySize(_doc, "accessors")) ? std::string() : what + " names no accessor";
}


// Makes sure that each skin has joints, all of them existing nodes, and a float matrix for each.
// checkJointIndices later takes the joints list's size without testing it.
std::string Checker::checkSkins() const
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
            // Spare matrices are accepted but missing ones are not: for 18 joints, 20 matrices
            // pass and 17 fail.
            if (std::strcmp(member(a, "type")->GetString(), "MAT4") != 0 ||
                member(a, "componentType")->GetUint() != 5126 || member(a, "count")->GetUint() < joints->Size())
                return what + " has too few inverse bind matrices";
        }
    }
    return {};
}


// Tests the accessor and material indices of every primitive and leaves the vertex count of each
// mesh in _meshVertices for checkPlacedVertices.
std::string Checker::checkMeshes()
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
            // Covers attributes of every name, so checkJointIndices can later use the joint
            // attributes' values as accessor indices straight away.
            for (const auto& a : attributes->GetObject()) {
                std::string reason = checkAccessorIndex(&a.value, what);
                if (!reason.empty())
                    return reason;
            }
            if (const Value* position = member(*attributes, "POSITION")) {
                // The limit here is for one primitive. Their sum goes into _meshVertices:
                // primitives of 300 and 200 vertices make a mesh of 500. A primitive without
                // positions adds nothing.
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
            // A target maps attribute names to accessors just as the attributes object does. Its
            // indices are tested the same way, but its vertices are not added to the count.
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
std::string Checker::checkPlacedVertices() const
{
    // A mesh of 1000 vertices placed by three nodes counts as 3000, and one that no node places
    // counts as 0. A small document can therefore still ask for a great many vertices, which the
    // limits per primitive would not show.
    uint64_t total = 0;
    for (const Value& node : list("nodes").GetArray())
        if (const Value* mesh = member(node, "mesh"))
            total += _meshVertices[mesh->GetUint()];
    if (total > kMaxPlacedVertices)
        return "the nodes place " + std::to_string(total) + " vertices, more than " +
               std::to_string(kMaxPlacedVertices);
    return {};
}


std::string Checker::checkAnimations() const
{
    const Value& animations = list("animations");
    const size_t nodes = arraySize(_doc, "nodes");
    // Runs on across all animations; it is compared with the limit after each one, so the check
    // stops at the animation that passes it.
    uint64_t keys = 0;
    for (rapidjson::SizeType i = 0; i < animations.Size(); ++i) {
        const std::string what = "animation " + std::to_string(i);
        const Value* samplers = member(animations[i], "samplers");
        const Value* channels = member(animations[i], "channels");
        if (!samplers || !samplers->IsArray() || !channels || !channels->IsArray())
            return what + " is malformed";
        // Samplers are tested before channels because a channel's check follows its sampler's
        // input and output into the accessors.
        for (const Value& s : samplers->GetArray()) {
            std::string reason = checkAccessorIndex(member(s, "input"), what);
            if (reason.empty())
                reason = checkAccessorIndex(member(s, "output"), what);
            if (!reason.empty())
                return reason;
            // The mode may be left out, and then counts as linear.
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
            // A target without a node passes; only an index that points nowhere is refused.
            if (const Value* node = member(*target, "node"); node && !isIndex(node, nodes))
                return what + " targets a node it does not hold";
            const Value* path = member(*target, "path");
            if (!path || !path->IsString())
                return what + " has a channel without a path";
            const Value& sampler = (*samplers)[member(c, "sampler")->GetUint()];
            std::string reason = checkBoneSampler(sampler, *path, what);
            if (!reason.empty())
                return reason;
            // Counted per channel, not per sampler: two channels sharing a sampler of 50 keys add
            // 100. Channels for other paths add nothing.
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
std::string Checker::checkBoneSampler(const Value& sampler, const Value& path, const std::string& what) const
{
    // A path outside the table matches no row, so the loop ends and the channel passes without a
    // look at its key and value types.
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
        // Ten keys need exactly 10 values, or 30 for a cubic spline; spare values are refused as
        // well as missing ones. The 64-bit counts keep the product from wrapping.
        if (values != keys * (cubic ? 3 : 1))
            return what + ": a " + (mode ? mode->GetString() : "LINEAR") + " sampler's output holds " +
                   std::to_string(values) + " values for " + std::to_string(keys) + " keys (" +
                   (cubic ? "3" : "1") + " per key)";
    }
    return {};
}


// Tests the links from materials to textures and from textures to images, and that embedded
// pictures decode. An image naming a file is not looked up here, so its absence does not refuse
// the document.
std::string Checker::checkTextures() const
{
    const size_t images = arraySize(_doc, "images");
    const Value& textures = list("textures");
    for (rapidjson::SizeType i = 0; i < textures.Size(); ++i)
        if (const Value* source = member(textures[i], "source"); source && !isIndex(source, images))
            return "texture " + std::to_string(i) + " names an image it does not hold";
    const Value& imageList = list("images");
    for (rapidjson::SizeType i = 0; i < imageList.Size(); ++i) {
        // heldImage follows this index without testing it again.
        if (const Value* view = member(imageList[i], "bufferView");
            view && !isIndex(view, arraySize(_doc, "bufferViews")))
            return "image " + std::to_string(i) + " names no buffer view";
        // Pictures held as data: URIs are base64, as buffers are.
        const Value* uri = member(imageList[i], "uri");
        // Decoded only to learn whether it can be, then dropped; heldImage decodes it again when
        // the picture is wanted.
        std::vector<unsigned char> bytes;
        if (uri && uri->IsString() && isDataUri(uri->GetString()) && !decodeDataUri(uri->GetString(), &bytes))
            return "image " + std::to_string(i) + " is not base64";
    }
    const Value& materials = list("materials");
    for (rapidjson::SizeType i = 0; i < materials.Size(); ++i) {
        const Value* pbr = member(materials[i], "pbrMetallicRoughness");
        // Of a material's textures this loop follows only the base colour; a material without one
        // passes.
        const Value* base = pbr ? member(*pbr, "baseColorTexture") : nullptr;
        if (base && !isIndex(member(*base, "index"), textures.Size()))
            return "material " + std::to_string(i) + " names a texture it does not hold";
    }
    return {};
}

// The bytes of a buffer (read on first use); null when they do not read.
const std::string* Checker::bufferBytes(unsigned index)
{
    // Several accessors often share one buffer, so its bytes are loaded or decoded once and served
    // from here afterwards.
    auto found = _buffers.find(index);
    if (found != _buffers.end())
        return &found->second;
    std::string bytes;
    const Value* uri = member(list("buffers")[index], "uri");
    if (!uri) {
        // The pointer needs no test: checkBuffers lets a buffer go without a uri only when _bin is
        // set.
        bytes = *_bin;
    } else {
        const std::string text(uri->GetString(), uri->GetStringLength());
        if (isDataUri(text)) {
            std::vector<unsigned char> decoded;
            // The result can be ignored because checkBuffers has already decoded the same text and
            // refused it on failure.
            decodeDataUri(text, &decoded);
            bytes.assign(decoded.begin(), decoded.end());
        } else if (!readWholeFile(_folder + text, &bytes, kMaxBufferBytes)) {
            return nullptr;
        }
    }
    // A file can have become shorter since checkBuffers measured it. Nothing is stored on failure,
    // so a later call tries again.
    if (bytes.size() < _bufferBytes[index])
        return nullptr;
    return &(_buffers[index] = std::move(bytes));
}

// `count` elements of `components` components from a checked view, as
// floats; false when the bytes do not read.
bool Checker::readElements(const Value& viewIndex, const Value* offsetValue, unsigned count, unsigned component,
                           unsigned components, bool normalise, float* out)
{
    const Value& view = list("bufferViews")[viewIndex.GetUint()];
    const std::string* bytes = bufferBytes(member(view, "buffer")->GetUint());
    if (!bytes)
        return false;
    const int size = componentBytes(component);
    const Value* viewOffset = member(view, "byteOffset");
    // Both offsets add up: a view at 100 and an accessor at 20 inside it start at byte 120. With a
    // step of 16 and 4-byte components, component 1 of element 2 is at 120 + 32 + 4 = 156.
    const uint64_t start =
        (viewOffset ? viewOffset->GetUint64() : 0) + (offsetValue ? offsetValue->GetUint64() : 0);
    const uint64_t step = elementStep(view, static_cast<uint64_t>(size) * components);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
    for (uint64_t e = 0; e < count; ++e)
        for (unsigned c = 0; c < components; ++c) {
            // checkSpan measured against declared lengths; the test below compares each component
            // with the bytes actually held before it is read.
            const uint64_t at = start + e * step + static_cast<uint64_t>(c) * size;
            if (at + size > bytes->size())
                return false;
            *out++ = componentValue(data + at, component, normalise);
        }
    return true;
}


float Checker::componentValue(const unsigned char* p, unsigned component, bool normalise)
{
    // Put together byte by byte, lowest first, so neither the machine's byte order nor the
    // alignment of p matters: 0x34 0x12 gives 0x1234. Only as many bytes as the type has are
    // touched, which matters at the end of a buffer.
    const uint32_t bits = p[0] | (componentBytes(component) > 1 ? p[1] << 8 : 0) |
                          (componentBytes(component) > 2 ? (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24) : 0);
    switch (component) {
    // The cast restores the sign: 0xFF becomes -1. When normalised, 127 gives 1 and -127 gives -1;
    // -128 would give about -1.008 and is raised to -1. Signed shorts below work the same way with
    // 32767.
    case 5120: return normalise ? std::max(static_cast<int8_t>(bits) / 127.0f, -1.0f) : static_cast<int8_t>(bits);
    case 5121: return normalise ? bits / 255.0f : bits;
    case 5122:
        return normalise ? std::max(static_cast<int16_t>(bits) / 32767.0f, -1.0f) : static_cast<int16_t>(bits);
    case 5123: return normalise ? bits / 65535.0f : bits;
    // Never normalised, whatever the caller asks; values above 2^24 may be rounded by the
    // conversion.
    case 5125: return static_cast<float>(bits);
    // Only 5126 gets here from a checked accessor, as checkAccessors refuses codes without a size.
    // The bits already are the float, and memcpy moves them over without breaking the aliasing
    // rules.
    default: {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
}

// Joint indices of skinned meshes within their skins.
std::string Checker::checkJointIndices()
{
    const Value& nodes = list("nodes");
    // The pair is the key because one mesh can be placed with several skins of different joint
    // counts, and each combination has to hold. Further nodes with the same pair are skipped,
    // which saves reading the accessors again.
    std::set<std::pair<unsigned, unsigned>> checked;  // (mesh, skin)
    for (rapidjson::SizeType n = 0; n < nodes.Size(); ++n) {
        const Value* mesh = member(nodes[n], "mesh");
        const Value* skin = member(nodes[n], "skin");
        if (!mesh || !skin || !checked.insert({mesh->GetUint(), skin->GetUint()}).second)
            continue;
        const size_t joints = member(list("skins")[skin->GetUint()], "joints")->Size();
        for (const Value& p : member(list("meshes")[mesh->GetUint()], "primitives")->GetArray())
            for (const auto& a : member(p, "attributes")->GetObject()) {
                // Compares the prefix only, so JOINTS_0 and JOINTS_1 are both tested.
                if (std::strncmp(a.name.GetString(), "JOINTS_", 7) != 0)
                    continue;
                std::string reason = checkJointAccessor(a.value.GetUint(), joints);
                if (!reason.empty())
                    return "mesh " + std::to_string(mesh->GetUint()) + ": " + reason;
            }
    }
    return {};
}


// Reads every joint index of one accessor and compares it with the size of the skin's joint list.
// An accessor with a sparse part is refused along with the wrong types, under the same message.
std::string Checker::checkJointAccessor(unsigned index, size_t joints)
{
    const Value& a = list("accessors")[index];
    const unsigned component = member(a, "componentType")->GetUint();
    if ((component != 5121 && component != 5123) || member(a, "sparse"))
        return "joint indices are not unsigned bytes or shorts";
    std::vector<float> values;
    // RAW matters here: with a normalized flag honoured, a byte index of 5 would read as 5 / 255
    // and pass any limit.
    if (!readAccessor(index, Integers::RAW, &values))
        return "a buffer does not read";
    // Indices count from 0, so with 20 joints 19 passes and 20 is refused. Bytes and shorts are
    // exact as floats, so the comparison does not round.
    for (float value : values)
        if (value >= joints)
            return "joint index " + std::to_string(static_cast<unsigned>(value)) + " out of range of " +
                   std::to_string(joints) + " joints";
    return {};
}

} // namespace gltf
} // namespace cc
