// Constraints as the skeleton applies them, from small exports in the 3.8
// JSON form, checked against bone world values worked out by hand: IK mix,
// softness, compress and stretch and their keys, transform constraint keys,
// bones placed along a path with its keys, the local and relative forms of
// transform constraints, and bones and constraints that a skin owns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "AnimationState.h"
#include "Skeleton.h"
#include "SkeletonData.h"
#include "SkeletonTriangles.h"

namespace {

using namespace spine;

// An export posed by one animation (or the setup pose when `animation` is
// null) at `time`, through the animation state as the node does each frame.
struct Posed {
    Posed(const std::string& text, const char* animation = nullptr, float time = 0)
    {
        SkeletonJson json(nullptr);
        data = json.readSkeletonData(text.data(), text.size());
        if (!data) {
            ADD_FAILURE() << json.getError();
            return;
        }
        skeleton = std::make_unique<Skeleton>(*data);
        if (animation) {
            AnimationState state(std::make_shared<AnimationStateData>(*data));
            EXPECT_NE(state.setAnimation(0, animation, false), nullptr) << animation;
            state.update(time);
            state.apply(*skeleton);
        }
        skeleton->updateWorldTransform();
    }
    // World position, x axis (a, c) and the tip at the bone's length.
    void expectBone(const char* name, float x, float y, float a, float c, const std::string& what) const
    {
        ASSERT_TRUE(skeleton) << what;
        const Bone* bone = skeleton->findBone(name);
        ASSERT_NE(bone, nullptr) << name;
        EXPECT_NEAR(bone->worldX, x, 1e-3f) << what << ": " << name << " x";
        EXPECT_NEAR(bone->worldY, y, 1e-3f) << what << ": " << name << " y";
        EXPECT_NEAR(bone->a, a, 1e-3f) << what << ": " << name << " a";
        EXPECT_NEAR(bone->c, c, 1e-3f) << what << ": " << name << " c";
    }
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
};

std::string with(std::string text, const char* key, const std::string& value)
{
    text.replace(text.find(key), std::strlen(key), value);
    return text;
}

constexpr float kHalf = 0.70710678f;

TEST(SpineConstraints, IkMixSoftnessCompressAndStretch)
{
    // One bone of length 10 at the origin, its target at (0, TY).
    const std::string arm = R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
        {"name":"arm","parent":"root","length":10},{"name":"target","parent":"root","y":TY}],
        "ik":[{"name":"aim","bones":["arm"],"target":"target",OPTIONS}],
        "animations":{"relax":{"ik":{"aim":[{"mix":1},{"time":1,"mix":0}]}}}})";
    auto armWith = [&arm](const char* ty, const char* options) { return with(with(arm, "TY", ty), "OPTIONS", options); };
    const struct {
        std::string text;
        const char* animation;
        float time;
        float a, c;
        const char* what;
    } rows[] = {
        {armWith("10", R"("mix":1)"), nullptr, 0, 0, 1, "full mix turns the arm up"},
        {armWith("10", R"("mix":1)"), "relax", 0.5f, kHalf, kHalf, "mix keyed to 0.5: half way round"},
        {armWith("10", R"("mix":1)"), "relax", 1, 1, 0, "mix keyed to 0: the setup pose"},
        {armWith("20", R"("stretch":true)"), nullptr, 0, 0, 2, "stretched to the target 20 away"},
        {armWith("20", R"("stretch":false)"), nullptr, 0, 0, 1, "not stretched"},
        {armWith("5", R"("compress":true)"), nullptr, 0, 0, 0.5f, "compressed to the target 5 away"},
        {armWith("20", R"("stretch":true,"mix":0.5)"), nullptr, 0, kHalf * 1.5f, kHalf * 1.5f,
         "half mix: half way round, half the stretch"},
    };
    for (const auto& row : rows)
        Posed(row.text, row.animation, row.time).expectBone("arm", 0, 0, row.a, row.c, row.what);

    // Two bones of length 10 reaching for (20, 0) with softness 4: the
    // target within 4 of full reach eases in to 16 + 4 * (1 - 0.5^2) = 19.
    const std::string legs = R"({"bones":[{"name":"root"},{"name":"upper","parent":"root","length":10},
        {"name":"lower","parent":"upper","x":10,"length":10},{"name":"target","parent":"root","x":20}],
        "ik":[{"name":"reach","bones":["upper","lower"],"target":"target",OPTIONS}],
        "animations":{"flip":{"ik":{"reach":[{"bendPositive":false,"softness":0}]}}}})";
    {
        Posed soft(with(legs, "OPTIONS", R"("softness":4)"));
        const Bone* lower = soft.skeleton->findBone("lower");
        EXPECT_NEAR(lower->worldX + lower->a * 10, 19, 1e-3f) << "soft tip x";
        EXPECT_NEAR(lower->worldY + lower->c * 10, 0, 1e-3f) << "soft tip y";
        EXPECT_LT(lower->worldY, 0) << "the joint below the line: bent the positive way";
        // A key turns the bend the other way and the softness off.
        Posed flipped(with(legs, "OPTIONS", R"("softness":4)"), "flip", 0);
        const Bone* turned = flipped.skeleton->findBone("lower");
        EXPECT_NEAR(turned->worldX + turned->a * 10, 20, 1e-3f) << "hard tip x";
        EXPECT_NEAR(turned->worldY, 0, 1e-3f) << "straight at full reach";
    }
    // Beyond reach, stretch scales the first bone so the tip lands on (30, 0).
    Posed far(with(with(legs, "\"x\":20}", "\"x\":30}"), "OPTIONS", R"("stretch":true)"));
    far.expectBone("upper", 0, 0, 1.5f, 0, "stretched to 30");
    const Bone* lower = far.skeleton->findBone("lower");
    EXPECT_NEAR(lower->worldX + lower->a * 10, 30, 1e-3f);
}

TEST(SpineConstraints, IkBendKeysTurnTheJoint)
{
    // Two bones of length 10 reaching (10, 10): the joint at (10, 0), or at
    // (0, 10) once a key turns the bend negative.
    const std::string text = R"({"bones":[{"name":"root"},{"name":"upper","parent":"root","length":10},
        {"name":"lower","parent":"upper","x":10,"length":10},{"name":"target","parent":"root","x":10,"y":10}],
        "ik":[{"name":"reach","bones":["upper","lower"],"target":"target"}],
        "animations":{"bend":{"ik":{"reach":[{"time":0,"curve":"stepped"},{"time":1,"bendPositive":false}]}}}})";
    Posed(text, "bend", 0.5f).expectBone("lower", 10, 0, 0, 1, "before the key");
    Posed(text, "bend", 1).expectBone("lower", 0, 10, 1, 0, "after the key");
}

TEST(SpineConstraints, TransformMixKeys)
{
    // The follower moves toward the leader at (5, 5) turned 30 degrees by
    // the keyed mixes: translate 0 to 1 over a second, rotate held at 0.
    const std::string text = R"({"bones":[{"name":"root"},{"name":"follower","parent":"root"},
        {"name":"leader","parent":"root","x":5,"y":5,"rotation":30}],
        "transform":[{"name":"follow","bones":["follower"],"target":"leader"}],
        "animations":{"catch":{"transform":{"follow":[{"rotateMix":0,"translateMix":0,"scaleMix":0,"shearMix":0},
            {"time":1,"rotateMix":0,"translateMix":1,"scaleMix":0,"shearMix":0}]}}}})";
    Posed(text).expectBone("follower", 5, 5, 0.86603f, 0.5f, "setup mixes of 1");
    Posed(text, "catch", 0).expectBone("follower", 0, 0, 1, 0, "all mixes keyed to 0");
    Posed(text, "catch", 0.5f).expectBone("follower", 2.5f, 2.5f, 1, 0, "translate mix 0.5");
}

TEST(SpineConstraints, TransformLocalAndRelativeForms)
{
    // The follower (x 1, turned 10, under a parent turned 90) and the leader
    // (at (5, 0) turned 30, under the root), in the four forms.
    const std::string text = R"({"bones":[{"name":"root"},{"name":"parent","parent":"root","rotation":90},
        {"name":"follower","parent":"parent","x":1,"rotation":10},{"name":"leader","parent":"root","x":5,"rotation":30}],
        "transform":[{"name":"follow","bones":["follower"],"target":"leader",FORM}]})";
    const struct {
        const char* form;
        float x, y, degrees;
        const char* what;
    } rows[] = {
        {R"("local":false,"relative":false)", 5, 0, 30, "world: onto the leader"},
        {R"("local":false,"relative":true)", 5, 1, 130, "world relative: the leader's place and turn added"},
        {R"("local":true,"relative":false)", 0, 5, 120, "local: the leader's local values, under the turned parent"},
        {R"("local":true,"relative":true)", 0, 6, 130, "local relative: x 1 + 5, turn 10 + 30, under the parent"},
    };
    for (const auto& row : rows) {
        const float radians = row.degrees * 3.14159265f / 180;
        Posed(with(text, "FORM", row.form)).expectBone("follower", row.x, row.y, std::cos(radians), std::sin(radians),
                                                      row.what);
    }
}

TEST(SpineConstraints, BonesFollowAStraightPath)
{
    // A path from (0, 0) up to (0, 30), its handles on the line a third of
    // the way from each end (so it runs at an even speed); two bones
    // of length 10 placed from POSITION, turned along it (tangent) or toward
    // the next place (chain); its slot's bone at (X, 0).
    const std::string text = R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},{"name":"carrier","parent":"root","x":X},
        {"name":"head","parent":"root","length":10},{"name":"tail","parent":"root","length":10}],
        "slots":[{"name":"track","bone":"carrier","attachment":"line"}],
        "path":[{"name":"along","bones":["head","tail"],"target":"track",OPTIONS}],
        "skins":[{"name":"default","attachments":{"track":{"line":{"type":"path","lengths":[30],"vertexCount":6,
            "vertices":[0,-10,0,0,0,10,0,20,0,30,0,40]}}}}],
        "animations":{"slide":{"path":{"along":{"position":[{"position":0},{"time":1,"position":1}],
            "mix":[{"rotateMix":0,"translateMix":1}]}}}}})";
    auto path = [&text](const char* x, const char* options) { return with(with(text, "X", x), "OPTIONS", options); };
    const struct {
        std::string text;
        const char* animation;
        float time;
        float headY, tailY;
        float a, c;
        const char* what;
    } rows[] = {
        {path("0", R"("position":0.5)"), nullptr, 0, 15, 25, 0, 1, "at 50% and one bone length on"},
        {path("0", R"("position":0.5,"spacingMode":"fixed","spacing":4)"), nullptr, 0, 15, 19, 0, 1, "fixed spacing"},
        {path("0", R"("position":0.25,"spacingMode":"percent","spacing":0.5)"), nullptr, 0, 7.5f, 22.5f, 0, 1,
         "percent spacing"},
        {path("0", R"("positionMode":"fixed","position":5,"rotateMode":"chain")"), nullptr, 0, 5, 15, 0, 1,
         "fixed position, chain"},
        {path("0", R"("position":0.5,"spacingMode":"fixed","spacing":5,"rotateMode":"chainScale")"), nullptr, 0,
         15, 20, 0, 0.5f, "chain scale: each bone spans half its length"},
        {path("0", R"("position":0.5,"rotation":-90)"), nullptr, 0, 15, 25, 1, 0, "rotation offset"},
        {path("0", R"("position":0.5)"), "slide", 0.25f, 7.5f, 17.5f, 1, 0, "keyed to 25%, rotation mix 0"},
        {path("0", R"("position":0.9)"), nullptr, 0, 27, 37, 0, 1, "past the open end, straight on"},
    };
    for (const auto& row : rows) {
        Posed posed(row.text, row.animation, row.time);
        posed.expectBone("head", 0, row.headY, row.a, row.c, row.what);
        posed.expectBone("tail", 0, row.tailY, row.a, row.c, row.what);
    }
    // The path moves with its slot's bone.
    Posed moved(path("7", R"("position":0.5)"));
    moved.expectBone("head", 7, 15, 0, 1, "carried 7 across");
}

TEST(SpineConstraints, SkinsOwnBonesAndConstraints)
{
    // The cape bone (5 along the arm) and the IK constraint that turns the
    // arm up to its target belong to the skin "caped"; the cape's slot shows
    // a square.
    const std::string text = R"({"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"},
        {"name":"arm","parent":"root","length":10},{"name":"target","parent":"root","y":10},
        {"name":"cape","parent":"arm","x":5,"skin":true}],
        "slots":[{"name":"cloth","bone":"cape","attachment":"square"},{"name":"body","bone":"root","attachment":"square"}],
        "ik":[{"name":"aim","bones":["arm"],"target":"target","skin":true}],
        "skins":[{"name":"default","attachments":{"cloth":{"square":{"path":"white","width":4,"height":4}},
            "body":{"square":{"path":"white","width":4,"height":4}}}},
            {"name":"caped","bones":["cape"],"ik":["aim"]},{"name":"plain"}]})";
    auto atlas = Atlas::parse("page.png\nsize: 16, 16\nwhite\n  xy: 8, 8\n  size: 8, 8\n", "");
    ASSERT_NE(atlas, nullptr);
    SkeletonJson json(atlas.get());
    auto data = json.readSkeletonData(text.data(), text.size());
    ASSERT_NE(data, nullptr) << json.getError();
    Skeleton skeleton(*data);
    SkeletonTriangles triangles;
    auto drawn = [&]() {
        std::vector<std::string> names;
        triangles.walk(skeleton, [&](int slot, const Attachment&, const float*, const float*, std::size_t) {
            names.push_back(skeleton.getSlots()[slot].data->name);
        });
        return names;
    };
    using Names = std::vector<std::string>;
    const struct {
        const char* skin;
        bool caped;
        const char* what;
    } rows[] = {
        {nullptr, false, "no skin"}, {"caped", true, "the skin that owns them"}, {"plain", false, "another skin"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.skin)
            EXPECT_TRUE(skeleton.setSkin(row.skin)) << row.skin;
        skeleton.updateWorldTransform();
        const Bone* arm = skeleton.findBone("arm");
        EXPECT_EQ(skeleton.findBone("cape")->active, row.caped) << row.what;
        EXPECT_EQ(skeleton.getIkConstraints()[0].active, row.caped) << row.what;
        EXPECT_NEAR(arm->a, row.caped ? 0 : 1, 1e-4f) << row.what << ": the arm turned up by the IK";
        EXPECT_NEAR(arm->c, row.caped ? 1 : 0, 1e-4f) << row.what;
        EXPECT_EQ(drawn(), row.caped ? (Names{"cloth", "body"}) : Names{"body"}) << row.what;
        if (row.caped) {
            const Bone* cape = skeleton.findBone("cape");
            EXPECT_NEAR(cape->worldX, 0, 1e-4f);
            EXPECT_NEAR(cape->worldY, 5, 1e-4f);
        }
    }
}

}  // namespace
