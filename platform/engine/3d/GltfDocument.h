// What the glTF reader's parts share: reading the document's JSON, and the
// materials (with their samplers and held pictures), read from the document
// itself.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "3d/GltfFile.h"
#include "base/Base64.h"

namespace cc {
namespace gltf {

using rapidjson::Value;

constexpr uint64_t kMaxBufferBytes = 256u << 20;

inline const Value* member(const Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

inline size_t arraySize(const Value& doc, const char* key)
{
    const Value* list = member(doc, key);
    return list && list->IsArray() ? list->Size() : 0;
}

inline bool isIndex(const Value* value, size_t count) { return value && value->IsUint() && value->GetUint() < count; }

inline bool isName(const Value* value, const char* name)
{
    return value && value->IsString() && std::strcmp(value->GetString(), name) == 0;
}

inline bool isDataUri(const std::string& text) { return text.compare(0, 5, "data:") == 0; }

// The bytes of a base64 data: URI; false when it is not one.
inline bool decodeDataUri(const std::string& text, std::vector<unsigned char>* out)
{
    const size_t comma = text.find(";base64,");
    return comma != std::string::npos &&
           base64Decode(text.data() + comma + 8, text.size() - comma - 8, out, kMaxBufferBytes);
}

// The samplers, alpha modes and texture references of the materials: empty
// when they read, else the reason the file is refused.
std::string checkMaterials(const Value& doc);

// The encoded bytes of an image held in the file; false when it is not held
// or does not read.
using HeldImage = std::function<bool(unsigned image, std::vector<unsigned char>* bytes)>;

// The document's materials in order into `model` (and each held picture they
// use once into its images), the model at `path`.
void readMaterials(const Value& doc, const std::string& path, const HeldImage& heldImage, GltfModel* model);

} // namespace gltf
} // namespace cc
