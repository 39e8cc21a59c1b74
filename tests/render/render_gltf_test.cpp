// glTF materials and node animation drawn on the real headless GL context,
// over quads written here (tests/3d/gltf_builder.h) with a 4 x 4 picture of
// four colours (red top left, green top right, white bottom left, yellow
// bottom right): colour factors with and without the picture, wrap modes,
// alpha modes, sides, each primitive's own material, vertex colours in each
// stored form multiplying the base colour, and a quad its node's
// channel moves under Animate3D, the animation made frames before it plays.
#include "2d/Director.h"
#include "3d/Animation3D.h"
#include "3d/Sprite3D.h"
#include "3d/Sprite3DCache.h"
#include "render_3d_fixture.h"
#include "../3d/gltf_builder.h"

#include <cstring>

namespace {

class RenderGltf : public RenderFrame {
protected:
    void SetUp() override
    {
        RenderFrame::SetUp();
        Sprite3DCache::getInstance()->removeAllSprite3DData();
        ASSERT_TRUE(writePng(folder.file("four.png"), 4, 4, [](int x, int y) {
            return y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kWhite : kYellow);
        }));
    }

    // A quad model of one material; its picture and sampler as `textures`
    // says, its texture coordinates 0 to `repeat`.
    std::string quadModel(const std::string& name, const std::string& material, const std::string& textures,
                          float repeat = 1)
    {
        GltfBuilder b;
        const std::string quad = b.quad(0, repeat);
        return b.write(folder, name,
                       "\"nodes\": [{\"mesh\": 0}], \"meshes\": [{\"primitives\": [{" + quad +
                           ", \"material\": 0}]}], \"materials\": [" + material + "], " + textures +
                           ", \"images\": [{\"uri\": \"four.png\"}]");
    }

    TempFolder folder;
};

void expectNear(int x, int y, const Pixel& expected)
{
    const Pixel p = readPixel(x, y);
    EXPECT_NEAR(p.r, expected.r, 2) << "at " << x << ", " << y;
    EXPECT_NEAR(p.g, expected.g, 2) << "at " << x << ", " << y;
    EXPECT_NEAR(p.b, expected.b, 2) << "at " << x << ", " << y;
}

const char* const kTextured = R"("textures": [{"source": 0}])";

TEST_F(RenderGltf, ColourFactorsWrapModesAlphaModesAndSides)
{
    const Pixel kDarkGreen{0, 64, 191};  // a quarter of green over the blue background
    struct Case {
        const char* name;
        std::string material;
        std::string textures;
        float repeat;
        bool turned;  // seen from behind
        std::vector<Expected> expected;
    };
    const std::string green = R"("pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 0.25]})";
    const std::vector<Case> cases = {
        {"factor-alone", R"({"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}})", kTextured, 1, false,
         {{48, 32, kGreen}, {20, 32, kBlue}}},
        {"factor-times-picture",
         R"({"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 1, 1], "baseColorTexture": {"index": 0}}})",
         kTextured, 1, false, {{38, 42, kRed}, {58, 42, kBlack}, {38, 22, kMagenta}, {58, 22, kRed}}},
        // No sampler repeats: four pictures, each 20 pixels wide.
        {"repeat", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})", kTextured, 2, false,
         {{33, 47, kRed}, {43, 47, kGreen}, {33, 37, kWhite}, {43, 37, kYellow}, {53, 47, kRed}, {63, 17, kYellow}}},
        // Clamped: past the picture's edges its edge pixels.
        {"clamp", R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})",
         R"("textures": [{"source": 0, "sampler": 0}], "samplers": [{"magFilter": 9728, "wrapS": 33071, "wrapT": 33071}])",
         2, false, {{33, 47, kRed}, {58, 47, kGreen}, {33, 22, kWhite}, {58, 22, kYellow}}},
        {"opaque", "{" + green + "}", kTextured, 1, false, {{48, 32, kGreen}}},
        {"mask-cut", R"({"alphaMode": "MASK", )" + green + "}", kTextured, 1, false, {{48, 32, kBlue}}},
        {"mask-kept", R"({"alphaMode": "MASK", "alphaCutoff": 0.2, )" + green + "}", kTextured, 1, false,
         {{48, 32, kGreen}}},
        {"blend", R"({"alphaMode": "BLEND", )" + green + "}", kTextured, 1, false, {{48, 32, kDarkGreen}}},
        {"one-sided-behind", R"({"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}})", kTextured, 1, true,
         {{48, 32, kBlue}}},
        {"two-sided-behind", R"({"doubleSided": true, "pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}})",
         kTextured, 1, true, {{48, 32, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite3D* sprite = Sprite3D::create(quadModel(c.name, c.material, c.textures, c.repeat));
        ASSERT_NE(sprite, nullptr);
        sprite->setScale(20);
        sprite->setPosition(48, 32);
        if (c.turned)
            sprite->setRotation3D(Vec3(0, 180, 0));
        scene->addChild(sprite);
        frame();
        saveFrame((std::string("gltf-") + c.name).c_str());
        for (const Expected& e : c.expected)
            expectNear(e.x, e.y, e.colour);
        sprite->removeFromParent();
    }
}

// A quad of two triangles that share no vertex, each of one COLOR_0 colour:
// A = (1, 0.5, 0, 0.5) on the upper left, B = (0, 0.25, 1, 1) on the lower
// right, stored as floats, normalized unsigned bytes or shorts, RGBA or RGB
// (alpha 1). Without a material (opaque) the colours show as they are; a
// blended material of factor (0.5, 1, 1, 1) multiplies them, and A's alpha
// lets half of the blue background through; a white texel of the picture
// changes nothing.
TEST_F(RenderGltf, VertexColoursMultiplyTheBaseColour)
{
    const std::vector<float> rgba = {1, 0.5f, 0, 0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0, 0.5f,
                                     0, 0.25f, 1, 1,   0, 0.25f, 1, 1,   0, 0.25f, 1, 1};
    std::vector<float> rgb;
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            rgb.push_back(rgba[i]);
    const std::string blended =
        R"("materials": [{"alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 1, 1, 1]}}])";
    const std::string textured =
        R"("materials": [{"alphaMode": "BLEND", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 1, 1, 1],
            "baseColorTexture": {"index": 0}}}], "textures": [{"source": 0}], "images": [{"uri": "four.png"}])";
    const Pixel kOrange{255, 128, 0}, kSky{0, 64, 255}, kOlive{128, 128, 0}, kHalfOlive{64, 64, 128};
    struct Case {
        const char* name;
        int component;
        const char* type;
        std::string material;  // empty for none
        Pixel a, b;
    };
    const std::vector<Case> cases = {
        {"float-rgba", 5126, "VEC4", "", kOrange, kSky},
        {"float-rgb", 5126, "VEC3", "", kOrange, kSky},
        {"byte-rgba", 5121, "VEC4", "", kOrange, kSky},
        {"byte-rgb", 5121, "VEC3", "", kOrange, kSky},
        {"short-rgba", 5123, "VEC4", "", kOrange, kSky},
        {"short-rgb", 5123, "VEC3", "", kOrange, kSky},
        {"float-rgba-blended", 5126, "VEC4", blended, kHalfOlive, kSky},
        {"float-rgb-blended", 5126, "VEC3", blended, kOlive, kSky},
        {"byte-rgba-blended", 5121, "VEC4", blended, kHalfOlive, kSky},
        {"byte-rgb-blended", 5121, "VEC3", blended, kOlive, kSky},
        {"short-rgba-blended", 5123, "VEC4", blended, kHalfOlive, kSky},
        {"short-rgb-blended", 5123, "VEC3", blended, kOlive, kSky},
        {"byte-rgba-textured", 5121, "VEC4", textured, kHalfOlive, kSky},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfBuilder b;
        const unsigned positions =
            b.floats({-1, 1, 0, -1, -1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0}, "VEC3");
        const unsigned uvs = b.floats({0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f,
                                       0.75f}, "VEC2");  // amid the picture's white quarter
        const unsigned colours = b.colours(std::strcmp(c.type, "VEC4") == 0 ? rgba : rgb, c.component, c.type);
        const unsigned indices = b.shorts({0, 1, 2, 3, 4, 5});
        const std::string primitive = "{\"attributes\": {\"POSITION\": " + std::to_string(positions) +
                                      ", \"TEXCOORD_0\": " + std::to_string(uvs) + ", \"COLOR_0\": " +
                                      std::to_string(colours) + "}, \"indices\": " + std::to_string(indices) +
                                      (c.material.empty() ? "" : ", \"material\": 0") + "}";
        Sprite3D* sprite = Sprite3D::create(b.write(
            folder, c.name,
            "\"nodes\": [{\"mesh\": 0}], \"meshes\": [{\"primitives\": [" + primitive + "]}]" +
                (c.material.empty() ? "" : ", " + c.material)));
        ASSERT_NE(sprite, nullptr);
        sprite->setScale(20);
        sprite->setPosition(48, 32);  // from (28, 12) to (68, 52)
        scene->addChild(sprite);
        frame();
        saveFrame((std::string("gltf-colours-") + c.name).c_str());
        expectNear(34, 46, c.a);
        expectNear(62, 18, c.b);
        expectNear(10, 32, kBlue);
        sprite->removeFromParent();
    }
}

// Two quads, mesh 0 on the left naming the green material 1, mesh 1 on the
// right naming the red material 0, the scene listing the right one first.
TEST_F(RenderGltf, EachPrimitiveDrawsInItsOwnMaterial)
{
    GltfBuilder b;
    const std::string left = b.quad(-1.2f), right = b.quad(1.2f);
    const std::string path = b.write(folder, "two", R"(
        "scene": 0, "scenes": [{"nodes": [1, 0]}], "nodes": [{"mesh": 0}, {"mesh": 1}],
        "meshes": [{"primitives": [{)" + left + R"(, "material": 1}]}, {"primitives": [{)" + right +
                                                         R"(, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}},
                      {"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}}])");
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(15);
    sprite->setPosition(48, 32);
    scene->addChild(sprite);
    frame();
    saveFrame("gltf-two-materials");
    expectPixels({{30, 32, kGreen}, {66, 32, kRed}, {48, 32, kBlue}});
}

// A quad 20 pixels wide whose node's channel moves it 2 units (20 pixels)
// right over a second. The animation is made, then the pool drains over a
// few frames before it plays: the cache keeps it.
TEST_F(RenderGltf, ANodesChannelMovesItsQuad)
{
    GltfBuilder b;
    const unsigned times = b.floats({0, 1}, "SCALAR");
    const unsigned moves = b.floats({0, 0, 0, 2, 0, 0}, "VEC3");
    const std::string quad = b.quad();
    const std::string path = b.write(folder, "slide", R"(
        "nodes": [{"name": "box", "mesh": 0}],
        "meshes": [{"primitives": [{)" + quad + R"(, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
        "animations": [{"samplers": [{"input": )" + std::to_string(times) + ", \"output\": " +
                                                        std::to_string(moves) + R"(}],
            "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}])");
    Animation3D* slide = Animation3D::create(path);
    ASSERT_NE(slide, nullptr);
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(10);
    sprite->setPosition(48, 32);  // from 38 to 58
    scene->addChild(sprite);
    for (int i = 0; i < 3; ++i)
        frame();
    saveFrame("gltf-slide-rest");
    expectPixels({{48, 32, kRed}, {68, 32, kBlue}});
    sprite->runAction(Animate3D::create(slide));
    for (int i = 0; i < 65; ++i)
        frame();
    saveFrame("gltf-slide-moved");
    expectPixels({{48, 32, kBlue}, {68, 32, kRed}});
}

} // namespace
