// The glTF reader: arbitrary bytes as a model file (text or binary), checked
// and imported as the 3D sprites read it, then every index, skin slot and
// animation curve walked and the pictures held in the file decoded.
#include "3d/GltfFile.h"
#include "renderer/Image.h"

#include "fuzz_file.h"

// Writes the input to the process's temporary file, reads it into a model and then follows the
// references the model holds: vertex indices, joint bones, material images, mesh materials and
// bone parents. The lookups go through at(), so a reference out of range throws std::out_of_range,
// which nothing here catches, and the run stops on it. Input that the reader turns down is done
// with at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = writeFuzzFile(data, size, ".gltf");
    cc::GltfModel model;
    if (cc::readGltfModel(path, &model)) {
        float sum = 0;
        for (const cc::GltfMesh& mesh : model.meshes) {
            // Positions and normals take three floats a vertex, texture coordinates two and blend
            // weights four, so index 5 looks up elements 15, 15, 10 and 20. Empty normals or
            // texture coordinates are passed over.
            for (unsigned short index : mesh.indices)
                sum += mesh.positions.at(3u * index) + (mesh.normals.empty() ? 0 : mesh.normals.at(3u * index)) +
                       (mesh.texCoords.empty() ? 0 : mesh.texCoords.at(2u * index)) +
                       (mesh.isSkinned() ? mesh.blendWeights.at(4u * index) : 0);
            for (int bone : mesh.jointBones)
                sum += model.bones.at(static_cast<size_t>(bone)).translation.x;
        }
        for (const cc::GltfMaterial& material : model.materials)
            if (material.image >= 0) {
                const cc::GltfImage& picture = model.images.at(static_cast<size_t>(material.image));
                auto* image = new cc::Image();
                if (image->initWithImageData(picture.bytes.data(), static_cast<ssize_t>(picture.bytes.size())))
                    sum += image->getPixelColor(0, 0).a;
                image->release();
                sum += material.baseColor.w + material.alphaCutoff + material.sampler.wrapS;
            }
        for (const cc::GltfMesh& mesh : model.meshes)
            if (mesh.material >= 0)
                sum += model.materials.at(static_cast<size_t>(mesh.material)).baseColor.x;
        for (const cc::GltfBone& bone : model.bones)
            if (bone.parent >= 0)
                sum += model.bones.at(static_cast<size_t>(bone.parent)).scale.y;
        for (const cc::GltfAnimation& animation : model.animations)
            for (const cc::BoneCurve& curve : animation.curves) {
                cc::Vec3 v;
                cc::Quaternion q;
                cc::sampleTrack(curve.translation, animation.duration / 2, cc::CurveSampling(), &v);
                cc::sampleTrack(curve.rotation, animation.duration / 3, cc::CurveSampling{true, true}, &q);
                sum += v.x + q.w;
            }
        // The volatile store gives the sum a use, so the reads that feed it cannot be optimized
        // away.
        volatile float sink = sum;
        (void)sink;
    }
    return 0;
}
