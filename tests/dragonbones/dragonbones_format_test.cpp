// What the kit reads of an editor's export beyond bones and events, checked by
// bone and slot values: display poses, slot colours, draw order, tween
// curves, skinned and deformed meshes, constraints, bounding boxes, actions
// and child armatures, and the log of keys it does not read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Factory.h"
#include "captured_stdout.h"
#include "temp_folder.h"

namespace {

using namespace dragonBones;

// An armature "a" of the given bones, slots, skin slots, animations and
// further armature keys, at 10 frames a second.
std::string skeleton(const std::string& bones, const std::string& slots, const std::string& skin,
                     const std::string& animations = "", const std::string& more = "",
                     const std::string& others = "")
{
    return R"({"name":"t","frameRate":10,"armature":[{"name":"a","bone":[)" + bones + R"(],"slot":[)" + slots +
           R"(],"skin":[{"name":"","slot":[)" + skin + R"(]}],"animation":[)" + animations + "]" + more + "}" +
           others + "]}";
}

Armature* build(BaseFactory& factory, const std::string& text, const std::string& name = "a")
{
    EXPECT_NE(factory.parseDragonBonesData(text.c_str(), text.size(), "t", 1.0f), nullptr) << text;
    return factory.buildArmature(name, "t");
}

// Where the slot's current display takes a point of its own (data space).
void placeOf(const Slot* slot, float x, float y, float& outX, float& outY)
{
    slot->getGlobalMatrix().apply(x, y, outX, outY);
}

TEST(DragonBonesFormat, DisplaysStandWhereTheirOwnPoseOnTheBonePutsThem)
{
    const struct {
        const char* what;
        const char* transform;
        float x, y;  // where the display's point (1, 0) lands; the bone stands at (20, 10) turned 90
    } cases[] = {
        {"no pose", "{}", 20.0f, 11.0f},
        {"offset", R"({"x":-100})", 20.0f, -89.0f},
        {"other offset", R"({"x":100,"y":5})", 15.0f, 111.0f},
        {"turned", R"({"skX":90,"skY":90})", 19.0f, 10.0f},
        {"scaled", R"({"scX":3,"scY":2})", 20.0f, 13.0f},
        {"skewed: only the y axis turns", R"({"skX":45,"skY":0})", 20.0f, 11.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BaseFactory factory;
        Armature* armature = build(factory, skeleton(R"({"name":"b","transform":{"x":20,"y":10,"skX":90,"skY":90}})",
                                                     R"({"name":"s","parent":"b"})",
                                                     R"({"name":"s","display":[{"name":"r","transform":)" +
                                                         std::string(c.transform) + "}]}"));
        ASSERT_NE(armature, nullptr);
        float x = 0.0f, y = 0.0f;
        placeOf(armature->getSlot("s"), 1.0f, 0.0f, x, y);
        EXPECT_NEAR(x, c.x, 1e-3f);
        EXPECT_NEAR(y, c.y, 1e-3f);
        armature->dispose();
    }
    // A skew shows in the y axis only: the display's (0, 1) of a 45-degree skew.
    BaseFactory factory;
    Armature* armature = build(factory, skeleton(R"({"name":"b"})", R"({"name":"s","parent":"b"})",
                                                 R"({"name":"s","display":[{"name":"r","transform":{"skX":45,"skY":0}}]})"));
    float x = 0.0f, y = 0.0f;
    placeOf(armature->getSlot("s"), 0.0f, 1.0f, x, y);
    EXPECT_NEAR(x, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(y, std::sqrt(0.5f), 1e-4f);
    armature->dispose();
}

TEST(DragonBonesFormat, SlotColoursComeFromTheSetupAndTheColourTimelines)
{
    BaseFactory factory;
    Armature* armature = build(
        factory,
        skeleton(R"({"name":"b"})", R"({"name":"s","parent":"b","color":{"aM":0,"rM":50,"bO":-20}},{"name":"plain"})",
                 R"({"name":"s","display":[{"name":"r"}]})",
                 R"({"name":"fade","duration":10,"slot":[{"name":"s","colorFrame":[
                      {"duration":10,"tweenEasing":0,"value":{"aM":20}},{"duration":0,"value":{"aM":60,"gO":40}}]},
                      {"name":"plain","colorFrame":[{"duration":10,"color":{"aM":40}}]}]})"));
    ASSERT_NE(armature, nullptr);
    const ColorTransform& color = armature->getSlot("s")->getColor();
    EXPECT_FLOAT_EQ(color.alphaMultiplier, 0.0f);
    EXPECT_FLOAT_EQ(color.redMultiplier, 0.5f);
    EXPECT_FLOAT_EQ(color.greenMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(color.blueOffset, -20.0f);
    EXPECT_EQ(armature->getSlot("plain")->getColor(), ColorTransform());
    armature->getAnimation()->play("fade");
    armature->advanceTime(0.5f);
    // Half-way from 20 % to 60 %; a key's colour replaces the setup's whole.
    EXPECT_NEAR(color.alphaMultiplier, 0.4f, 1e-5f);
    EXPECT_NEAR(color.greenOffset, 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(color.redMultiplier, 1.0f);
    // Some exports write a colour key's colour as "color".
    EXPECT_NEAR(armature->getSlot("plain")->getColor().alphaMultiplier, 0.4f, 1e-5f);
    armature->getAnimation()->stop("fade");
    armature->getAnimation()->reset();
    armature->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(color.alphaMultiplier, 0.0f);  // back to the setup colour
    armature->dispose();
}

TEST(DragonBonesFormat, ZOrderKeysMoveSlotsInTheDrawOrder)
{
    BaseFactory factory;
    Armature* armature = build(
        factory, skeleton(R"({"name":"b"})", R"({"name":"x"},{"name":"y"},{"name":"z"})", "",
                          R"({"name":"swap","duration":30,"zOrder":{"frame":[
                               {"duration":10,"zOrder":[0,2]},{"duration":10,"zOrder":[2,-2]},{"duration":10}]}})"));
    ASSERT_NE(armature, nullptr);
    auto order = [armature]() {
        std::string names(3, '?');
        for (const char* name : {"x", "y", "z"}) {
            const int z = armature->getSlot(name)->getZOrder();
            if (z >= 0 && z < 3)
                names[z] = name[0];
        }
        return names;
    };
    EXPECT_EQ(order(), "xyz");
    armature->getAnimation()->play("swap");
    const struct {
        float step;
        const char* order;
    } steps[] = {{0.05f, "yzx"}, {1.0f, "zxy"}, {0.1f, "zxy"}, {1.0f, "xyz"}};
    for (const auto& step : steps) {
        armature->advanceTime(step.step);
        EXPECT_EQ(order(), step.order) << armature->getAnimation()->getState("swap")->getCurrentTime();
    }
    armature->dispose();
}

TEST(DragonBonesFormat, RotationKeysTurnTheShorterWay)
{
    const struct {
        float from, to, middle;
    } cases[] = {{170, -170, 180}, {-170, 170, -180}, {0, 90, 45}, {10, 350, 0}, {0, 180, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        BaseFactory factory;
        Armature* armature = build(factory, skeleton(R"({"name":"b"})", "", "",
                                                     R"({"name":"turn","duration":10,"bone":[{"name":"b","rotateFrame":[
                                                          {"duration":10,"tweenEasing":0,"rotate":)" +
                                                         std::to_string(c.from) + R"(},{"duration":0,"rotate":)" +
                                                         std::to_string(c.to) + "}]}]}"));
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("turn");
        armature->advanceTime(0.5f);
        EXPECT_NEAR(std::remainder(armature->getBone("b")->global.rotation - c.middle, 360.0f), 0.0f, 1e-3f)
            << c.from << " to " << c.to;
        armature->dispose();
    }
}

TEST(DragonBonesFormat, RotationKeysTakeTheTurnsTheyAskFor)
{
    const struct {
        const char* what;
        float from, to;
        int turns;
        float at;        // the part of the tween gone
        float rotation;  // the bone's turn then
    } cases[] = {
        {"clockwise the short way", 0, 90, 1, 0.5f, 45},
        {"the other way round", 0, 90, -1, 0.5f, -135},
        {"clockwise the long way", 0, -90, 1, 0.5f, 135},
        {"one further turn", 0, 90, 2, 0.5f, 225},
        {"a whole turn to the same angle", 0, 0, 2, 0.25f, 90},
        {"a whole turn back", 0, 0, -2, 0.25f, -90},
        {"across 0 the other way", 350, 10, -1, 0.5f, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string turns = std::to_string(c.turns);
        // The newer rotation keys and the older whole-pose keys alike.
        const std::string forms[] = {
            R"({"name":"b","rotateFrame":[{"duration":10,"tweenEasing":0,"clockwise":)" + turns + R"(,"rotate":)" +
                std::to_string(c.from) + R"(},{"duration":0,"rotate":)" + std::to_string(c.to) + "}]}",
            R"({"name":"b","frame":[{"duration":10,"tweenEasing":0,"tweenRotate":)" + turns +
                R"(,"transform":{"skX":)" + std::to_string(c.from) + R"(,"skY":)" + std::to_string(c.from) +
                R"(}},{"duration":0,"transform":{"skX":)" + std::to_string(c.to) + R"(,"skY":)" +
                std::to_string(c.to) + "}}]}"};
        for (const std::string& form : forms) {
            BaseFactory factory;
            Armature* armature = build(factory, skeleton(R"({"name":"b"})", "", "",
                                                         R"({"name":"turn","duration":10,"bone":[)" + form + "]}"));
            ASSERT_NE(armature, nullptr);
            armature->getAnimation()->play("turn");
            armature->advanceTime(c.at);
            const Bone* bone = armature->getBone("b");
            EXPECT_NEAR(std::remainder(bone->global.rotation - c.rotation, 360.0f), 0.0f, 1e-3f) << form;
            EXPECT_NEAR(bone->global.skew, 0.0f, 1e-3f) << form;
            armature->dispose();
        }
    }
}

TEST(DragonBonesFormat, BonesTakeOnWhatTheirSwitchesLetThemOfTheirParent)
{
    // "c" stands 10 along its parent "p", turned 30 on it.
    const char* const large = R"({"x":10,"skX":90,"skY":90,"scX":2,"scY":2})";  // at (10, 0), turned 90, twice as large
    const char* const mirrored = R"({"scX":-1})";
    const struct {
        const char* what;
        const char* parent;
        const char* switches;
        float x, y, rotation, scaleX;
        bool mirror;
    } cases[] = {
        {"all of it", large, "", 10, 20, 120, 2, false},
        {"not its place", large, R"(,"inheritTranslation":false)", 10, 0, 120, 2, false},
        {"not its turn", large, R"(,"inheritRotation":false)", 10, 20, 30, 2, false},
        {"not its scale", large, R"(,"inheritScale":false)", 10, 20, 120, 1, false},
        {"none of them", large, R"(,"inheritTranslation":false,"inheritRotation":false,"inheritScale":false)", 10, 0,
         30, 1, false},
        {"its mirroring", mirrored, "", -10, 0, 150, 1, true},
        {"not its mirroring", mirrored, R"(,"inheritReflection":false)", -10, 0, -150, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BaseFactory factory;
        Armature* armature =
            build(factory, skeleton(std::string(R"({"name":"p","transform":)") + c.parent + R"(},
                                    {"name":"c","parent":"p")" + c.switches +
                                        R"(,"transform":{"x":10,"skX":30,"skY":30}},
                                    {"name":"tip","parent":"c","transform":{"x":1}})",
                                    "", ""));
        ASSERT_NE(armature, nullptr);
        const Bone* bone = armature->getBone("c");
        EXPECT_NEAR(bone->global.x, c.x, 1e-3f);
        EXPECT_NEAR(bone->global.y, c.y, 1e-3f);
        EXPECT_NEAR(std::remainder(bone->global.rotation - c.rotation, 360.0f), 0.0f, 1e-3f);
        EXPECT_NEAR(bone->global.scaleX, c.scaleX, 1e-4f);
        const Matrix& m = bone->globalMatrix;
        EXPECT_EQ(m.a * m.d - m.b * m.c < 0.0f, c.mirror);
        // Its children follow the bone as it stands.
        const Bone* tip = armature->getBone("tip");
        float x = 0.0f, y = 0.0f;
        m.apply(1.0f, 0.0f, x, y);
        EXPECT_NEAR(tip->global.x, x, 1e-3f);
        EXPECT_NEAR(tip->global.y, y, 1e-3f);
        armature->dispose();
    }
}

TEST(DragonBonesFormat, TweensFollowTheirEasingOrCurve)
{
    const struct {
        const char* what;
        const char* tween;
        float middle;  // the bone's x half-way from 0 to 100
    } cases[] = {
        {"no tween holds", "", 0.0f},
        {"linear", R"("tweenEasing":0,)", 50.0f},
        {"easing out", R"("tweenEasing":1,)", 75.0f},
        {"easing in", R"("tweenEasing":-1,)", 25.0f},
        {"easing in and out", R"("tweenEasing":2,)", 50.0f},
        // x = t^3, y = 1 - (1 - t)^3: at x 0.5, t = 0.7937 and y = 0.99122.
        {"curve", R"("curve":[0,1,0,1],)", 99.122f},
        // Two pieces meeting at (0.4, 0.1); the second one's x grows evenly,
        // so at x 0.5 its t is 1/6.
        {"curve of two pieces", R"("curve":[0.1,0.025,0.3,0.075,0.4,0.1,0.6,0.5,0.8,0.9],)", 29.861f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BaseFactory factory;
        Armature* armature = build(factory, skeleton(R"({"name":"b"})", "", "",
                                                     R"({"name":"move","duration":10,"bone":[{"name":"b","translateFrame":[{)" +
                                                         std::string(c.tween) +
                                                         R"("duration":10,"x":0},{"duration":0,"x":100}]}]})"));
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("move");
        armature->advanceTime(0.5f);
        EXPECT_NEAR(armature->getBone("b")->global.x, c.middle, 0.05f);
        armature->dispose();
    }
}

// A 20 x 20 square in the mesh's own space, placed by the slot's pose at
// twice its size 5 to the right: its left side on "left" (at the origin),
// its right side on "right" (bound at (25, 0), turned a quarter), the top
// right vertex on both. The weights index the armature's bones (root 0).
const char* const kSkinnedMesh = R"({"name":"quad","type":"mesh",
    "vertices":[0,-10,20,-10,20,10,0,10],"uvs":[0,0,1,0,1,1,0,1],"triangles":[0,1,2,0,2,3],
    "weights":[1,1,1, 2,1,0.5,2,0.5, 1,2,1, 1,1,1],
    "slotPose":[2,0,0,2,5,0],"bonePose":[1,1,0,0,1,0,0, 2,0,1,-1,0,25,0]})";

TEST(DragonBonesFormat, MeshesAreSkinnedByTheirBonesAndMovedByDeformKeys)
{
    BaseFactory factory;
    Armature* armature = build(
        factory,
        skeleton(R"({"name":"root"},{"name":"left","parent":"root"},
                    {"name":"right","parent":"root","transform":{"x":25,"skX":90,"skY":90}})",
                 R"({"name":"skin","parent":"root"},{"name":"sheet","parent":"root"})",
                 std::string(R"({"name":"skin","display":[)") + kSkinnedMesh + R"(]},
                    {"name":"sheet","display":[{"name":"sheet","type":"mesh","vertices":[0,0,10,0,0,10],
                      "uvs":[0,0,1,0,0,1],"triangles":[0,1,2],"transform":{"x":100}}]})",
                 R"({"name":"bend","duration":10,
                      "bone":[{"name":"right","translateFrame":[{"duration":10,"y":30}]}],
                      "ffd":[{"name":"sheet","slot":"sheet","frame":[{"duration":10,"offset":2,"vertices":[5,-1]}]},
                             {"name":"quad","slot":"skin","frame":[{"duration":10,"offset":4,"vertices":[3,-2]}]}]})"));
    ASSERT_NE(armature, nullptr);
    std::vector<float> vertices;
    ASSERT_TRUE(armature->getSlot("skin")->meshVertices(vertices));
    const std::vector<float> bound{5, -20, 45, -20, 45, 20, 5, 20};
    ASSERT_EQ(vertices.size(), bound.size());
    for (std::size_t i = 0; i < bound.size(); ++i)
        EXPECT_NEAR(vertices[i], bound[i], 1e-4f) << i;

    armature->getAnimation()->play("bend");
    armature->advanceTime(0.1f);
    ASSERT_TRUE(armature->getSlot("skin")->meshVertices(vertices));
    // The right bone went down 30: its vertex with it, the shared one half.
    // The key moves the third vertex (values 4 and 5) by (3, -2) in the
    // mesh's space, which the slot's pose doubles; the shared vertex, keyed
    // by nothing, does not move apart from its bones.
    const std::vector<float> bent{5, -20, 45, -5, 51, 46, 5, 20};
    for (std::size_t i = 0; i < bent.size(); ++i)
        EXPECT_NEAR(vertices[i], bent[i], 1e-4f) << i;
    // Deform keys move the vertices from the offset on, in the display's space.
    ASSERT_TRUE(armature->getSlot("sheet")->meshVertices(vertices));
    const std::vector<float> deformed{100, 0, 115, -1, 100, 10};
    for (std::size_t i = 0; i < deformed.size(); ++i)
        EXPECT_NEAR(vertices[i], deformed[i], 1e-4f) << i;
    armature->dispose();
}

// A chain of two bones of length 10 along x from the origin; "goal" the target.
std::string chain(const std::string& ik, float goalX, float goalY)
{
    return skeleton(R"({"name":"upper","length":10},{"name":"lower","parent":"upper","length":10,"transform":{"x":10}},
                        {"name":"goal","transform":{"x":)" + std::to_string(goalX) + R"(,"y":)" +
                        std::to_string(goalY) + "}}",
                    "", "", "", R"(,"ik":[)" + ik + "]");
}

TEST(DragonBonesFormat, ConstraintsTurnTheirBonesToReachTheTarget)
{
    const struct {
        const char* what;
        const char* ik;
        float goalX, goalY;
        float upperRotation, lowerRotation;  // global, degrees
    } cases[] = {
        {"two bones bending positive", R"({"bone":"lower","target":"goal","chain":1})", 10, 10, 0, 90},
        {"two bones bending negative", R"({"bone":"lower","target":"goal","chain":1,"bendPositive":false})", 10, 10,
         90, 0},
        {"out of reach: straight at the target", R"({"bone":"lower","target":"goal","chain":1})", 0, 40, 90, 90},
        {"one bone points at the target", R"({"bone":"lower","target":"goal"})", 10, -10, 0, -90},
        {"half weight turns half-way", R"({"bone":"lower","target":"goal","weight":0.5})", 10, -10, 0, -45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BaseFactory factory;
        Armature* armature = build(factory, chain(c.ik, c.goalX, c.goalY));
        ASSERT_NE(armature, nullptr);
        armature->advanceTime(0.0f);
        Bone* upper = armature->getBone("upper");
        Bone* lower = armature->getBone("lower");
        EXPECT_NEAR(upper->global.rotation, c.upperRotation, 1e-2f);
        EXPECT_NEAR(lower->global.rotation, c.lowerRotation, 1e-2f);
        if (std::string(c.what).rfind("two bones", 0) == 0) {
            float x = 0.0f, y = 0.0f;
            lower->globalMatrix.apply(lower->length, 0.0f, x, y);
            EXPECT_NEAR(x, c.goalX, 1e-3f);
            EXPECT_NEAR(y, c.goalY, 1e-3f);
        }
        armature->dispose();
    }
}

TEST(DragonBonesFormat, SegmentsMeetTheBoundingBoxesOfSlots)
{
    // Boxes on a bone at (50, 0) (data space; the display's y is the other way).
    const char* const rectangle = R"({"name":"box","type":"boundingBox","subType":"rectangle","width":20,"height":10})";
    const char* const ellipse = R"({"name":"box","type":"boundingBox","subType":"ellipse","width":20,"height":10})";
    const char* const triangle =
        R"({"name":"box","type":"boundingBox","subType":"polygon","vertices":[-10,10,10,10,0,-10]})";
    const struct {
        const char* what;
        const char* box;
        float xA, yA, xB, yB;
        int result;
        float firstX, firstY, lastX, lastY;
        float firstNormal, lastNormal;
    } cases[] = {
        {"rectangle crossed", rectangle, 0, 0, 100, 0, 3, 40, 0, 60, 0, 3.14159f, 0},
        {"rectangle entered", rectangle, 0, 2, 50, 2, 1, 40, 2, 40, 2, 3.14159f, 3.14159f},
        {"rectangle left", rectangle, 50, -2, 50, -50, 2, 50, -5, 50, -5, -1.5708f, -1.5708f},
        {"rectangle missed", rectangle, 0, 20, 100, 20, 0, 0, 0, 0, 0, 0, 0},
        {"rectangle inside", rectangle, 45, 0, 55, 0, 4, 0, 0, 0, 0, 0, 0},
        {"ellipse crossed", ellipse, 50, 20, 50, -20, 3, 50, 5, 50, -5, 1.5708f, -1.5708f},
        {"ellipse's corner missed", ellipse, 59, 4.9f, 59, 4, 0, 0, 0, 0, 0, 0, 0},
        // The triangle's tip points up in the display (y down in the data).
        {"triangle crossed", triangle, 52, 20, 52, -20, 3, 52, 6, 52, -10, 0.46365f, -1.5708f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BaseFactory factory;
        Armature* armature = build(factory, skeleton(R"({"name":"b","transform":{"x":50}})",
                                                     R"({"name":"s","parent":"b"},{"name":"other","parent":"b"})",
                                                     std::string(R"({"name":"s","display":[)") + c.box + "]}"));
        ASSERT_NE(armature, nullptr);
        Slot* slot = armature->getSlot("s");
        Point first, last, normal;
        EXPECT_EQ(slot->intersectsSegment(c.xA, c.yA, c.xB, c.yB, &first, &last, &normal), c.result);
        EXPECT_EQ(armature->intersectsSegment(c.xA, c.yA, c.xB, c.yB), c.result != 0 ? slot : nullptr);
        if (c.result >= 1 && c.result <= 3) {
            EXPECT_NEAR(first.x, c.firstX, 1e-3f);
            EXPECT_NEAR(first.y, c.firstY, 1e-3f);
            EXPECT_NEAR(last.x, c.lastX, 1e-3f);
            EXPECT_NEAR(last.y, c.lastY, 1e-3f);
            EXPECT_NEAR(std::remainder(normal.x - c.firstNormal, 6.28318f), 0.0f, 1e-3f);
            EXPECT_NEAR(std::remainder(normal.y - c.lastNormal, 6.28318f), 0.0f, 1e-3f);
        }
        // A hidden slot, or one showing no box, is not hit.
        slot->setVisible(false);
        EXPECT_EQ(slot->intersectsSegment(c.xA, c.yA, c.xB, c.yB), 0);
        slot->setVisible(true);
        slot->setDisplayIndex(-1);
        EXPECT_EQ(armature->intersectsSegment(c.xA, c.yA, c.xB, c.yB), nullptr);
        armature->dispose();
    }
    // Of two boxes the one met first from A answers, with its crossings.
    BaseFactory factory;
    Armature* armature = build(factory, skeleton(R"({"name":"near","transform":{"x":20}},{"name":"far","transform":{"x":50}})",
                                                 R"({"name":"far","parent":"far"},{"name":"near","parent":"near"})",
                                                 std::string(R"({"name":"far","display":[)") + rectangle + R"(]},
                                                    {"name":"near","display":[)" + rectangle + "]}"));
    Point first, last;
    EXPECT_EQ(armature->intersectsSegment(0, 0, 100, 0, &first, &last), armature->getSlot("near"));
    EXPECT_NEAR(first.x, 10.0f, 1e-3f);
    EXPECT_NEAR(last.x, 30.0f, 1e-3f);
    EXPECT_EQ(armature->intersectsSegment(100, 0, 0, 0), armature->getSlot("far"));
    armature->dispose();
}

// "rider" shows the child armature "horse" in its slot "saddle"; the horse
// starts with the display's action, the rider with its default action, and
// a key of "ride" asks the horse to trot.
const char* const kRider = R"({"name":"t","frameRate":10,"armature":[
    {"name":"rider","bone":[{"name":"b","transform":{"x":5}}],"slot":[{"name":"saddle","parent":"b"}],
     "skin":[{"slot":[{"name":"saddle","display":[{"name":"horse","type":"armature","actions":[{"type":"play","name":"gallop"}]}]}]}],
     "defaultActions":[{"gotoAndPlay":"ride"}],
     "animation":[{"name":"ride","duration":10,"frame":[{"duration":5},{"duration":5,"actions":[{"type":"play","name":"trot","slot":"saddle"}]}]}]},
    {"name":"horse","bone":[{"name":"leg"}],
     "animation":[{"name":"stand","duration":10},
                  {"name":"gallop","duration":10,"bone":[{"name":"leg","translateFrame":[{"duration":10,"tweenEasing":0,"x":0},{"duration":0,"x":10}]}]},
                  {"name":"trot","duration":10}]},
    {"name":"loop","slot":[{"name":"s"}],"skin":[{"slot":[{"name":"s","display":[{"name":"loop","type":"armature"}]}]}]}]})";

TEST(DragonBonesFormat, ChildArmaturesAreBuiltAndPlayTheActionsTheyAreGiven)
{
    BaseFactory factory;
    Armature* rider = build(factory, kRider, "rider");
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->getAnimation()->getLastAnimationName(), "ride");
    Armature* horse = rider->getSlot("saddle")->getChildArmature();
    ASSERT_NE(horse, nullptr);
    EXPECT_EQ(horse->getName(), "horse");
    EXPECT_EQ(horse->getParent(), rider->getSlot("saddle"));
    EXPECT_EQ(horse->getAnimation()->getLastAnimationName(), "gallop");
    // The rider's steps move the horse.
    rider->advanceTime(0.3f);
    EXPECT_NEAR(horse->getBone("leg")->global.x, 3.0f, 1e-3f);
    rider->advanceTime(0.3f);
    EXPECT_EQ(horse->getAnimation()->getLastAnimationName(), "trot");
    // Hiding the display lets the child go from the slot; showing it brings it back.
    rider->getSlot("saddle")->setDisplayIndex(-1);
    EXPECT_EQ(rider->getSlot("saddle")->getChildArmature(), nullptr);
    rider->getSlot("saddle")->setDisplayIndex(0);
    EXPECT_EQ(rider->getSlot("saddle")->getChildArmature(), horse);

    // An armature that shows itself stops a few levels down.
    Armature* loop = factory.buildArmature("loop", "t");
    ASSERT_NE(loop, nullptr);
    int depth = 0;
    for (Armature* level = loop; level != nullptr; level = level->getSlot("s")->getChildArmature())
        ++depth;
    EXPECT_EQ(depth, 4);
    loop->dispose();
    rider->dispose();
}

// Slot keys that tell the slot's child armature what to do: the older key
// list of "saddle" (a 5.0 export) asks the horse to trot at 0.3 s, and the
// display keys of "stirrup" ask its pony to stop at 0.6 s; kinds the kit
// does not read are logged and left out.
const char* const kSlotActions = R"({"name":"t","frameRate":10,"version":"5.0","armature":[
    {"name":"rider","bone":[{"name":"b"}],"slot":[{"name":"saddle","parent":"b"},{"name":"stirrup","parent":"b"}],
     "skin":[{"slot":[{"name":"saddle","display":[{"name":"horse","type":"armature"}]},
                      {"name":"stirrup","display":[{"name":"horse","type":"armature","actions":[{"gotoAndPlay":"gallop"}]}]}]}],
     "animation":[{"name":"ride","duration":10,
       "slot":[{"name":"saddle","frame":[{"duration":3},{"duration":7,"actions":[{"gotoAndPlay":"trot"},{"type":"sound","name":"neigh"},{"type":10}]}]},
               {"name":"stirrup","displayFrame":[{"duration":6,"value":0},{"duration":4,"value":0,"actions":[{"type":"stop","name":"gallop"}]}]}]}]},
    {"name":"horse","bone":[{"name":"leg"}],
     "animation":[{"name":"stand","duration":10},{"name":"gallop","duration":10},{"name":"trot","duration":10}]}]})";

TEST(DragonBonesFormat, SlotKeysTellTheirChildArmaturesWhatToDo)
{
    TempFolder folder;
    const std::string path = folder.write("rider_ske.json", kSlotActions);
    CCFactory factory;
    CapturedStdout output;
    ASSERT_NE(factory.loadDragonBonesData(path, "t"), nullptr);
    const std::string out = output.take();
    for (const char* kind : {"sound", "10"}) {
        const std::string line = "DragonBones: " + path + ": action \"" + kind +
                                 "\" at \"armature.animation.slot.frame.actions\" is not read";
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    std::size_t lines = 0;
    for (auto at = out.find("is not read"); at != std::string::npos; at = out.find("is not read", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << "the two kinds, once each: " << out;

    Armature* rider = factory.buildArmature("rider", "t");
    ASSERT_NE(rider, nullptr);
    Armature* horse = rider->getSlot("saddle")->getChildArmature();
    Armature* pony = rider->getSlot("stirrup")->getChildArmature();
    ASSERT_TRUE(horse != nullptr && pony != nullptr);
    EXPECT_EQ(horse->getAnimation()->getLastAnimationName(), "stand");
    EXPECT_TRUE(pony->getAnimation()->getState("gallop")->isPlaying());
    rider->getAnimation()->play("ride");
    rider->advanceTime(0.2f);
    EXPECT_EQ(horse->getAnimation()->getLastAnimationName(), "stand");
    rider->advanceTime(0.2f);
    EXPECT_EQ(horse->getAnimation()->getLastAnimationName(), "trot");
    EXPECT_TRUE(pony->getAnimation()->getState("gallop")->isPlaying());
    rider->advanceTime(0.3f);
    EXPECT_FALSE(pony->getAnimation()->getState("gallop")->isPlaying());
    // No action reached the rider itself.
    EXPECT_EQ(rider->getAnimation()->getLastAnimationName(), "ride");
    rider->dispose();
}

// An export in the older form, written as its editor writes it (defaults
// left out). "walk" (2 s at 10 frames a second) moves, turns, skews and
// scales "body" by whole poses in one key list (linearly to 1 s, then along
// a curve slow at both ends back to the setup pose), shows the face's second
// display at half alpha from 1 s, moves a mesh vertex, and names an event
// and a sound at 0.5 s and an animation to play at 1.8 s in its own key list.
const char* const kOlderExport = R"({"frameRate":10,"name":"old","version":"5.0","compatibleVersion":"5.0","armature":[
 {"type":"Armature","frameRate":10,"name":"walker","aabb":{"x":-20,"y":-20,"width":40,"height":40},
  "defaultActions":[{"gotoAndPlay":"walk"}],
  "bone":[{"name":"root"},{"name":"body","parent":"root","transform":{"x":5,"skX":10,"skY":10}}],
  "slot":[{"name":"face","parent":"body","color":{"aM":80}},{"name":"sheet","parent":"root"}],
  "skin":[{"name":"","slot":[{"name":"face","display":[{"name":"calm"},{"name":"grin"}]},
    {"name":"sheet","display":[{"name":"sheet","type":"mesh","vertices":[0,0,10,0,0,10],"uvs":[0,0,1,0,0,1],"triangles":[0,1,2]}]}]}],
  "animation":[{"duration":20,"playTimes":0,"name":"walk",
    "frame":[{"duration":5},{"duration":13,"event":"step","sound":"thud"},{"duration":2,"action":"rest"}],
    "bone":[{"name":"body","frame":[{"duration":10,"tweenEasing":0,"transform":{}},
      {"duration":10,"curve":[0.5,0,0.5,1],"transform":{"x":20,"y":-4,"skX":40,"skY":30,"scX":2}},
      {"duration":0,"transform":{}}]}],
    "slot":[{"name":"face","frame":[{"duration":10,"color":{"aM":80}},{"duration":10,"displayIndex":1,"color":{"aM":50}},
      {"duration":0}]}],
    "ffd":[{"name":"sheet","slot":"sheet","skin":"","frame":[{"duration":20,"tweenEasing":0},
      {"duration":0,"offset":2,"vertices":[4,-2]}]}]},
   {"duration":10,"name":"rest"}]}]})";

TEST(DragonBonesFormat, OlderExportsAnimateFromTheirKeyLists)
{
    DragonBones::instance()->advanceTime(0.0f);
    CCFactory factory;
    DragonBonesData* data = factory.parseDragonBonesData(kOlderExport, "old");
    ASSERT_NE(data, nullptr);
    // Only keys of no effect on what is drawn are left unread.
    for (const std::string& key : data->unreadKeys)
        EXPECT_TRUE(key == "armature.aabb" || key == "armature.animation.playTimes") << key;
    cc::RefPtr<CCArmatureDisplay> display(factory.buildArmatureDisplay("walker", "old"));
    ASSERT_NE(display, nullptr);
    std::vector<std::string> events;
    for (const char* type : {EventObject::FRAME_EVENT, EventObject::SOUND_EVENT})
        display->addDBEventListener(type, [&events](EventObject* event) { events.push_back(event->name); });
    Armature* armature = display->getArmature();
    armature->getAnimation()->play("walk", 1);
    const Bone* body = armature->getBone("body");
    const Slot* face = armature->getSlot("face");
    std::vector<float> mesh;

    advanceDragonBonesClock(0.5f);
    // Half-way to the second pose, added to the setup's.
    EXPECT_NEAR(body->global.x, 15.0f, 1e-3f);
    EXPECT_NEAR(body->global.y, -2.0f, 1e-3f);
    EXPECT_NEAR(body->global.rotation, 25.0f, 1e-3f);
    EXPECT_NEAR(body->global.skew, 5.0f, 1e-3f);
    EXPECT_NEAR(body->global.scaleX, 1.5f, 1e-4f);
    EXPECT_NEAR(body->global.scaleY, 1.0f, 1e-4f);
    EXPECT_EQ(face->getDisplayIndex(), 0);
    EXPECT_NEAR(face->getColor().alphaMultiplier, 0.8f, 1e-5f);
    ASSERT_TRUE(armature->getSlot("sheet")->meshVertices(mesh));
    ASSERT_EQ(mesh.size(), 6u);
    EXPECT_NEAR(mesh[2], 11.0f, 1e-4f);
    EXPECT_NEAR(mesh[3], -0.5f, 1e-4f);
    EXPECT_EQ(events, (std::vector<std::string>{"step", "thud"}));

    advanceDragonBonesClock(1.0f);
    // Half-way along the symmetric curve back; the face's key holds.
    EXPECT_NEAR(body->global.x, 15.0f, 1e-3f);
    EXPECT_NEAR(body->global.rotation, 25.0f, 1e-3f);
    EXPECT_NEAR(body->global.scaleX, 1.5f, 1e-4f);
    EXPECT_EQ(face->getDisplayIndex(), 1);
    EXPECT_NEAR(face->getColor().alphaMultiplier, 0.5f, 1e-5f);
    EXPECT_EQ(armature->getAnimation()->getLastAnimationName(), "walk");

    advanceDragonBonesClock(0.4f);
    EXPECT_EQ(armature->getAnimation()->getLastAnimationName(), "rest");
    display->dispose();
}

TEST(DragonBonesFormat, KeysThatAreNotReadAreLoggedOncePerFile)
{
    TempFolder folder;
    const std::string path = folder.write(
        "odd_ske.json",
        skeleton(R"({"name":"b","userData":{}})", R"({"name":"s","userData":{}},{"name":"u","userData":{}})",
                 "", R"({"name":"run","duration":1,"scale":2})", R"(,"aabb":{"x":0})"));
    CCFactory factory;
    CapturedStdout output;
    ASSERT_NE(factory.loadDragonBonesData(path, "odd"), nullptr);
    const std::string out = output.take();
    for (const char* key : {"armature.bone.userData", "armature.slot.userData", "armature.animation.scale",
                            "armature.aabb"}) {
        const std::string line = "DragonBones: " + path + ": key \"" + key + "\" is not read";
        const auto at = out.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << out;
        EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "logged twice: " << key;
    }
    // Keys that are read are not logged.
    EXPECT_EQ(out.find("armature.bone.name"), std::string::npos) << out;
    EXPECT_EQ(out.find("frameRate"), std::string::npos) << out;

    // Atlas files too.
    const std::string atlasPath = folder.write(
        "odd_tex.json", R"({"name":"odd","imagePath":"none.png","width":8,"SubTexture":[
            {"name":"a","x":0,"y":0,"width":2,"height":2,"note":1},{"name":"b","width":1,"height":1,"note":2}]})");
    CapturedStdout atlasOutput;
    ASSERT_NE(factory.loadTextureAtlasData(atlasPath, "odd"), nullptr);
    const std::string atlasOut = atlasOutput.take();
    for (const char* key : {"width", "SubTexture.note"}) {
        const std::string line = "DragonBones: " + atlasPath + ": key \"" + key + "\" is not read";
        const auto at = atlasOut.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << atlasOut;
        EXPECT_EQ(atlasOut.find(line, at + 1), std::string::npos) << "logged twice: " << key;
    }
    EXPECT_EQ(atlasOut.find("imagePath\" is not read"), std::string::npos) << atlasOut;
}

}  // namespace
