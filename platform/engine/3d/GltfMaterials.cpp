/*
 * Checks the samplers a parsed glTF document's textures name, then turns its materials into
 * GltfMaterial records. checkMaterials has to pass before readMaterials runs, because the reader
 * follows texture, sampler and image indices without testing them again. For each material the
 * reader goes from the base-colour texture to its sampler and image, and ends with either a file
 * path beside the model or an index into the model's held pictures. Optional values that do not
 * read leave the record's defaults in place.
 */
#include <algorithm>
#include <map>

#include "3d/GltfDocument.h"

namespace cc {
namespace gltf {

namespace {

bool isOneOf(unsigned value, std::initializer_list<unsigned> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A sampler's GL enums; values the format does not name keep the defaults
// (no sampler at all repeats, with the texture's own filters).
GltfSampler readSampler(const Value& sampler)
{
    GltfSampler out;
    // Writes the field only for an allowed unsigned value, so a negative number, a string or an
    // unknown enum leaves the default set by GltfSampler.
    auto read = [&](const char* key, std::initializer_list<unsigned> allowed, unsigned* field) {
        const Value* value = member(sampler, key);
        if (value && value->IsUint() && isOneOf(value->GetUint(), allowed))
            *field = value->GetUint();
    };
    // NEAREST, LINEAR, the four mipmap filters; CLAMP_TO_EDGE, MIRRORED_REPEAT, REPEAT.
    read("magFilter", {9728, 9729}, &out.magFilter);
    read("minFilter", {9728, 9729, 9984, 9985, 9986, 9987}, &out.minFilter);
    read("wrapS", {33071, 33648, 10497}, &out.wrapS);
    read("wrapT", {33071, 33648, 10497}, &out.wrapT);
    return out;
}

// A relative URI's path: %XX escapes decoded.
std::string uriPath(const std::string& uri)
{
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        // Both hex digits must exist, so "a%20b" becomes "a b" while "50%" and "%zz" are kept as
        // written.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
}

// Files beside the model only: no schemes, absolute paths or steps up.
bool isBesideModel(const std::string& file)
{
    // The added slashes let one search catch "..", "../x" and "a/.." while a name such as "a..b"
    // still passes. Callers decode the escapes first, or "%2e%2e/" would slip past this test.
    return !file.empty() && file[0] != '/' && file.find(':') == std::string::npos &&
           ("/" + file + "/").find("/../") == std::string::npos;
}

} // namespace

// Returns the reason for the first texture whose sampler index is out of range, or an empty
// string. A texture with no sampler passes, and so does a document with no textures.
std::string checkMaterials(const Value& doc)
{
    const size_t samplers = arraySize(doc, "samplers");
    const Value* textures = member(doc, "textures");
    for (rapidjson::SizeType i = 0; textures && textures->IsArray() && i < textures->Size(); ++i)
        if (const Value* sampler = member((*textures)[i], "sampler"); sampler && !isIndex(sampler, samplers))
            return "texture " + std::to_string(i) + " names a sampler it does not hold";
    return {};
}

void readMaterials(const Value& doc, const std::string& path, const HeldImage& heldImage, GltfModel* model)
{
    const Value* materials = member(doc, "materials");
    if (!materials || !materials->IsArray())
        return;
    // The slash stays in the folder, so "models/a.gltf" gives "models/" and a bare file name gives
    // an empty folder.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::map<unsigned, int> held;  // the document's image -> the model's, -1 when it does not read
    // One record per document entry, even for a material with nothing readable, keeps
    // GltfMesh::material valid as an index here.
    model->materials.resize(materials->Size());
    for (rapidjson::SizeType i = 0; i < materials->Size(); ++i) {
        const Value& source = (*materials)[i];
        GltfMaterial& out = model->materials[i];
        if (const Value* name = member(source, "name"); name && name->IsString())
            out.name = name->GetString();
        if (const Value* mode = member(source, "alphaMode"))
            out.alphaMode = isName(mode, "MASK")    ? GltfAlphaMode::MASK
                            : isName(mode, "BLEND") ? GltfAlphaMode::BLEND
                                                    : GltfAlphaMode::OPAQUE;
        if (const Value* cutoff = member(source, "alphaCutoff"); cutoff && cutoff->IsNumber() && cutoff->GetDouble() >= 0)
            out.alphaCutoff = static_cast<float>(cutoff->GetDouble());
        if (const Value* sides = member(source, "doubleSided"); sides && sides->IsBool())
            out.doubleSided = sides->GetBool();
        const Value* pbr = member(source, "pbrMetallicRoughness");
        if (!pbr)
            continue;
        if (const Value* factor = member(*pbr, "baseColorFactor"); factor && factor->IsArray() && factor->Size() == 4) {
            float c[4];
            bool numbers = true;
            for (rapidjson::SizeType k = 0; k < 4; ++k) {
                numbers = numbers && (*factor)[k].IsNumber();
                // Once one entry is not a number the rest are not read, and the whole factor is
                // dropped in favour of white.
                c[k] = numbers ? std::clamp(static_cast<float>((*factor)[k].GetDouble()), 0.0f, 1.0f) : 0.0f;
            }
            if (numbers)
                out.baseColor = Vec4(c[0], c[1], c[2], c[3]);
        }
        // Checked: the texture, its sampler and its image are held.
        const Value* base = member(*pbr, "baseColorTexture");
        if (!base)
            continue;
        const Value& texture = (*member(doc, "textures"))[member(*base, "index")->GetUint()];
        if (const Value* sampler = member(texture, "sampler"))
            out.sampler = readSampler((*member(doc, "samplers"))[sampler->GetUint()]);
        const Value* image = member(texture, "source");
        if (!image)
            continue;
        const Value* uri = member((*member(doc, "images"))[image->GetUint()], "uri");
        if (uri && uri->IsString() && !isDataUri(uri->GetString())) {
            const std::string file = uriPath(uri->GetString());
            if (isBesideModel(file))
                out.diffuseTexture = folder + file;
            continue;
        }
        // Materials that share an image share one entry in model->images. A failed read is
        // remembered as -1, so it is not tried again.
        auto found = held.find(image->GetUint());
        if (found == held.end()) {
            GltfImage picture;
            const bool read = heldImage(image->GetUint(), &picture.bytes);
            picture.key = path + "#image" + std::to_string(image->GetUint());
            // The index is taken before the push_back below, when the size is still the position
            // the new picture will get.
            found = held.emplace(image->GetUint(), read ? static_cast<int>(model->images.size()) : -1).first;
            if (read)
                model->images.push_back(std::move(picture));
        }
        out.image = found->second;
    }
}

} // namespace gltf
} // namespace cc
