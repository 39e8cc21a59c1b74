// The OBJ reader: arbitrary text as a model file, read as the 3D sprites
// read it (groups, normals, texture coordinates, materials) and as the
// navigation mesh reads it (triangles), then every index walked.
#include "3d/ObjFile.h"

#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = writeFuzzFile(data, size, ".obj");
    cc::ObjModel model;
    if (cc::readObjModel(path, &model)) {
        float sum = 0;
        for (const cc::ObjMesh& mesh : model.meshes)
            for (unsigned short index : mesh.indices)
                sum += mesh.positions.at(3u * index) + (mesh.normals.empty() ? 0 : mesh.normals.at(3u * index)) +
                       (mesh.texCoords.empty() ? 0 : mesh.texCoords.at(2u * index));
        volatile float sink = sum;
        (void)sink;
    }
    volatile size_t corners = cc::readObjTriangles(path).size();
    (void)corners;
    return 0;
}
