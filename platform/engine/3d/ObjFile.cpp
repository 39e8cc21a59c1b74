#include "3d/ObjFile.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <limits>
#include <string>

#include "base/Ref.h"

namespace cc {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The first face corner that names an element the file does not hold, as a
// reason; empty when every corner is in range.
std::string badFaceIndex(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes)
{
    const long long vertices = static_cast<long long>(attrib.vertices.size() / 3);
    const long long normals = static_cast<long long>(attrib.normals.size() / 3);
    const long long texCoords = static_cast<long long>(attrib.texcoords.size() / 2);
    for (const auto& shape : shapes)
        for (const auto& index : shape.mesh.indices) {
            if (index.vertex_index < 0 || index.vertex_index >= vertices)
                return "a face names vertex " + std::to_string(index.vertex_index + 1) + " of " +
                       std::to_string(vertices);
            if (index.normal_index < -1 || index.normal_index >= normals)
                return "a face names normal " + std::to_string(index.normal_index + 1) + " of " +
                       std::to_string(normals);
            if (index.texcoord_index < -1 || index.texcoord_index >= texCoords)
                return "a face names texture coordinate " + std::to_string(index.texcoord_index + 1) + " of " +
                       std::to_string(texCoords);
        }
    return std::string();
}

// The most corners of one face: tinyobjloader counts a face's corners in a
// byte, and cuts a polygon into triangles in time that grows with the square
// of its corners.
constexpr size_t kMostFaceCorners = 255;

bool parse(const std::string& fullPath, tinyobj::attrib_t* attrib, std::vector<tinyobj::shape_t>* shapes,
           std::vector<tinyobj::material_t>* materials, std::string* error)
{
    const std::string folder = folderOf(fullPath);
    auto load = [&](bool triangulate) {
        std::string warning, failure;
        *attrib = tinyobj::attrib_t();
        shapes->clear();
        materials->clear();
        const bool ok = tinyobj::LoadObj(attrib, shapes, materials, &warning, &failure, fullPath.c_str(),
                                         folder.empty() ? nullptr : folder.c_str(), triangulate);
        if (!ok && error)
            *error = failure.empty() ? "cannot read " + fullPath : failure;
        return ok;
    };
    // Read as it stands first: faces that are all triangles need no more,
    // others are read again and cut once their sizes are known to be small.
    if (!load(false))
        return false;
    bool onlyTriangles = true;
    for (const auto& shape : *shapes) {
        // A longer face's count wraps: the counts then miss corners.
        size_t corners = 0;
        for (const unsigned char count : shape.mesh.num_face_vertices) {
            corners += count;
            onlyTriangles = onlyTriangles && count == 3;
        }
        if (corners != shape.mesh.indices.size()) {
            const std::string reason = "a face has more than " + std::to_string(kMostFaceCorners) + " corners";
            log("OBJ file %s refused: %s", fullPath.c_str(), reason.c_str());
            if (error)
                *error = reason;
            return false;
        }
    }
    if (!onlyTriangles && !load(true))
        return false;
    // Faces may name vertices, normals or coordinates the file does not
    // hold (or there may be no vertices at all): such a file is refused.
    const std::string reason = badFaceIndex(*attrib, *shapes);
    if (!reason.empty()) {
        log("OBJ file %s refused: %s", fullPath.c_str(), reason.c_str());
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

void copyCorner(const tinyobj::attrib_t& attrib, const tinyobj::index_t& index, ObjMesh* mesh)
{
    for (int k = 0; k < 3; ++k)
        mesh->positions.push_back(attrib.vertices[3 * index.vertex_index + k]);
    if (index.normal_index >= 0)
        for (int k = 0; k < 3; ++k)
            mesh->normals.push_back(attrib.normals[3 * index.normal_index + k]);
    // OBJ coordinates run v upward; textures hold the picture's top row at 0.
    if (index.texcoord_index >= 0) {
        mesh->texCoords.push_back(attrib.texcoords[2 * index.texcoord_index]);
        mesh->texCoords.push_back(1.0f - attrib.texcoords[2 * index.texcoord_index + 1]);
    }
}

} // namespace

bool readObjModel(const std::string& fullPath, ObjModel* model, std::string* error)
{
    if (!model)
        return false;
    *model = ObjModel();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    if (fullPath.empty() || !parse(fullPath, &attrib, &shapes, &materials, error))
        return false;
    const std::string folder = folderOf(fullPath);
    for (const auto& source : materials) {
        ObjMaterial material;
        material.name = source.name;
        if (!source.diffuse_texname.empty())
            material.diffuseTexture = source.diffuse_texname[0] == '/' ? source.diffuse_texname
                                                                       : folder + source.diffuse_texname;
        material.diffuse = Vec3(source.diffuse[0], source.diffuse[1], source.diffuse[2]);
        model->materials.push_back(material);
    }
    for (const auto& shape : shapes) {
        ObjMesh mesh;
        mesh.name = shape.name;
        const auto& corners = shape.mesh.indices;
        // Indices are 16 bits wide: a larger group is cut at the last whole triangle.
        const size_t limit = std::min<size_t>(corners.size(), std::numeric_limits<unsigned short>::max() / 3 * 3);
        for (size_t i = 0; i < limit; ++i) {
            copyCorner(attrib, corners[i], &mesh);
            mesh.indices.push_back(static_cast<unsigned short>(i));
        }
        // Normals and coordinates only when every corner has one.
        if (mesh.normals.size() != mesh.positions.size())
            mesh.normals.clear();
        if (mesh.texCoords.size() * 3 != mesh.positions.size() * 2)
            mesh.texCoords.clear();
        if (!shape.mesh.material_ids.empty())
            mesh.material = shape.mesh.material_ids[0];
        if (!mesh.indices.empty())
            model->meshes.push_back(std::move(mesh));
    }
    if (model->meshes.empty()) {
        if (error)
            *error = "no triangles in " + fullPath;
        *model = ObjModel();
        return false;
    }
    return true;
}

std::vector<Vec3> readObjTriangles(const std::string& fullPath)
{
    std::vector<Vec3> corners;
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    if (fullPath.empty() || !parse(fullPath, &attrib, &shapes, &materials, nullptr))
        return corners;
    for (const auto& shape : shapes)
        for (const auto& index : shape.mesh.indices)
            corners.emplace_back(&attrib.vertices[3 * index.vertex_index]);
    return corners;
}

} // namespace cc
