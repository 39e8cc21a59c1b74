// glTF models in C++: the two-bone strip (tests/3d/data, written by
// make_strip.py) read as text and as binary, its skeleton and skin, its
// animations bending, lifting and scaling it at known times with Animate3D's
// speed, weight, range, quality and transitions, an attach node on a bone,
// a skinned mesh used by two nodes, hostile variants of the file refused with
// a log line, and reading time in proportion to the channels and skinned
// nodes (the ratio of the times for n and 4n, best of a few runs each, in the
// thread's processor time). The quad of make_quad.py: texture coordinates as
// the file counts them and its picture held in the file.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "3d/Animation3D.h"
#include "3d/GltfFile.h"
#include "3d/Sprite3D.h"
#include "3d/Sprite3DCache.h"
#include "2d/Director.h"
#include "fixture_3d.h"
#include "platform/FileUtils.h"
#include "platform/FolderMoves.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"
#include "thread_time.h"

using namespace cc;

namespace {

const std::string kGltfData = DORVANE_3D_DATA;

struct Point {
    float x, y;
};

// The strip's vertices (x, y) as its skin places them now.
std::vector<Point> placed(Sprite3D* sprite)
{
    sprite->getSkeleton()->updateBoneMatrix();
    const std::vector<float> p = sprite->getMesh()->getSkinnedPositions();
    std::vector<Point> out;
    for (size_t i = 0; i + 2 < p.size(); i += 3)
        out.push_back({p[i], p[i + 1]});
    return out;
}

void expectPlaced(Sprite3D* sprite, size_t vertex, Point expected, const std::string& what)
{
    const std::vector<Point> points = placed(sprite);
    ASSERT_LT(vertex, points.size()) << what;
    EXPECT_NEAR(points[vertex].x, expected.x, 1e-3f) << what << ", vertex " << vertex;
    EXPECT_NEAR(points[vertex].y, expected.y, 1e-3f) << what << ", vertex " << vertex;
}

// Runs the animation on the sprite and steps it `seconds` in; the skeleton
// then blends the poses as a frame's visit does.
Animate3D* playTo(Sprite3D* sprite, Animate3D* action, float seconds)
{
    action->startWithTarget(sprite);
    action->step(0);
    if (seconds > 0)
        action->step(seconds);
    sprite->getSkeleton()->updateBoneMatrix();
    return action;
}

class Gltf : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite3DCache::getInstance()->removeAllSprite3DData();
        Animate3D::setTransitionTime(0.1f);
    }
    void TearDown() override { Animate3D::setTransitionTime(0.1f); }
    std::string strip = kGltfData + "/strip.gltf";
};

TEST_F(Gltf, TextAndBinaryFilesGiveTheSameSkinnedStrip)
{
    for (const char* name : {"strip.gltf", "strip.glb"}) {
        SCOPED_TRACE(name);
        Sprite3D* sprite = Sprite3D::create(kGltfData + "/" + name);
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->getMeshCount(), 1);
        Mesh* mesh = sprite->getMesh();
        EXPECT_TRUE(mesh->isSkinned());
        ASSERT_NE(mesh->getSkin(), nullptr);
        EXPECT_EQ(mesh->getSkin()->getBoneCount(), 2);
        EXPECT_EQ(mesh->getTriangleCount(), 4u);

        Skeleton3D* skeleton = sprite->getSkeleton();
        ASSERT_EQ(skeleton->getBoneCount(), 2);
        Bone3D* root = skeleton->getBoneByName("root");
        Bone3D* tip = skeleton->getBoneByName("tip");
        ASSERT_NE(root, nullptr);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->getParentBone(), root);
        EXPECT_EQ(skeleton->getRootCount(), 1);
        // In the rest pose the skin leaves the vertices where the file has them.
        expectPlaced(sprite, 0, {-0.5f, 0}, "rest");
        expectPlaced(sprite, 5, {0.5f, 2}, "rest");
        EXPECT_FLOAT_EQ(tip->getWorldMat().m[13], 1.0f);
    }
}

TEST_F(Gltf, AnimationsReadTheirCurvesAndDurations)
{
    Animation3D* bend = Animation3D::create(strip, "bend");
    ASSERT_NE(bend, nullptr);
    EXPECT_FLOAT_EQ(bend->getDuration(), 1.0f);
    ASSERT_NE(bend->getBoneCurveByName("tip"), nullptr);
    EXPECT_EQ(bend->getBoneCurveByName("tip")->rotation.times.size(), 2u);
    Animation3D* first = Animation3D::create(strip);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "bend") << "an empty name takes the first";
    Animation3D* lift = Animation3D::create(kGltfData + "/strip.glb", "lift");
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->getBoneCurveByName("root")->translation.interpolation, CurveInterpolation::STEP);
    EXPECT_EQ(lift->getBoneCurveByName("tip")->scale.interpolation, CurveInterpolation::LINEAR);
    EXPECT_EQ(Animation3D::create(strip, "sway")->getBoneCurveByName("tip")->translation.interpolation,
              CurveInterpolation::CUBIC);
    EXPECT_EQ(Animation3D::create(strip, "fly"), nullptr);
}

// Vertex 5 is the strip's top right corner (0.5, 2), 1 above the tip bone.
TEST_F(Gltf, AnimateBendsLiftsAndScalesTheStripAtKnownTimes)
{
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* animation;
        float seconds;
        size_t vertex;
        Point expected;
    };
    const Case cases[] = {
        {"bend", 0, 5, {0.5f, 2}},
        {"bend", 0.5f, 5, {(0.5f - 1) * h, 1 + 1.5f * h}},  // a quarter turn's half about the tip
        {"bend", 1, 5, {-1, 1.5f}},
        {"bend", 1, 4, {-1, 0.5f}},
        {"bend", 1, 0, {-0.5f, 0}},  // the root's row stays
        {"lift", 0.5f, 0, {-0.5f, 0}},  // stepped: the root has not moved yet
        {"lift", 0.5f, 5, {1, 2}},      // the tip's x scale halfway from 1 to 3
        {"lift", 1, 0, {-0.5f, 1}},
        {"lift", 1, 5, {1.5f, 3}},
        {"sway", 0.5f, 5, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.seconds) + " s, vertex " +
                     std::to_string(c.vertex));
        Sprite3D* sprite = Sprite3D::create(strip);
        ASSERT_NE(sprite, nullptr);
        playTo(sprite, Animate3D::create(Animation3D::create(strip, c.animation)), c.seconds);
        expectPlaced(sprite, c.vertex, c.expected,
                     std::string(c.animation) + " at " + std::to_string(c.seconds) + " s");
    }
}

TEST_F(Gltf, SpeedWeightRangeAndQualityChangeThePose)
{
    const float h = std::sqrt(0.5f);
    const Point halfway{(0.5f - 1) * h, 1 + 1.5f * h};
    Animation3D* bend = Animation3D::create(strip, "bend");
    ASSERT_NE(bend, nullptr);

    Sprite3D* sprite = Sprite3D::create(strip);
    Animate3D* fast = Animate3D::create(bend);
    fast->setSpeed(2);
    EXPECT_FLOAT_EQ(fast->getDuration(), 0.5f);
    playTo(sprite, fast, 0.25f);
    expectPlaced(sprite, 5, halfway, "twice as fast, a quarter second in");

    sprite = Sprite3D::create(strip);
    Animate3D* heavy = Animate3D::create(bend);
    heavy->setWeight(0.5f);
    playTo(sprite, heavy, 1);
    expectPlaced(sprite, 5, halfway, "half weight: halfway between the rest pose and a quarter turn");

    sprite = Sprite3D::create(strip);
    playTo(sprite, Animate3D::create(bend, 0.5f, 0.5f), 0);
    expectPlaced(sprite, 5, halfway, "a range from 0.5 s starts there");

    sprite = Sprite3D::create(strip);
    Animate3D* reversed = Animate3D::create(bend);
    reversed->setSpeed(-1);
    playTo(sprite, reversed, 0);
    expectPlaced(sprite, 5, {-1, 1.5f}, "a negative speed starts at the end");

    // A quarter of the way: linear blending of the quaternions turns less
    // than the sphere's 22.5 degrees; no quality holds the first key.
    const float slerp = 3.14159265f / 8;
    const float nlerp = 2 * std::atan(0.25f * h / (0.75f + 0.25f * h));
    const struct {
        Animate3DQuality quality;
        float angle;
    } qualities[] = {
        {Animate3DQuality::QUALITY_NONE, 0},
        {Animate3DQuality::QUALITY_LOW, nlerp},
        {Animate3DQuality::QUALITY_HIGH, slerp},
    };
    for (const auto& q : qualities) {
        sprite = Sprite3D::create(strip);
        Animate3D* action = Animate3D::create(bend);
        action->setQuality(q.quality);
        playTo(sprite, action, 0.25f);
        // The corner 0.5 right and 1 above the tip, turned about it.
        const Point expected{0.5f * std::cos(q.angle) - std::sin(q.angle),
                             1 + 0.5f * std::sin(q.angle) + std::cos(q.angle)};
        expectPlaced(sprite, 5, expected, "quality " + std::to_string(static_cast<int>(q.quality)));
    }
}

TEST_F(Gltf, ASecondAnimationFadesInOverTheTransitionTime)
{
    Sprite3D* sprite = Sprite3D::create(strip);
    Animate3D::setTransitionTime(0.2f);
    Animate3D* bend = playTo(sprite, Animate3D::create(Animation3D::create(strip, "bend")), 1);
    expectPlaced(sprite, 5, {-1, 1.5f}, "bent");

    Animate3D* lift = Animate3D::create(Animation3D::create(strip, "lift"));
    lift->startWithTarget(sprite);
    lift->step(0);
    bend->step(0);
    expectPlaced(sprite, 5, {-1, 1.5f}, "the new animation starts at no weight");

    lift->step(0.1f);
    std::vector<Point> mid = placed(sprite);
    // Halfway through the fade: the corner lies between the bent pose and
    // the lift's (x 1.2 at 0.1 s).
    EXPECT_GT(mid[5].x, -1.0f);
    EXPECT_LT(mid[5].x, 1.2f);

    lift->step(0.2f);
    expectPlaced(sprite, 5, {0.8f, 2}, "after the transition only the lift counts (0.3 s: x scale 1.6)");

    // Without a transition time the new animation takes over at once.
    Animate3D::setTransitionTime(0);
    Sprite3D* other = Sprite3D::create(strip);
    playTo(other, Animate3D::create(Animation3D::create(strip, "bend")), 1);
    playTo(other, Animate3D::create(Animation3D::create(strip, "lift")), 0.5f);
    expectPlaced(other, 5, {1, 2}, "no transition");
}

// An animation started on a sprite and then moved to another target leaves
// nothing behind on the first: once it is freed, a new animation on that
// sprite takes over at once, with nothing to fade from.
TEST_F(Gltf, AnAnimationMovedToAnotherTargetLeavesTheFirstSpriteFree)
{
    Animate3D::setTransitionTime(0.2f);
    Sprite3D* sprite = Sprite3D::create(strip);
    Sprite3D* other = Sprite3D::create(strip);
    const struct {
        const char* how;
        std::function<void(Animate3D*)> move;
    } moves[] = {
        {"setTarget", [&](Animate3D* a) { a->setTarget(other); }},
        {"setTarget(null)", [](Animate3D* a) { a->setTarget(nullptr); }},
        {"started on the other", [&](Animate3D* a) { a->startWithTarget(other); }},
    };
    for (const auto& m : moves) {
        Animate3D* lift = Animate3D::create(Animation3D::create(strip, "lift"));
        {
            AutoreleasePool pool;
            Animate3D* bend = Animate3D::create(Animation3D::create(strip, "bend"));
            bend->startWithTarget(sprite);
            m.move(bend);
        }  // the pool frees the animation
        lift->startWithTarget(sprite);
        lift->step(0);
        lift->step(0.1f);
        // At 0.1 s the lift scales the tip 1.2 across, at full weight.
        expectPlaced(sprite, 5, {0.6f, 2}, m.how);
        lift->stop();
    }
}

TEST_F(Gltf, AttachNodeFollowsItsBone)
{
    Sprite3D* sprite = Sprite3D::create(strip);
    ASSERT_NE(sprite, nullptr);
    AttachNode* attach = sprite->getAttachNode("tip");
    ASSERT_NE(attach, nullptr);
    Node* hat = Node::create();
    hat->setPosition3D(Vec3(0, 1, 0));  // 1 above the tip, along the bone
    attach->addChild(hat);

    struct Case {
        const char* animation;
        float seconds;
        Vec3 expected;
    };
    const Case cases[] = {
        {nullptr, 0, {0, 2, 0}},
        {"bend", 1, {-1, 1, 0}},
        {"lift", 1, {0, 3, 0}},
    };
    for (const Case& c : cases) {
        if (c.animation)
            playTo(sprite, Animate3D::create(Animation3D::create(strip, c.animation)), c.seconds);
        sprite->getSkeleton()->updateBoneMatrix();
        const Mat4 world = hat->getNodeToWorldTransform();
        EXPECT_NEAR(world.m[12], c.expected.x, 1e-4f) << (c.animation ? c.animation : "rest");
        EXPECT_NEAR(world.m[13], c.expected.y, 1e-4f) << (c.animation ? c.animation : "rest");
    }
}

// The strip's document (or another of tests/3d/data) with one change,
// written to the folder.
template <class Change>
std::string variant(const TempFolder& folder, const std::string& name, Change change,
                    const char* source = "strip.gltf")
{
    rapidjson::Document doc;
    doc.Parse(readText(kGltfData + "/" + source).c_str());
    change(doc, doc.GetAllocator());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    doc.Accept(writer);
    return folder.write(name, text.GetString());
}

// The bend's rotations stored as normalised shorts in a buffer file beside
// the model: 32767 is 1, 23170 about the square root of a half.
TEST_F(Gltf, RotationsStoredAsIntegersReadScaled)
{
    TempFolder folder;
    const int16_t quaternions[] = {0, 0, 0, 32767, 0, 0, 23170, 23170};
    folder.write("turn.bin", std::string(reinterpret_cast<const char*>(quaternions), sizeof quaternions));
    using Alloc = rapidjson::Document::AllocatorType;
    const std::string path = variant(folder, "turn.gltf", [](rapidjson::Document& d, Alloc& a) {
        using rapidjson::Value;
        Value buffer(rapidjson::kObjectType);
        buffer.AddMember("byteLength", 16, a).AddMember("uri", "turn.bin", a);
        d["buffers"].PushBack(buffer, a);
        Value view(rapidjson::kObjectType);
        view.AddMember("buffer", 1, a).AddMember("byteLength", 16, a);
        d["bufferViews"].PushBack(view, a);
        Value accessor(rapidjson::kObjectType);
        accessor.AddMember("bufferView", d["bufferViews"].Size() - 1, a).AddMember("componentType", 5122, a);
        accessor.AddMember("normalized", true, a).AddMember("count", 2, a).AddMember("type", "VEC4", a);
        d["accessors"].PushBack(accessor, a);
        d["animations"][0]["samplers"][0]["output"].SetUint(d["accessors"].Size() - 1);
    });
    Animation3D* bend = Animation3D::create(path, "bend");
    ASSERT_NE(bend, nullptr);
    const auto& turn = bend->getBoneCurveByName("tip")->rotation;
    ASSERT_EQ(turn.values.size(), 2u);
    EXPECT_FLOAT_EQ(turn.values[0].w, 1.0f);
    EXPECT_NEAR(turn.values[1].z, std::sqrt(0.5f), 1e-4f);
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    playTo(sprite, Animate3D::create(bend), 1);
    expectPlaced(sprite, 5, {-1, 1.5f}, "a quarter turn about the tip");
}

TEST_F(Gltf, HostileFilesAreRefusedWithALogLine)
{
    TempFolder folder;
    using Alloc = rapidjson::Document::AllocatorType;
    using rapidjson::Value;
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {variant(folder, "missing.gltf",
                 [](rapidjson::Document& d, Alloc& a) { d["buffers"][0]["uri"].SetString("strip.bin", a); }),
         "buffer 0 is missing (strip.bin)"},
        {variant(folder, "outside.gltf",
                 [](rapidjson::Document& d, Alloc& a) { d["buffers"][0]["uri"].SetString("../strip.bin", a); }),
         "buffer 0 names a file outside the model's folder"},
        // Joint indices read from the positions' bytes: -0.5 has a byte of 191.
        {variant(folder, "joints.gltf",
                 [](rapidjson::Document& d, Alloc&) { d["accessors"][2]["bufferView"].SetUint(0); }),
         "mesh 0: joint index 191 out of range of 2 joints"},
        // Joint indices are indices, whatever the accessor says of scaling.
        {variant(folder, "scaledjoints.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     d["accessors"][2]["bufferView"].SetUint(0);
                     d["accessors"][2].AddMember("normalized", true, a);
                 }),
         "mesh 0: joint index 191 out of range of 2 joints"},
        {variant(folder, "cycle.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     Value children(rapidjson::kArrayType);
                     children.PushBack(0, a);
                     d["nodes"][1].AddMember("children", children, a);
                 }),
         "the node tree has a cycle at node 0"},
        {variant(folder, "self.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     Value children(rapidjson::kArrayType);
                     children.PushBack(2, a);
                     d["nodes"][2].AddMember("children", children, a);
                 }),
         "the node tree has a cycle or a shared node at node 2"},
        {variant(folder, "required.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     Value names(rapidjson::kArrayType);
                     names.PushBack("KHR_draco_mesh_compression", a);
                     d.AddMember("extensionsUsed", Value(names, a), a);
                     d.AddMember("extensionsRequired", names, a);
                 }),
         "it requires the extension KHR_draco_mesh_compression, which is not read"},
        {variant(
             folder, "nosampler.gltf",
             [](rapidjson::Document& d, Alloc&) { d["textures"][0]["sampler"].SetUint(1); }, "quad.gltf"),
         "texture 0 names a sampler it does not hold"},
        {variant(folder, "huge.gltf",
                 [](rapidjson::Document& d, Alloc&) { d["accessors"][0]["count"].SetUint(4000000000u); }),
         "accessor 0 has a count outside 1 to 1048576"},
        {variant(folder, "past.gltf", [](rapidjson::Document& d, Alloc&) { d["accessors"][0]["count"].SetUint(7); }),
         "accessor 0 runs past its buffer view"},
        {variant(folder, "joints65.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     for (int i = 0; i < 63; ++i)
                         d["skins"][0]["joints"].PushBack(1, a);
                 }),
         "skin 0 has 65 joints, more than 64"},
        {variant(folder, "nomatrices.gltf",
                 [](rapidjson::Document& d, Alloc&) { d["skins"][0].RemoveMember("inverseBindMatrices"); }),
         "skin 0 has no inverse bind matrices"},
        {variant(folder, "nomesh.gltf", [](rapidjson::Document& d, Alloc&) { d["nodes"][2]["mesh"].SetUint(9); }),
         "node 2 names a mesh it does not hold"},
        // Offsets near 2^64: a sum of offset and span would wrap to a small number.
        {variant(folder, "wrap.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     d["accessors"][0].AddMember("byteOffset", Value(uint64_t(0) - 12), a);
                 }),
         "accessor 0 runs past its buffer view"},
        {variant(folder, "viewwrap.gltf",
                 [](rapidjson::Document& d, Alloc&) {
                     d["bufferViews"][0]["byteOffset"].SetUint64(uint64_t(0) - 8);
                 }),
         "buffer view 0 runs past its buffer"},
        // The positions fill their view exactly: 4 bytes in, the last one runs past it.
        {variant(folder, "offset.gltf",
                 [](rapidjson::Document& d, Alloc& a) { d["accessors"][0].AddMember("byteOffset", 4, a); }),
         "accessor 0 runs past its buffer view"},
        {variant(folder, "cubic.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     d["animations"][0]["samplers"][0]["interpolation"].SetString("CUBICSPLINE", a);
                 }),
         "animation 0: a CUBICSPLINE sampler's output holds 2 values for 2 keys (3 per key)"},
        {variant(folder, "linear.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     d["animations"][2]["samplers"][0]["interpolation"].SetString("LINEAR", a);
                 }),
         "animation 2: a LINEAR sampler's output holds 6 values for 2 keys (1 per key)"},
        {variant(folder, "turn.gltf",
                 [](rapidjson::Document& d, Alloc&) { d["animations"][0]["samplers"][0]["output"].SetUint(8); }),
         "animation 0 has rotation values that are not VEC4"},
        // 65 nodes placing a mesh of 65535 vertices (an accessor without a
        // view: zeros).
        {variant(folder, "placed.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     Value positions(rapidjson::kObjectType);
                     positions.AddMember("componentType", 5126, a).AddMember("count", 65535, a);
                     positions.AddMember("type", "VEC3", a);
                     d["accessors"].PushBack(positions, a);
                     Value attributes(rapidjson::kObjectType);
                     attributes.AddMember("POSITION", d["accessors"].Size() - 1, a);
                     Value primitive(rapidjson::kObjectType);
                     primitive.AddMember("attributes", attributes, a);
                     Value primitives(rapidjson::kArrayType);
                     primitives.PushBack(primitive, a);
                     Value mesh(rapidjson::kObjectType);
                     mesh.AddMember("primitives", primitives, a);
                     d["meshes"].PushBack(mesh, a);
                     for (int i = 0; i < 65; ++i) {
                         Value node(rapidjson::kObjectType);
                         node.AddMember("mesh", 1, a);
                         d["scenes"][0]["nodes"].PushBack(d["nodes"].Size(), a);
                         d["nodes"].PushBack(node, a);
                     }
                 }),
         "the nodes place 4259781 vertices, more than 4194304"},
        // Five channels sharing a sampler of 2^20 keys (accessors without
        // views: zeros): each channel makes its own copy of the keys.
        {variant(folder, "keys.gltf",
                 [](rapidjson::Document& d, Alloc& a) {
                     for (const char* type : {"SCALAR", "VEC4"}) {
                         Value keys(rapidjson::kObjectType);
                         keys.AddMember("componentType", 5126, a).AddMember("count", 1048576, a);
                         keys.AddMember("type", Value(type, a), a);
                         d["accessors"].PushBack(keys, a);
                     }
                     Value& bend = d["animations"][0];
                     bend["samplers"][0]["input"].SetUint(d["accessors"].Size() - 2);
                     bend["samplers"][0]["output"].SetUint(d["accessors"].Size() - 1);
                     for (int node : {0, 2, 0, 2}) {
                         Value channel(bend["channels"][0], a);
                         channel["target"]["node"].SetInt(node);
                         bend["channels"].PushBack(channel, a);
                     }
                 }),
         "the animations hold 5242880 keys, more than 4194304"},
        {folder.write("cut.glb", readText(kGltfData + "/strip.glb").substr(0, 100)), "a malformed binary header"},
        {folder.write("text.gltf", "{\"asset\": {\"version\": \"1.0\"}}"), "not a version 2 document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Sprite3D::create(c.path), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("glTF file " + c.path + " refused: " + c.reason), std::string::npos) << out;
        EXPECT_EQ(Animation3D::create(c.path), nullptr);
    }
    // The unchanged document, written the same way, reads.
    EXPECT_NE(Sprite3D::create(variant(folder, "same.gltf", [](rapidjson::Document&, Alloc&) {})), nullptr);
}

// The strip with `n` more root nodes: each with a channel of "bend", or each
// naming the strip's skinned mesh and its skin.
std::string withNodes(const TempFolder& folder, const std::string& name, int n, bool skinned)
{
    return variant(folder, name, [&](rapidjson::Document& d, rapidjson::Document::AllocatorType& a) {
        using rapidjson::Value;
        for (int i = 0; i < n; ++i) {
            const unsigned index = d["nodes"].Size();
            Value node(rapidjson::kObjectType);
            node.AddMember("name", Value(("n" + std::to_string(i)).c_str(), a), a);
            if (skinned) {
                node.AddMember("mesh", 0, a).AddMember("skin", 0, a);
            } else {
                Value target(rapidjson::kObjectType);
                target.AddMember("node", index, a).AddMember("path", "rotation", a);
                Value channel(rapidjson::kObjectType);
                channel.AddMember("sampler", 0, a).AddMember("target", target, a);
                d["animations"][0]["channels"].PushBack(channel, a);
            }
            d["nodes"].PushBack(node, a);
            d["scenes"][0]["nodes"].PushBack(index, a);
        }
    });
}

TEST_F(Gltf, ASkinnedMeshUsedByTwoNodesGivesEachItsSkin)
{
    TempFolder folder;
    const std::string path = withNodes(folder, "shared.gltf", 1, true);
    Sprite3D* sprite = Sprite3D::create(path);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getMeshCount(), 2);
    EXPECT_EQ(sprite->getSkeleton()->getBoneCount(), 2);
    for (int i = 0; i < 2; ++i) {
        Mesh* mesh = sprite->getMeshByIndex(i);
        ASSERT_TRUE(mesh->isSkinned()) << i;
        ASSERT_EQ(mesh->getSkin()->getBoneCount(), 2) << i;
        EXPECT_EQ(mesh->getSkin()->getBoneByIndex(1), sprite->getSkeleton()->getBoneByName("tip")) << i;
    }
    playTo(sprite, Animate3D::create(Animation3D::create(path, "bend")), 1);
    for (int i = 0; i < 2; ++i) {
        const std::vector<float> p = sprite->getMeshByIndex(i)->getSkinnedPositions();
        ASSERT_GE(p.size(), 18u);
        EXPECT_NEAR(p[15], -1, 1e-3f) << "mesh " << i << ": the corner follows the tip bone";
        EXPECT_NEAR(p[16], 1.5f, 1e-3f) << "mesh " << i;
    }
}

// Reading costs a fixed 7 ms and about 1.5 us a node, so the small input
// holds 8,000 nodes and the large one 8 times that: a linear reader takes at
// most 8 times as long, while a lookup scanning the nodes read so far, even at
// a tenth of a nanosecond a node, takes 20 times as long and more. (At 2,000
// nodes against 64,000 the fixed cost hid a scan of half a nanosecond.)
TEST_F(Gltf, ReadingTimeGrowsWithTheChannelsAndSkinnedNodes)
{
    TempFolder folder;
    const int n = 8000, scale = 8;
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned nodes" : "channels");
        const std::string small = withNodes(folder, "small.gltf", n, skinned);
        const std::string large = withNodes(folder, "large.gltf", scale * n, skinned);
        GltfModel model;
        ASSERT_TRUE(readGltfModel(large, &model));
        if (skinned) {
            ASSERT_EQ(model.meshes.size(), size_t(scale) * n + 1);
            EXPECT_EQ(model.bones.size(), 2u);
            for (const GltfMesh& mesh : model.meshes)
                ASSERT_EQ(mesh.jointBones, (std::vector<int>{0, 1}));
        } else {
            const GltfAnimation& bend = model.animations.at(0);
            ASSERT_EQ(bend.curves.size(), size_t(scale) * n + 1);
            EXPECT_EQ(bend.curves.back().boneName, "n" + std::to_string(scale * n - 1));
            EXPECT_EQ(bend.curves.back().rotation.times.size(), 2u);
        }
        auto reading = [](const std::string& path) {
            return [path] {
                GltfModel read;
                readGltfModel(path, &read);
            };
        };
        const GrowthTimes times = bestGrowthTimes(5, reading(small), reading(large));
        EXPECT_LT(times.ratio(), 2 * scale)
            << n << " in " << times.small << " s, " << scale * n << " in " << times.large << " s";
    }
}

// The quad's texture coordinates are the file's: (0, 0) is its picture's top
// left, as for the meshes. Its picture is held in the file and decoded into
// the texture cache once.
TEST_F(Gltf, QuadKeepsTheFilesCoordinatesAndLoadsThePictureItHolds)
{
    for (const char* name : {"quad.gltf", "quad.glb"}) {
        SCOPED_TRACE(name);
        const std::string path = kGltfData + "/" + name;
        GltfModel model;
        ASSERT_TRUE(readGltfModel(path, &model));
        ASSERT_EQ(model.meshes.size(), 1u);
        EXPECT_EQ(model.meshes[0].texCoords, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
        const GltfMaterial& material = model.materials.at(model.meshes[0].material);
        ASSERT_EQ(material.image, 0);
        ASSERT_EQ(model.images.size(), 1u);
        const GltfImage& held = model.images[0];
        EXPECT_EQ(held.key, path + "#image0");
        EXPECT_TRUE(material.diffuseTexture.empty());
        Image picture;
        ASSERT_TRUE(picture.initWithImageData(held.bytes.data(), static_cast<ssize_t>(held.bytes.size())));
        EXPECT_EQ(picture.getPixelColor(0, 0).r, 255) << "red at the top left";
        EXPECT_EQ(picture.getPixelColor(0, 0).g, 0);
        EXPECT_EQ(picture.getPixelColor(3, 0).g, 255) << "green at the top right";

        Sprite3D* sprite = Sprite3D::create(path);
        ASSERT_NE(sprite, nullptr);
        Texture2D* texture = sprite->getMesh()->getTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), 4);
        EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(path + "#image0"), texture);
        EXPECT_EQ(Sprite3D::create(path)->getMesh()->getTexture(), texture) << "decoded once";
    }

    // Data that is not base64 refuses the file.
    TempFolder folder;
    const std::string mangled = variant(
        folder, "mangled.gltf",
        [](rapidjson::Document& d, rapidjson::Document::AllocatorType& a) {
            d["images"][0]["uri"].SetString("data:image/png;base64,iVBO%w0K", a);
        },
        "quad.gltf");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Sprite3D::create(mangled), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("glTF file " + mangled + " refused: image 0 is not base64"), std::string::npos) << out;

    // A picture that does not decode leaves the mesh without a texture.
    const std::string broken = variant(
        folder, "broken.gltf",
        [](rapidjson::Document& d, rapidjson::Document::AllocatorType& a) {
            d["images"][0]["uri"].SetString("data:image/png;base64,AAAAAAAA", a);
        },
        "quad.gltf");
    testing::internal::CaptureStdout();
    Sprite3D* sprite = Sprite3D::create(broken);
    out = testing::internal::GetCapturedStdout();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getMesh()->getTexture(), nullptr);
    EXPECT_NE(out.find("glTF file " + broken + ": its picture " + broken + "#image0 does not decode"),
              std::string::npos)
        << out;
}

// A model an update under way adds to a folder (staged, not yet moved) is
// read from where the plan takes it, as FileUtils says it exists, in both
// containers.
TEST_F(Gltf, AModelIsReadWhereAnUpdateUnderWayLeavesIt)
{
    TempFolder folder;
    for (const char* name : {"strip.gltf", "strip.glb"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(folder.file("staged/models"));
        std::filesystem::copy_file(kGltfData + "/" + name, folder.file(std::string("staged/models/") + name),
                                   std::filesystem::copy_options::overwrite_existing);
        FolderMoves moves;
        moves.folder = folder.path();
        moves.stagedFolder = "staged/";
        beginFolderMoves(moves);
        const std::string path = folder.file(std::string("models/") + name);
        GltfModel model;
        std::string error;
        const bool exists = FileUtils::getInstance()->isFileExist(path);
        const bool read = readGltfModel(path, &model, &error);
        endFolderMoves(moves.folder);
        EXPECT_TRUE(exists);
        EXPECT_TRUE(read) << error;
        EXPECT_FALSE(model.meshes.empty());
    }
}

} // namespace
