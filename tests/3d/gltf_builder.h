// glTF files written by a test: arrays of numbers become accessors over one
// binary buffer written beside the document; the rest of the document is
// given as JSON text. Quads of two triangles facing +z make most models.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "temp_folder.h"

class GltfBuilder {
public:
    // An accessor of floats of `type` ("SCALAR", "VEC2", ...); its index.
    unsigned floats(const std::vector<float>& values, const char* type)
    {
        const int per = std::strcmp(type, "SCALAR") == 0 ? 1 : type[3] - '0';
        std::string bytes(values.size() * sizeof(float), '\0');
        std::memcpy(&bytes[0], values.data(), bytes.size());
        return add(bytes, 5126, values.size() / per, type);
    }

    unsigned shorts(const std::vector<unsigned short>& values)
    {
        std::string bytes(values.size() * 2, '\0');
        std::memcpy(&bytes[0], values.data(), bytes.size());
        return add(bytes, 5123, values.size(), "SCALAR");
    }

    // A COLOR_0 accessor of `values` (0 to 1) stored as `component`: 5126
    // floats, 5121 or 5123 normalized unsigned bytes or shorts, each element
    // padded to four bytes as vertex attributes are; its index.
    unsigned colours(const std::vector<float>& values, int component, const char* type)
    {
        const size_t per = type[3] - '0';
        const size_t size = component == 5126 ? 4 : component == 5123 ? 2 : 1;
        const size_t stride = (per * size + 3) & ~size_t(3);
        const size_t count = values.size() / per;
        std::string bytes(count * stride, '\0');
        for (size_t e = 0; e < count; ++e)
            for (size_t c = 0; c < per; ++c) {
                const float v = values[e * per + c];
                char* at = &bytes[e * stride + c * size];
                if (component == 5126) {
                    std::memcpy(at, &v, 4);
                } else {
                    const unsigned stored = static_cast<unsigned>(v * (size == 2 ? 65535 : 255) + 0.5f);
                    std::memcpy(at, &stored, size);  // little-endian
                }
            }
        _blob.append((4 - _blob.size() % 4) % 4, '\0');
        _views.push_back("{\"buffer\": 0, \"byteOffset\": " + std::to_string(_blob.size()) + ", \"byteLength\": " +
                         std::to_string(bytes.size()) + ", \"byteStride\": " + std::to_string(stride) + "}");
        _blob += bytes;
        _accessors.push_back("{\"bufferView\": " + std::to_string(_views.size() - 1) + ", \"componentType\": " +
                             std::to_string(component) + (component == 5126 ? "" : ", \"normalized\": true") +
                             ", \"count\": " + std::to_string(count) + ", \"type\": \"" + type + "\"}");
        return static_cast<unsigned>(_accessors.size() - 1);
    }

    // A buffer view of raw bytes (a picture held in the file); its index.
    unsigned view(const std::string& bytes)
    {
        _blob.append((4 - _blob.size() % 4) % 4, '\0');
        _views.push_back("{\"buffer\": 0, \"byteOffset\": " + std::to_string(_blob.size()) +
                         ", \"byteLength\": " + std::to_string(bytes.size()) + "}");
        _blob += bytes;
        return static_cast<unsigned>(_views.size() - 1);
    }

    // An accessor without a buffer view: `count` zeros of `type`.
    unsigned zeros(unsigned count, const char* type)
    {
        _accessors.push_back("{\"componentType\": 5126, \"count\": " + std::to_string(count) + ", \"type\": \"" +
                             type + "\"}");
        return static_cast<unsigned>(_accessors.size() - 1);
    }

    // A 2 x 2 quad at (x, 0, 0) facing +z, texture coordinates 0 to `repeat`
    // from the top left: its primitive's attributes and indices as JSON.
    std::string quad(float x = 0, float repeat = 1)
    {
        const unsigned positions = floats({x - 1, 1, 0, x + 1, 1, 0, x + 1, -1, 0, x - 1, -1, 0}, "VEC3");
        const unsigned uvs = floats({0, 0, repeat, 0, repeat, repeat, 0, repeat}, "VEC2");
        const unsigned indices = shorts({3, 2, 1, 3, 1, 0});
        return "\"attributes\": {\"POSITION\": " + std::to_string(positions) + ", \"TEXCOORD_0\": " +
               std::to_string(uvs) + "}, \"indices\": " + std::to_string(indices);
    }

    // Writes NAME.gltf and NAME.bin; `members` are the document's other
    // members (nodes, meshes, ...) without the braces, with a scene of node
    // 0 unless they hold "scenes". The .gltf's path.
    std::string write(const TempFolder& folder, const std::string& name, const std::string& members) const
    {
        folder.write(name + ".bin", _blob);
        const std::string scene =
            members.find("\"scenes\"") == std::string::npos ? "\"scene\": 0, \"scenes\": [{\"nodes\": [0]}], " : "";
        std::string views, accessors;
        for (const std::string& v : _views)
            views += (views.empty() ? "" : ", ") + v;
        for (const std::string& a : _accessors)
            accessors += (accessors.empty() ? "" : ", ") + a;
        return folder.write(name + ".gltf", "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [{\"uri\": \"" + name +
                                                ".bin\", \"byteLength\": " + std::to_string(_blob.size()) +
                                                "}], \"bufferViews\": [" + views + "], \"accessors\": [" +
                                                accessors + "], " + scene + members + "}");
    }

private:
    unsigned add(const std::string& bytes, int component, size_t count, const char* type)
    {
        _accessors.push_back("{\"bufferView\": " + std::to_string(view(bytes)) + ", \"componentType\": " +
                             std::to_string(component) + ", \"count\": " + std::to_string(count) + ", \"type\": \"" +
                             type + "\"}");
        return static_cast<unsigned>(_accessors.size() - 1);
    }

    std::string _blob;
    std::vector<std::string> _views, _accessors;
};
