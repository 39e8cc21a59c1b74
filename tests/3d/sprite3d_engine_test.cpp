// The 3D classes in C++: models with their textures and shared parses,
// attach nodes on bones, terrain heights through the node's transform, and
// Animate3D's time over frames.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "3d/Animation3D.h"
#include "3d/Skeleton3D.h"
#include "3d/Bundle3D.h"
#include "3d/Sprite3D.h"
#include "3d/Sprite3DCache.h"
#include "3d/Sprite3DMaterial.h"
#include "3d/Terrain.h"
#include "fixture_3d.h"
#include "platform/FileUtils.h"
#include "thread_time.h"

using namespace cc;

namespace {

// Each test builds its own fixture object and so gets its own temporary folder. A failed assertion
// in SetUp keeps the test body from running, so no test reads models or maps that were not
// written.
class Engine3D : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(write3dFixtures(folder)); }
    TempFolder folder;
};

TEST_F(Engine3D, ModelsCarryTheirTexturesAndShareOneParse)
{
    const std::string model = folder.file("model.obj");
    // The cache is one instance shared by the whole process. Emptying it first means that the
    // entry found after create was put there by this create, not by an earlier test.
    Sprite3DCache::getInstance()->removeAllSprite3DData();
    Sprite3D* sprite = Sprite3D::create(model);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(Sprite3DCache::getInstance()->hasModel(model));
    ASSERT_NE(sprite->getMeshByName("body")->getTexture(), nullptr) << "the material library's texture";
    EXPECT_EQ(sprite->getMeshByName("head")->getTexture(), nullptr) << "the head's material has no texture";
    EXPECT_EQ(sprite->getMeshByName("body")->getTriangleCount(), 2u) << "the quad is cut in two";

    // The kind of material follows from whether a mesh has a texture: index 0 is expected to be
    // the textured kind and index 1 the untextured one, so these checks depend on the order of the
    // meshes in the model.
    sprite->genMaterial(false);
    auto* material = dynamic_cast<Sprite3DMaterial*>(sprite->getMaterial(0));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getMaterialType(), Sprite3DMaterial::MaterialType::UNLIT);
    EXPECT_EQ(dynamic_cast<Sprite3DMaterial*>(sprite->getMaterial(1))->getMaterialType(),
              Sprite3DMaterial::MaterialType::UNLIT_NOTEX);

    Sprite3DCache::getInstance()->removeSprite3DData(model);
    EXPECT_FALSE(Sprite3DCache::getInstance()->hasModel(model));
}

TEST_F(Engine3D, AttachNodesFollowBonesOfTheSkeleton)
{
    Sprite3D* sprite = Sprite3D::create(folder.file("model.obj"));
    ASSERT_NE(sprite, nullptr);
    Bone3D* root = Bone3D::create("root");
    Bone3D* hand = Bone3D::create("hand");
    // The link to the parent is made before the bones are added. The skeleton then counts one root
    // for two bones, and hand gets index 1 as the second one added.
    hand->setParentBone(root);
    sprite->getSkeleton()->addBone(root);
    sprite->getSkeleton()->addBone(hand);
    EXPECT_EQ(sprite->getSkeleton()->getRootCount(), 1);
    EXPECT_EQ(sprite->getSkeleton()->getRootBone(0), root);
    EXPECT_EQ(sprite->getSkeleton()->getBoneIndex(hand), 1);

    AttachNode* node = sprite->getAttachNode("hand");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAttachBone(), hand);
    EXPECT_EQ(node->getParent(), sprite) << "a child of the sprite";
    EXPECT_EQ(sprite->getAttachNode("hand"), node) << "one per bone";
    EXPECT_EQ(sprite->getAttachNode("foot"), nullptr);
    sprite->removeAttachNode("hand");
    // A count of zero also shows that the failed lookup of "foot" left no node behind on the
    // sprite.
    EXPECT_EQ(sprite->getChildrenCount(), 0);
}

TEST_F(Engine3D, TerrainHeightsFollowTheNode)
{
    Terrain::TerrainData data;
    data._heightMapSrc = folder.file("height.png");
    data._mapScale = 1;
    data._mapHeight = 10;
    Terrain* terrain = Terrain::create(data);
    ASSERT_NE(terrain, nullptr);
    // A pixel of 200 out of 255, scaled by the map height of 10, gives about 7.843.
    const float top = 200 / 255.0f * 10;  // pixel x = 4
    EXPECT_NEAR(terrain->getHeight(2, 0), top, 1e-4f);
    // Moved up 5 and stretched twice on every axis: x = 2 now lies at 4.
    terrain->setPosition3D(Vec3(0, 5, 0));
    terrain->setScale(2);
    // World x = 4 divided by the scale of 2 is x = 2 in the terrain's own space, the same point as
    // before. Its height is scaled and then moved: 5 + 2 * 7.843 is about 20.686. The tolerance is
    // wider because the scale also enlarges the rounding error.
    EXPECT_NEAR(terrain->getHeight(4, 0), 5 + 2 * top, 1e-3f);
    Vec3 normal;
    terrain->getHeight(0, 0, &normal);
    // The normal must come back with unit length although the node is scaled by 2.
    EXPECT_NEAR(normal.length(), 1, 1e-5f);
    EXPECT_LT(normal.x, 0) << "the surface rises along x";

    // Too many detail maps and a missing file are treated differently: the amount of 9 is cut to
    // the maximum and the terrain is still made, while an alpha map that cannot be loaded makes
    // create return null.
    data._detailMapAmount = 9;
    Terrain* clamped = Terrain::create(data);
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->getMaxDetailMapAmount(), Terrain::kMaxDetailMaps);
    data._alphaMapSrc = folder.file("missing.png");
    EXPECT_EQ(Terrain::create(data), nullptr) << "a named map must load";
}

TEST_F(Engine3D, Animate3DMapsActionTimeToAnimationTime)
{
    Animation3D* walk = Animation3D::create(folder.file("anim.json"), "walk");
    ASSERT_NE(walk, nullptr);
    // The part starts at 0.5 and is 1.0 long, so it covers animation times 0.5 to 1.5. Speed 2
    // halves the action's duration to 0.5.
    Animate3D* part = Animate3D::create(walk, 0.5f, 1.0f);
    part->setSpeed(2);
    EXPECT_FLOAT_EQ(part->getDuration(), 0.5f);
    Node* target = Node::create();
    part->startWithTarget(target);
    // The first step carries no time, so the later ones add up exactly: 0.25 of 0.5 is half the
    // action, and 0.5 + 0.5 * 1.0 gives animation time 1.0.
    part->step(0.0f);
    part->step(0.25f);
    EXPECT_NEAR(part->getLastTime(), 1.0f, 1e-4f) << "half way through the part";
    part->step(0.25f);
    EXPECT_TRUE(part->isDone());
    EXPECT_NEAR(part->getLastTime(), 1.5f, 1e-4f);

    // The reversed action has to keep the speed as well as the range: one step of 0.5 takes it
    // from 1.5 all the way to 0.5. At speed 1 it would only have reached 1.0.
    Animate3D* back = part->reverse();
    back->startWithTarget(target);
    back->step(0.0f);
    EXPECT_NEAR(back->getLastTime(), 1.5f, 1e-4f) << "backwards from the end";
    back->step(0.5f);
    EXPECT_NEAR(back->getLastTime(), 0.5f, 1e-4f);
    EXPECT_EQ(Animate3D::createWithFrames(walk, 10, 5), nullptr) << "an empty frame range";
}

// Pixels at the int limits and non-finite positions: the neighbours of an
// edge pixel stay at the edge (no signed overflow), and a NaN position is
// outside the terrain.
TEST_F(Engine3D, TerrainAtTheLimitsOfItsNumbers)
{
    Terrain::TerrainData data;
    data._heightMapSrc = folder.file("height.png");
    data._mapScale = 1;
    data._mapHeight = 10;
    Terrain* terrain = Terrain::create(data);
    ASSERT_NE(terrain, nullptr);
    // The last pair is an ordinary pixel, checked by the same rule as the extreme ones.
    const int pixels[][2] = {{0, INT_MIN}, {INT_MAX, 0}, {INT_MIN, INT_MAX}, {2, 2}};
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
        const Vec3 normal = terrain->getNormal(p[0], p[1]);
        // This also fails for a zero normal and for a NaN one, since a comparison with NaN is
        // false.
        EXPECT_NEAR(normal.length(), 1.0f, 1e-4f);
    }
    Vec3 normal;
    EXPECT_EQ(terrain->getHeight(std::nanf(""), 0, &normal), 0);
    // Outside the terrain the height is 0 and the normal is still written, pointing straight up.
    EXPECT_EQ(normal, Vec3(0, 1, 0));
}

// OBJ faces naming a vertex, normal or texture coordinate the file does not
// hold, or a file with faces and no vertices: every reader refuses the file
// with a log line instead of copying past its arrays.
TEST_F(Engine3D, ObjFacesOutsideTheirArraysAreRefused)
{
    // Each reason gives the index named and the number of entries the file holds. The forms v//n
    // and v/t leave one part out, so each row has a single kind of index out of range.
    const struct {
        const char* name;
        const char* text;
        const char* reason;
    } cases[] = {
        {"normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//5 2//1 3//1\n", "a face names normal 5 of 1"},
        {"texcoord.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/9 3/1\n",
         "a face names texture coordinate 9 of 1"},
        {"vertex.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 40\n", "a face names vertex 40 of 3"},
        {"novertex.obj", "f 1 2 3\n", "a face names vertex 1 of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.text);
        const std::string path = folder.file(c.name);
        // Only one capture of stdout can be open at a time, so it is closed again before the next
        // row. It spans create alone, which ties the log line to that reader.
        testing::internal::CaptureStdout();
        EXPECT_EQ(Sprite3D::create(path), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("OBJ file ") + path + " refused: " + c.reason), std::string::npos) << out;
        Bundle3D* bundle = Bundle3D::createBundle();
        EXPECT_FALSE(bundle->load(path));
        Bundle3D::destroyBundle(bundle);
        EXPECT_TRUE(Bundle3D::getTrianglesList(path).empty());
    }
    // The accepted counterpart uses the highest valid indices, vertex 3 of 3 and normal 1 of 1.
    // One triangle yields three list entries.
    folder.write("good.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nf 1/1/1 2/1/1 3/1/1\n");
    EXPECT_NE(Sprite3D::create(folder.file("good.obj")), nullptr);
    EXPECT_EQ(Bundle3D::getTrianglesList(folder.file("good.obj")).size(), 3u);
}

} // namespace

// An animation finds each curve's bone by name and the skeleton places each
// bone after its parent, every frame: a frame of kGrowthScale times the
// bones costs within kGrowthBound times the time.
TEST(Skeleton3DGrowth, AFrameGrowsWithTheBones)
{
    // A skeleton of n bones in a chain, and its frame.
    auto frameOf = [](int n) -> std::function<void()> {
        // The returned function holds this reference and a copy of the names, so the skeleton
        // outlives the call that built it. Building happens before the timing and is not measured.
        RefPtr<Skeleton3D> skeleton = Skeleton3D::create();
        std::vector<std::string> names;
        // The first bone gets a null parent and becomes the root; each later one hangs from the
        // bone before it, so the chain is n deep.
        Bone3D* parent = nullptr;
        for (int i = 0; i < n; ++i) {
            names.push_back("b" + std::to_string(i));
            Bone3D* bone = Bone3D::create(names.back());
            bone->setParentBone(parent);
            skeleton->addBone(bone);
            parent = bone;
        }
        EXPECT_EQ(skeleton->getBoneIndex(parent), n - 1);
        // One frame is a lookup by name for every bone followed by a single update of the
        // matrices. If each lookup scanned the whole list, the cost would grow with the square of
        // n.
        return [skeleton, names] {
            for (const std::string& name : names) {
                Bone3D* bone = skeleton->getBoneByName(name);
                ASSERT_NE(bone, nullptr);
                bone->addPose(nullptr, Vec3(1, 0, 0), Quaternion::identity(), Vec3(1, 1, 1), 1);
            }
            skeleton->updateBoneMatrix();
        };
    };
    const int n = 125, large = kGrowthScale * n;
    const GrowthTimes times = bestGrowthTimes(5, frameOf(n), frameOf(large));
    EXPECT_LT(times.ratio(), kGrowthBound)
        << n << " bones in " << times.small << " s, " << large << " in " << times.large << " s";
}
