// glTF materials, node animation, extensions and the animation cache in C++,
// over small models written here (gltf_builder.h): each primitive's material
// whatever the order of the scene's nodes, colour factors, samplers, alpha
// modes and sides as the meshes' surfaces; a picture many materials name
// kept once; morph targets left out of the import; accessors without a
// buffer view read as zeros; unskinned meshes moved by their nodes'
// channels; extensions only used logged once; Animation3D kept in the cache.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>

#include "2d/Director.h"
#include "3d/Animation3D.h"
#include "3d/GltfFile.h"
#include "3d/Sprite3D.h"
#include "3d/Sprite3DCache.h"
#include "base/Ref.h"
#include "fixture_3d.h"
#include "gltf_builder.h"

using namespace cc;

namespace {

const std::string kData = DORVANE_3D_DATA;

std::string captured(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

class GltfMaterials : public ::testing::Test {
protected:
    void SetUp() override { Sprite3DCache::getInstance()->removeAllSprite3DData(); }
    TempFolder folder;
};

// Four quads, node k placing mesh "m<k>" whose primitive names material
// 3 - k, the scene listing the nodes last first.
TEST_F(GltfMaterials, EachPrimitiveTakesItsMaterialsColourSamplerAlphaAndSides)
{
    ASSERT_TRUE(writeRedPng(folder.file("picture.png"), 2, 2, [](int, int) { return 200; }));
    GltfBuilder b;
    std::string meshes, nodes;
    for (int k = 0; k < 4; ++k) {
        meshes += std::string(k ? ", " : "") + "{\"name\": \"m" + std::to_string(k) + "\", \"primitives\": [{" +
                  b.quad(3.0f * k) + ", \"material\": " + std::to_string(3 - k) + "}]}";
        nodes += std::string(k ? ", " : "") + "{\"mesh\": " + std::to_string(k) + "}";
    }
    const std::string path = b.write(folder, "materials", R"(
        "scene": 0, "scenes": [{"nodes": [3, 2, 1, 0]}], "nodes": [)" + nodes + R"(], "meshes": [)" + meshes + R"(],
        "materials": [
            {"name": "plain", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 1, 0.25, 1]}},
            {"alphaMode": "MASK", "alphaCutoff": 0.3, "doubleSided": true,
             "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}},
            {"alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.5],
                                                             "baseColorTexture": {"index": 1}}},
            {}],
        "textures": [{"source": 0}, {"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9728, "minFilter": 9987, "wrapS": 33071, "wrapT": 33648}],
        "images": [{"uri": "picture.png"}])");
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getMeshCount(), 4);
    using Alpha = MeshSurface::Alpha;
    const struct {
        const char* mesh;
        Vec4 colour;
        Alpha alpha;
        float cutoff;
        bool blended, doubleSided, textured;
        unsigned minFilter, magFilter, wrapS, wrapT;
    } cases[] = {
        {"m3", Vec4(0.5f, 1, 0.25f, 1), Alpha::OPAQUE, 0.5f, false, false, false, 0, 0, 10497, 10497},
        {"m2", Vec4(1, 1, 1, 1), Alpha::MASK, 0.3f, false, true, true, 0, 0, 10497, 10497},  // no sampler: repeat
        {"m1", Vec4(1, 1, 1, 0.5f), Alpha::AS_DRAWN, 0.5f, true, false, true, 9987, 9728, 33071, 33648},
        {"m0", Vec4(1, 1, 1, 1), Alpha::OPAQUE, 0.5f, false, false, false, 0, 0, 10497, 10497},  // the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        Mesh* mesh = sprite->getMeshByName(c.mesh);
        ASSERT_NE(mesh, nullptr);
        const MeshSurface& s = mesh->getSurface();
        EXPECT_EQ(s.colour, c.colour);
        EXPECT_EQ(s.alpha, c.alpha);
        EXPECT_FLOAT_EQ(s.alphaCutoff, c.cutoff);
        EXPECT_EQ(s.blended, c.blended);
        EXPECT_EQ(s.doubleSided, c.doubleSided);
        EXPECT_EQ(mesh->getTexture() != nullptr, c.textured);
        EXPECT_EQ(s.minFilter, c.minFilter);
        EXPECT_EQ(s.magFilter, c.magFilter);
        EXPECT_EQ(s.wrapS, c.wrapS);
        EXPECT_EQ(s.wrapT, c.wrapT);
    }
    // The mesh each node places, as the file puts it (node k at x = 3k).
    EXPECT_FLOAT_EQ(sprite->getMeshByName("m3")->getAABB()._min.x, 8.0f);
    EXPECT_EQ(sprite->getMeshByName("m2")->getTexture(), sprite->getMeshByName("m1")->getTexture());
}

// One picture held in the file, named by n materials (one quad each): the
// model keeps its bytes once and every mesh shows the one texture.
TEST_F(GltfMaterials, APictureManyMaterialsNameIsKeptOnce)
{
    std::string picture;
    ASSERT_TRUE(writeRedPng(folder.file("held.png"), 4, 4, [](int x, int) { return x * 60; }));
    picture = readText(folder.file("held.png"));
    for (int n : {1, 64}) {
        SCOPED_TRACE(n);
        GltfBuilder b;
        const unsigned view = b.view(picture);
        std::string meshes, nodes, materials, roots;
        for (int k = 0; k < n; ++k) {
            const std::string sep = k ? ", " : "";
            roots += sep + std::to_string(k);
            meshes += sep + "{\"primitives\": [{" + b.quad() + ", \"material\": " + std::to_string(k) + "}]}";
            nodes += sep + "{\"mesh\": " + std::to_string(k) + "}";
            materials += sep + "{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}";
        }
        const std::string path = b.write(folder, "held" + std::to_string(n),
                                         "\"scenes\": [{\"nodes\": [" + roots + "]}], \"nodes\": [" + nodes +
                                             "], \"meshes\": [" + meshes +
                                             "], \"materials\": [" + materials +
                                             "], \"textures\": [{\"source\": 0}], \"images\": [{\"bufferView\": " +
                                             std::to_string(view) + ", \"mimeType\": \"image/png\"}]");
        GltfModel model;
        ASSERT_TRUE(readGltfModel(path, &model));
        ASSERT_EQ(model.images.size(), 1u);
        EXPECT_EQ(model.images[0].bytes.size(), picture.size());
        ASSERT_EQ(model.materials.size(), static_cast<size_t>(n));
        for (const GltfMaterial& material : model.materials)
            EXPECT_EQ(material.image, 0);
        Sprite3D* sprite = Sprite3D::create(path);
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->getMeshCount(), n);
        for (Mesh* mesh : sprite->getMeshes())
            EXPECT_EQ(mesh->getTexture(), sprite->getMesh()->getTexture());
    }
}

// A quad whose primitive has n morph targets, each naming its positions:
// the importer builds the quad's four vertices whatever n is, and a file
// with targets says once that they are not read.
TEST_F(GltfMaterials, MorphTargetsAreLeftOutOfTheImport)
{
    for (int n : {0, 1, 500}) {
        SCOPED_TRACE(n);
        GltfBuilder b;
        const std::string quad = b.quad();
        std::string targets, weights;
        for (int k = 0; k < n; ++k) {
            targets += std::string(k ? ", " : "") + "{\"POSITION\": 0}";
            weights += std::string(k ? ", " : "") + "0.5";
        }
        const std::string path = b.write(folder, "morph" + std::to_string(n),
                                         "\"nodes\": [{\"mesh\": 0}], \"meshes\": [{\"primitives\": [{" + quad +
                                             ", \"targets\": [" + targets + "]}], \"weights\": [" + weights + "]}]");
        GltfModel model;
        testing::internal::CaptureStdout();
        const bool read = readGltfModel(path, &model);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(read) << out;
        EXPECT_EQ(model.importedVertices, 4u);
        ASSERT_EQ(model.meshes.size(), 1u);
        EXPECT_EQ(model.meshes[0].positions.size(), 12u);
        const std::string line = "glTF file " + path + ": morph targets are not read (meshes keep their base shape)";
        const size_t first = out.find(line);
        EXPECT_EQ(first != std::string::npos, n > 0) << out;
        if (first != std::string::npos) {
            EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "said twice: " << out;
        }
    }
}

// The strip's weights without their buffer view read as zeros: the model
// loads, every vertex following its first joint.
TEST_F(GltfMaterials, AccessorsWithoutABufferViewReadAsZeros)
{
    rapidjson::Document doc;
    doc.Parse(readText(kData + "/strip.gltf").c_str());
    doc["accessors"][3].RemoveMember("bufferView");
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    doc.Accept(writer);
    const std::string path = folder.write("noview.gltf", text.GetString());
    GltfModel model;
    ASSERT_TRUE(readGltfModel(path, &model));
    ASSERT_EQ(model.meshes.size(), 1u);
    const std::vector<float>& weights = model.meshes[0].blendWeights;
    ASSERT_EQ(weights.size(), 24u);
    for (size_t v = 0; v < 6; ++v)
        EXPECT_EQ(std::vector<float>(weights.begin() + v * 4, weights.begin() + v * 4 + 4),
                  (std::vector<float>{1, 0, 0, 0}))
            << "vertex " << v;
}

TEST_F(GltfMaterials, ExtensionsOnlyUsedAreLoggedOnceEach)
{
    GltfBuilder b;
    const std::string quad = b.quad();
    const std::string path = b.write(folder, "used",
                                     "\"extensionsUsed\": [\"KHR_materials_unlit\", \"KHR_texture_transform\", "
                                     "\"KHR_materials_unlit\"], \"nodes\": [{\"mesh\": 0}], "
                                     "\"meshes\": [{\"primitives\": [{" + quad + "}]}]");
    Sprite3D* sprite = nullptr;
    const std::string out = captured([&] { sprite = Sprite3D::create(path); });
    EXPECT_NE(sprite, nullptr);
    for (const char* name : {"KHR_materials_unlit", "KHR_texture_transform"}) {
        const std::string line = "glTF file " + path + ": the extension " + name + " is not read";
        const size_t first = out.find(line);
        EXPECT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find(line, first + 1), std::string::npos) << "once: " << out;
    }
}

// Quads that no skin holds, moved by channels of their node or its parent:
// x + 2 at 1 s of a translation to x + 4 over 2 s, or a parent's scale from
// 1 to 3 (x doubled at 1 s); a quad no channel moves stays as it is.
TEST_F(GltfMaterials, ChannelsOfUnskinnedNodesMoveTheirMeshes)
{
    GltfBuilder b;
    const unsigned times = b.floats({0, 2}, "SCALAR");
    const unsigned moves = b.floats({0, 0, 0, 4, 0, 0}, "VEC3");
    const unsigned scales = b.floats({1, 1, 1, 3, 3, 3}, "VEC3");
    const std::string quad = b.quad();
    const std::string path = b.write(folder, "moving", R"(
        "scene": 0, "scenes": [{"nodes": [0, 1, 3]}],
        "nodes": [{"name": "slides", "mesh": 0}, {"name": "group", "children": [2]},
                  {"name": "grows", "mesh": 1, "translation": [1, 0, 0]}, {"name": "still", "mesh": 2}],
        "meshes": [{"name": "slides", "primitives": [{)" + quad + R"(}]},
                   {"name": "grows", "primitives": [{)" + quad + R"(}]},
                   {"name": "still", "primitives": [{)" + quad + R"(}]}],
        "animations": [{"name": "move", "samplers": [
            {"input": )" + std::to_string(times) + ", \"output\": " + std::to_string(moves) + R"(},
            {"input": )" + std::to_string(times) + ", \"output\": " + std::to_string(scales) + R"(}],
            "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}},
                         {"sampler": 1, "target": {"node": 1, "path": "scale"}}]}])");
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    Animation3D* move = Animation3D::create(path, "move");
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->getDuration(), 2.0f);
    Animate3D* action = Animate3D::create(move);
    action->startWithTarget(sprite);
    action->step(0);
    action->step(1);
    sprite->getSkeleton()->updateBoneMatrix();
    const struct {
        const char* mesh;
        bool moved;
        float firstX;  // vertex 0 at (-1, 1) in its node
    } cases[] = {{"slides", true, 1}, {"grows", true, 0}, {"still", false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        Mesh* mesh = sprite->getMeshByName(c.mesh);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->isSkinned(), c.moved);
        const std::vector<float> placed = mesh->getSkinnedPositions();
        EXPECT_GE(placed.size(), 3u);
        if (!placed.empty())
            EXPECT_NEAR(placed[0], c.firstX, 1e-4f);
    }
    // At rest the moved meshes are where the file puts them.
    EXPECT_FLOAT_EQ(sprite->getMeshByName("grows")->getAABB()._min.x, 0.0f);
}

// Animation3D:create keeps what it made: the same object for the same file
// and name, alive after the pool drains, until the director purges its
// caches.
TEST_F(GltfMaterials, AnimationsAreKeptInTheCacheUntilPurged)
{
    const std::string strip = kData + "/strip.gltf";
    Animation3DCache* cache = Animation3DCache::getInstance();
    cache->removeAllAnimations();
    Animation3D* bend = Animation3D::create(strip, "bend");
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(Animation3D::create(strip, "bend"), bend);
    Animation3D* first = Animation3D::create(strip);
    EXPECT_NE(first, bend) << "kept under its own name, the empty one";
    EXPECT_EQ(Animation3D::create(strip), first);
    EXPECT_EQ(Animation3D::create(strip, "fly"), nullptr);
    EXPECT_EQ(cache->getAnimationCount(), 2u);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(bend->getReferenceCount(), 1u) << "held by the cache alone";
    EXPECT_EQ(Animation3D::create(strip, "bend"), bend);
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(cache->getAnimationCount(), 0u);
}

} // namespace
