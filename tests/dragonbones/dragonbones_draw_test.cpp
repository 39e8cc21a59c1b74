// Armature displays drawn by the director on the real headless GL context and
// read back with glReadPixels, over blue: display poses, slot colours, draw
// order, skinned and deformed meshes, trimmed and rotated regions, exports in
// the older form and their slot actions, states on two layers, a colour that
// fades. The atlas is an 8 x 4 image, red on its left half and green on
// its right: regions "red", "green" and "both"; "turned", the whole image
// stored turned a quarter clockwise (a 4 x 8 picture, green above red);
// "trim" and "trim2", red and green 4 x 4 squares trimmed out of 16 x 8
// pictures, where they stand at (8, 3) and (2, 1); "turnedTrim", the turned
// picture trimmed out of a 12 x 10 one, where it stands at (8, 2).
// DORVANE_SAVE_FRAMES=<folder> keeps each checked frame there as PNG.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "Factory.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "temp_folder.h"

namespace {

using namespace dragonBones;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Pixel {
    int r, g, b;
};
const Pixel kBlue{0, 0, 255};
const Pixel kRed{255, 0, 0};
const Pixel kGreen{0, 255, 0};

struct Expected {
    int x, y;
    Pixel colour;
    const char* what;
};

// Within 3 of each channel (blends round either way).
void expectPixels(std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected) {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(e.x, e.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        EXPECT_TRUE(std::abs(p[0] - e.colour.r) <= 3 && std::abs(p[1] - e.colour.g) <= 3 &&
                    std::abs(p[2] - e.colour.b) <= 3)
            << e.what << " at " << e.x << ", " << e.y << ": (" << int(p[0]) << ", " << int(p[1]) << ", "
            << int(p[2]) << ")";
    }
}

const char* const kAtlas = R"({"name":"paint","imagePath":"paint_tex.png","SubTexture":[
    {"name":"red","x":0,"y":0,"width":4,"height":4},{"name":"green","x":4,"y":0,"width":4,"height":4},
    {"name":"both","x":0,"y":0,"width":8,"height":4},{"name":"turned","x":0,"y":0,"width":8,"height":4,"rotated":true},
    {"name":"trim","x":0,"y":0,"width":4,"height":4,"frameX":-8,"frameY":-3,"frameWidth":16,"frameHeight":8},
    {"name":"trim2","x":4,"y":0,"width":4,"height":4,"frameX":-2,"frameY":-1,"frameWidth":16,"frameHeight":8},
    {"name":"turnedTrim","x":0,"y":0,"width":8,"height":4,"rotated":true,"frameX":-8,"frameY":-2,"frameWidth":12,
     "frameHeight":10}]})";

// "pose": red and green 16-pixel squares 20 to the left and right of one bone
// (the bone's own place stays empty), a red one above at alpha 0, one
// below at half alpha and one below the left one added to what is under it. "stack": green over red on one bone; "lift" puts red
// on top, then gives the order back and shows a smaller green at half
// alpha. "sheet" (and "pulled", whose top right vertex is on both bones and
// whose "pull" takes the bottom right vertex 20 down): the "both" region
// on a 40 x 20 mesh whose left side follows bone "left" and right side bone
// "right" (bound 40 to the right); "bend" takes "right" 20 down. "rider"
// shows the child armature "horse" 20 to the left in a slot at half alpha;
// the horse's first animation takes its red square 40 to the right in a
// second. "frames": the turned picture 30 to the left of its bone, four
// times as large; a slot 10 to the right showing "trim" or "trim2" as
// frames of one sprite sheet. "bent": the turned picture on a 20 x 20 mesh.
// "packed": the turned and trimmed picture, four times as large.
const char* const kPaintSkeleton = R"({"name":"paint","frameRate":10,"armature":[
 {"name":"frames","bone":[{"name":"b"}],"slot":[{"name":"turned","parent":"b"},{"name":"sheet","parent":"b"}],
  "skin":[{"slot":[
    {"name":"turned","display":[{"name":"turned","transform":{"x":-30,"scX":4,"scY":4}}]},
    {"name":"sheet","display":[{"name":"trim","transform":{"x":10,"scX":4,"scY":4}},
                               {"name":"trim2","transform":{"x":10,"scX":4,"scY":4}}]}]}]},
 {"name":"packed","bone":[{"name":"b"}],"slot":[{"name":"s","parent":"b"}],
  "skin":[{"slot":[{"name":"s","display":[{"name":"turnedTrim","transform":{"scX":4,"scY":4}}]}]}]},
 {"name":"bent","bone":[{"name":"b"}],"slot":[{"name":"s","parent":"b"}],
  "skin":[{"slot":[{"name":"s","display":[{"name":"turned","type":"mesh",
    "vertices":[-10,-10,10,-10,10,10,-10,10],"uvs":[0,0,1,0,1,1,0,1],"triangles":[0,1,2,0,2,3]}]}]}]},
 {"name":"pose","bone":[{"name":"b"}],
  "slot":[{"name":"left","parent":"b"},{"name":"right","parent":"b"},
          {"name":"ghost","parent":"b","color":{"aM":0}},{"name":"half","parent":"b","color":{"aM":50}},
          {"name":"glow","parent":"b","blendMode":"add"}],
  "skin":[{"slot":[
    {"name":"left","display":[{"name":"red","transform":{"x":-20,"scX":4,"scY":4}}]},
    {"name":"right","display":[{"name":"green","transform":{"x":20,"scX":4,"scY":4}}]},
    {"name":"ghost","display":[{"name":"red","transform":{"y":-20,"scX":4,"scY":4}}]},
    {"name":"half","display":[{"name":"red","transform":{"y":20,"scX":4,"scY":4}}]},
    {"name":"glow","display":[{"name":"red","transform":{"x":-20,"y":20,"scX":4,"scY":4}}]}]}]},
 {"name":"stack","bone":[{"name":"b"}],
  "slot":[{"name":"low","parent":"b"},{"name":"high","parent":"b"}],
  "skin":[{"slot":[
    {"name":"low","display":[{"name":"red","transform":{"scX":4,"scY":4}}]},
    {"name":"high","display":[{"name":"green","transform":{"scX":4,"scY":4}},{"name":"green","transform":{"scX":2,"scY":2}}]}]}],
  "animation":[{"name":"lift","duration":20,"zOrder":{"frame":[{"duration":10,"zOrder":[0,1]},{"duration":10}]},
    "slot":[{"name":"high","displayFrame":[{"duration":10,"value":0},{"duration":10,"value":1}],
                           "colorFrame":[{"duration":10,"value":{"aM":100}},{"duration":10,"value":{"aM":50}}]}]}]},
 {"name":"sheet","bone":[{"name":"left"},{"name":"right","transform":{"x":40}}],
  "slot":[{"name":"skin","parent":"left"}],
  "skin":[{"slot":[{"name":"skin","display":[{"name":"both","type":"mesh",
    "vertices":[0,-10,40,-10,40,10,0,10],"uvs":[0,0,1,0,1,1,0,1],"triangles":[0,1,2,0,2,3],
    "weights":[1,0,1,1,1,1,1,1,1,1,0,1],"slotPose":[1,0,0,1,0,0],
    "bonePose":[0,1,0,0,1,0,0,1,1,0,0,1,40,0]}]}]}],
  "animation":[{"name":"bend","duration":10,"bone":[{"name":"right","translateFrame":[{"duration":10,"y":20}]}]}]},
 {"name":"pulled","bone":[{"name":"left"},{"name":"right","transform":{"x":40}}],
  "slot":[{"name":"skin","parent":"left"}],
  "skin":[{"slot":[{"name":"skin","display":[{"name":"both","type":"mesh",
    "vertices":[0,-10,40,-10,40,10,0,10],"uvs":[0,0,1,0,1,1,0,1],"triangles":[0,1,2,0,2,3],
    "weights":[1,0,1,2,0,0.5,1,0.5,1,1,1,1,0,1],"slotPose":[1,0,0,1,0,0],
    "bonePose":[0,1,0,0,1,0,0,1,1,0,0,1,40,0]}]}]}],
  "animation":[{"name":"pull","duration":10,"ffd":[{"name":"both","slot":"skin","frame":[{"duration":10,"offset":4,"vertices":[0,20]}]}]}]},
 {"name":"rider","bone":[{"name":"b"}],"slot":[{"name":"saddle","parent":"b","color":{"aM":50}}],
  "skin":[{"slot":[{"name":"saddle","display":[{"name":"horse","type":"armature","transform":{"x":-20}}]}]}]},
 {"name":"horse","bone":[{"name":"leg"}],"slot":[{"name":"body","parent":"leg"}],
  "skin":[{"slot":[{"name":"body","display":[{"name":"red","transform":{"scX":4,"scY":4}}]}]}],
  "animation":[{"name":"gallop","duration":10,"bone":[{"name":"leg","translateFrame":[{"duration":10,"tweenEasing":0,"x":0},{"duration":0,"x":40}]}]}]}]})";

// An export in the older form, defaults left out: "walk" (1 s) moves the
// bone 30 left and 10 down with one list of whole poses, and shows the green
// square at half alpha from its middle.
const char* const kOlderPaintExport = R"({"frameRate":10,"name":"old","version":"5.0","armature":[
 {"type":"Armature","frameRate":10,"name":"walker","bone":[{"name":"b"}],"slot":[{"name":"s","parent":"b"}],
  "skin":[{"name":"","slot":[{"name":"s","display":[{"name":"red","transform":{"scX":4,"scY":4}},
                                                  {"name":"green","transform":{"scX":4,"scY":4}}]}]}],
  "animation":[{"duration":10,"name":"walk",
    "bone":[{"name":"b","frame":[{"duration":10,"tweenEasing":0,"transform":{}},{"duration":0,"transform":{"x":-30,"y":10}}]}],
    "slot":[{"name":"s","frame":[{"duration":5},{"duration":5,"displayIndex":1,"color":{"aM":50}}]}]}]}]})";

class DragonBonesDraw : public testing::Test {
protected:
    void SetUp() override
    {
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createWithRect("dragonbones", cc::Rect(0, 0, kWidth, kHeight), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        director->setOpenGLView(view);
        director->setClearColor(cc::Color4F(0, 0, 1, 1));
        scene = cc::Scene::create();
        director->replaceScene(scene);
        DragonBones::instance()->advanceTime(0.0f);

        std::vector<unsigned char> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                pixels.insert(pixels.end(), {static_cast<unsigned char>(x < 4 ? 255 : 0),
                                             static_cast<unsigned char>(x < 4 ? 0 : 255), 0, 255});
        cc::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 4, 8));
        ASSERT_TRUE(image.saveToFile(folder.file("paint_tex.png"), false));
        folder.write("paint_tex.json", kAtlas);
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->addSearchPath(folder.path() + "/", true);
        ASSERT_NE(factory.parseDragonBonesData(kPaintSkeleton, "paint"), nullptr);
        ASSERT_NE(factory.loadTextureAtlasData("paint_tex.json", "paint"), nullptr);
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        director->setOpenGLView(nullptr);
        director->setClearColor(cc::Color4F(0, 0, 0, 0));
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    }
    CCArmatureDisplay* show(const char* armature, float x, float y, const char* data = "paint")
    {
        CCArmatureDisplay* display = factory.buildArmatureDisplay(armature, data, "", "paint");
        EXPECT_NE(display, nullptr);
        if (display != nullptr) {
            display->setPosition(x, y);
            scene->addChild(display);
        }
        return display;
    }
    // One frame drawn without moving the clock, kept when asked.
    void frame(const std::string& name)
    {
        director->mainLoop(0);
        const char* keep = std::getenv("DORVANE_SAVE_FRAMES");
        if (keep == nullptr)
            return;
        std::vector<unsigned char> rows(kWidth * kHeight * 4), flipped(rows.size());
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(&rows[(kHeight - 1 - y) * kWidth * 4], kWidth * 4, &flipped[y * kWidth * 4]);
        cc::Image image;
        if (image.initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), kWidth, kHeight, 8))
            image.saveToFile(std::string(keep) + "/dragonbones_" + name + ".png", false);
    }

    cc::Director* director = cc::Director::getInstance();
    cc::GLViewImpl* view = nullptr;
    cc::Scene* scene = nullptr;
    TempFolder folder;
    std::vector<std::string> savedPaths;
    CCFactory factory;
};

// An export as the editor writes it: "walk" takes the red square 40 to the
// right in a second and loops ("playTimes" 0); "hop" does the same once
// (the count left out).
const char* const kLoops = R"({"frameRate":10,"name":"loops","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"walker","bone":[{"name":"root"}],
  "slot":[{"name":"body","parent":"root"}],
  "skin":[{"slot":[{"name":"body","display":[{"name":"red","transform":{"scX":4,"scY":4}}]}]}],
  "animation":[{"duration":10,"playTimes":0,"name":"walk",
                "bone":[{"name":"root","translateFrame":[{"duration":10,"tweenEasing":0},{"duration":0,"x":40}]}]},
               {"duration":10,"name":"hop",
                "bone":[{"name":"root","translateFrame":[{"duration":10,"tweenEasing":0},{"duration":0,"x":40}]}]}]}]})";

TEST_F(DragonBonesDraw, AnimationsPlayTheCountOfTheirData)
{
    ASSERT_NE(factory.parseDragonBonesData(kLoops, "loops"), nullptr);
    const struct {
        const char* animation;
        float y;
    } rows[] = {{"walk", 44}, {"hop", 20}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.animation);
        CCArmatureDisplay* display = factory.buildArmatureDisplay("walker", "loops", "", "paint");
        ASSERT_NE(display, nullptr);
        display->setPosition(18, row.y);
        scene->addChild(display);
        display->getAnimation()->play(row.animation);
        display->getArmature()->advanceTime(2.25f);
    }
    frame("play_counts");
    expectPixels({{28, 44, kRed, "the loop plays on: a quarter of the way in its third pass"},
                  {58, 44, kBlue, "the loop is not held at its end"},
                  {58, 20, kRed, "played once, it holds its end"},
                  {28, 20, kBlue, "the single play left its start"}});
}

// A red square whose "idle" (1 s, looping) keys nothing and whose "hide"
// keys its alpha to 0, as the editor writes it.
const char* const kFade = R"({"frameRate":10,"name":"fade","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"dot","bone":[{"name":"root"}],
  "slot":[{"name":"dot","parent":"root"}],
  "skin":[{"slot":[{"name":"dot","display":[{"name":"red","transform":{"scX":4,"scY":4}}]}]}],
  "animation":[{"duration":10,"playTimes":0,"name":"idle"},
               {"duration":5,"name":"hide","slot":[{"name":"dot","colorFrame":[{"duration":5,"value":{"aM":0}}]}]}]}]})";

TEST_F(DragonBonesDraw, ASlotFadesOutWithTheStateThatHidesIt)
{
    ASSERT_NE(factory.parseDragonBonesData(kFade, "fade"), nullptr);
    CCArmatureDisplay* display = show("dot", 48, 32, "fade");
    ASSERT_NE(display, nullptr);
    display->getAnimation()->play("idle");
    display->getArmature()->advanceTime(0.1f);
    display->getAnimation()->fadeIn("hide", 0.5f, 0);
    // Each step the alpha goes toward hide's 0 by the fade's progress to
    // the fourth power: it holds for the first 40% and is half gone at 80%.
    const struct {
        Pixel colour;
        const char* what;
    } steps[] = {{kRed, "a fifth of the fade: alpha 0.998"},
                 {{248, 0, 7}, "two fifths: alpha 0.973"},
                 {{216, 0, 39}, "three fifths: alpha 0.847"},
                 {{127, 0, 128}, "four fifths: alpha 0.5"},
                 {kBlue, "the fade done: hidden"}};
    for (const auto& s : steps) {
        display->getArmature()->advanceTime(0.1f);
        frame("fade");
        expectPixels({{48, 32, s.colour, s.what}});
    }
}

TEST_F(DragonBonesDraw, DisplaysStandOffTheirBonesInTheirSlotsColours)
{
    CCArmatureDisplay* display = show("pose", 48, 32);
    ASSERT_NE(display, nullptr);
    frame("pose");
    expectPixels({{28, 32, kRed, "display 20 to the left"},
                  {68, 32, kGreen, "display 20 to the right"},
                  {48, 32, kBlue, "nothing on the bone itself"},
                  {48, 52, kBlue, "alpha 0 draws nothing"},
                  {48, 12, {128, 0, 127}, "half alpha over blue"},
                  {28, 12, {255, 0, 255}, "red added to blue"}});
    // The display's opacity multiplies into its slots'.
    display->setOpacity(128);
    frame("pose_half");
    expectPixels({{28, 32, {128, 0, 127}, "half the display"},
                  {48, 12, {64, 0, 191}, "half of half"},
                  {28, 12, {128, 0, 255}, "half the red added"},
                  {48, 52, kBlue, "still nothing"}});
}

TEST_F(DragonBonesDraw, DrawOrderDisplayAndColourKeysShowAsTheAnimationPlays)
{
    CCArmatureDisplay* display = show("stack", 48, 32);
    ASSERT_NE(display, nullptr);
    frame("stack");
    expectPixels({{48, 32, kGreen, "the later slot on top"}, {43, 27, kGreen, "green to the corner"}});
    display->getAnimation()->play("lift");
    display->getArmature()->advanceTime(0.05f);
    frame("stack_lifted");
    expectPixels({{48, 32, kRed, "the first slot moved on top"}, {43, 27, kRed, "red to the corner"}});
    // The setup order again; the green slot shows its smaller square at half
    // alpha, so red shows at the corner and through the green.
    display->getArmature()->advanceTime(1.0f);
    frame("stack_switched");
    expectPixels({{48, 32, {127, 128, 0}, "half green over red"}, {43, 27, kRed, "red at the corner"}});
}

TEST_F(DragonBonesDraw, MeshesDrawTheirRegionAndFollowTheirBones)
{
    CCArmatureDisplay* display = show("sheet", 28, 32);
    ASSERT_NE(display, nullptr);
    frame("mesh");
    // The 40 x 20 mesh covers x 28 to 68, y 22 to 42: red left, green right.
    expectPixels({{32, 32, kRed, "left of the region"},
                  {64, 32, kGreen, "right of the region"},
                  {48, 46, kBlue, "above the mesh"},
                  {48, 18, kBlue, "below the mesh"},
                  {72, 32, kBlue, "right of the mesh"}});
    display->getAnimation()->play("bend");
    display->getArmature()->advanceTime(0.05f);
    frame("mesh_bent");
    // The right side went 20 down: at x 64 the mesh spans y 4 to 24 or so.
    expectPixels({{32, 32, kRed, "the left side stays"},
                  {64, 34, kBlue, "the right side left its place"},
                  {64, 12, kGreen, "and went down"}});
}

TEST_F(DragonBonesDraw, DeformKeysMoveTheVerticesOfWeightedMeshes)
{
    CCArmatureDisplay* display = show("pulled", 28, 32);
    ASSERT_NE(display, nullptr);
    display->getAnimation()->play("pull");
    display->getArmature()->advanceTime(0.05f);
    frame("mesh_pulled");
    // The key names the bottom right vertex (values 4 and 5), whatever the
    // weights of the vertex before it: that corner went 20 down, the others
    // stay.
    expectPixels({{64, 8, kGreen, "the pulled corner's side"},
                  {32, 32, kRed, "the left side stays"},
                  {64, 40, kGreen, "the top right corner stays"},
                  {72, 40, kBlue, "nothing right of the top corner"}});
}

// A 5.0 export whose key list of the slot "hand" tells its child armature
// "sword" to play "fly" half-way through "attack": the sword's red square,
// 20 left of the bone, goes 40 to the right in a second. Without the action
// the sword plays its first animation, "rest", and stays.
const char* const kNested = R"({"frameRate":10,"name":"nested","version":"5.0","compatibleVersion":"5.0","armature":[
 {"type":"Armature","frameRate":10,"name":"knight","bone":[{"name":"b"}],"slot":[{"name":"hand","parent":"b"}],
  "skin":[{"name":"","slot":[{"name":"hand","display":[{"name":"sword","type":"armature","transform":{"x":-20}}]}]}],
  "animation":[{"duration":10,"name":"attack",
    "slot":[{"name":"hand","frame":[{"duration":5,"tweenEasing":null},{"duration":5,"tweenEasing":null,
                                     "actions":[{"gotoAndPlay":"fly"}]}]}]}]},
 {"type":"Armature","frameRate":10,"name":"sword","bone":[{"name":"blade"}],"slot":[{"name":"s","parent":"blade"}],
  "skin":[{"name":"","slot":[{"name":"s","display":[{"name":"red","transform":{"scX":4,"scY":4}}]}]}],
  "animation":[{"duration":10,"name":"rest"},
   {"duration":10,"name":"fly","bone":[{"name":"blade","frame":[{"duration":10,"tweenEasing":0,"transform":{}},
                                                               {"duration":0,"transform":{"x":40}}]}]}]}]})";

TEST_F(DragonBonesDraw, SlotKeysOfOlderExportsTellTheirChildArmaturesWhatToPlay)
{
    ASSERT_NE(factory.parseDragonBonesData(kNested, "nested"), nullptr);
    CCArmatureDisplay* display = show("knight", 48, 32, "nested");
    ASSERT_NE(display, nullptr);
    Armature* sword = display->getArmature()->getSlot("hand")->getChildArmature();
    ASSERT_NE(sword, nullptr);
    display->getAnimation()->play("attack");
    display->getArmature()->advanceTime(0.45f);
    frame("nested_before");
    EXPECT_EQ(sword->getAnimation()->getLastAnimationName(), "rest");
    expectPixels({{28, 32, kRed, "the sword in the hand"}, {52, 32, kBlue, "nothing where it flies"}});
    // The key at 0.5 s: the sword flies from then on.
    display->getArmature()->advanceTime(0.1f);
    EXPECT_EQ(sword->getAnimation()->getLastAnimationName(), "fly");
    display->getArmature()->advanceTime(0.5f);
    frame("nested_flying");
    expectPixels({{28, 32, kBlue, "the sword left the hand"}, {52, 32, kRed, "and flew 24 to the right"}});
}

TEST_F(DragonBonesDraw, ChildArmaturesDrawInTheirSlotsAndMoveWithTheirParent)
{
    CCArmatureDisplay* display = show("rider", 48, 32);
    ASSERT_NE(display, nullptr);
    frame("rider");
    expectPixels({{28, 32, {128, 0, 127}, "the child's square at the slot's half alpha"},
                  {48, 32, kBlue, "nothing yet on the bone"}});
    // The rider's steps move the child.
    display->getArmature()->advanceTime(0.5f);
    frame("rider_moved");
    expectPixels({{28, 32, kBlue, "the square left"}, {48, 32, {128, 0, 127}, "and went 20 to the right"}});
}

TEST_F(DragonBonesDraw, RotatedRegionsAreTurnedBackAndTrimmedOnesKeepTheirPlaceInTheirPicture)
{
    CCArmatureDisplay* display = show("frames", 48, 32);
    ASSERT_NE(display, nullptr);
    auto* turned = dynamic_cast<CCSlot*>(display->getArmature()->getSlot("turned"));
    auto* sheet = dynamic_cast<CCSlot*>(display->getArmature()->getSlot("sheet"));
    ASSERT_TRUE(turned != nullptr && sheet != nullptr);
    // Sprites take their pictures' whole sizes.
    ASSERT_NE(turned->getShownNode(), nullptr);
    EXPECT_EQ(turned->getShownNode()->getContentSize().width, 4.0f);
    EXPECT_EQ(turned->getShownNode()->getContentSize().height, 8.0f);
    ASSERT_NE(sheet->getShownNode(), nullptr);
    EXPECT_EQ(sheet->getShownNode()->getContentSize().width, 16.0f);
    EXPECT_EQ(sheet->getShownNode()->getContentSize().height, 8.0f);
    frame("atlas_frames");
    // The turned picture, 16 x 32 about (18, 32): green above red. The red
    // square stands at (8, 3) of a 64 x 32 picture about (58, 32).
    expectPixels({{18, 44, kGreen, "the turned picture's top"},
                  {18, 20, kRed, "the turned picture's bottom"},
                  {30, 32, kBlue, "the turned picture is 16 wide"},
                  {66, 28, kRed, "the trimmed square at its place in the picture"},
                  {52, 38, kBlue, "not about the picture's centre"}});
    // The next frame of the sheet: its square at (2, 1) of the same picture.
    sheet->setDisplayIndex(1);
    frame("atlas_frames_sheet");
    expectPixels({{42, 36, kGreen, "the next frame's square at its place"}, {66, 28, kBlue, "the last one gone"}});

    // Turned and trimmed: the 16 x 32 picture stands at (32, 8) of a 48 x 40
    // one about (48, 32).
    display->removeFromParent();
    display = show("packed", 48, 32);
    ASSERT_NE(display, nullptr);
    frame("atlas_frames_packed");
    expectPixels({{64, 40, kGreen, "the packed picture's top"},
                  {64, 16, kRed, "its bottom"},
                  {48, 32, kBlue, "not about the whole picture's centre"}});

    // A mesh on the turned region samples the picture as it was drawn.
    display->removeFromParent();
    ASSERT_NE(show("bent", 48, 32), nullptr);
    frame("atlas_frames_mesh");
    expectPixels({{41, 38, kGreen, "the mesh's top left"},
                  {55, 38, kGreen, "its top right"},
                  {41, 26, kRed, "its bottom left"},
                  {55, 26, kRed, "its bottom right"}});
}

TEST_F(DragonBonesDraw, OlderExportsAnimate)
{
    ASSERT_NE(factory.parseDragonBonesData(kOlderPaintExport, "old"), nullptr);
    CCArmatureDisplay* display = show("walker", 48, 32, "old");
    ASSERT_NE(display, nullptr);
    frame("older");
    expectPixels({{48, 32, kRed, "the first display on the bone"}, {30, 26, kBlue, "nothing where it goes"}});
    display->getAnimation()->play("walk", 1);
    display->getArmature()->advanceTime(0.6f);
    frame("older_walked");
    // The bone went 18 left and 6 down; the second display shows at half alpha.
    expectPixels({{30, 26, {0, 128, 127}, "half green where the bone went"}, {48, 36, kBlue, "nothing left behind"}});
}

// A 4.5 export with a front view (red, 20 left of the bone) and a back view
// (green, 20 right): "runFront" keys the back view's display to -1; the
// keys "standBack" gives the back view name no display index, as that
// editor writes them, and stand for display 0.
const char* const kTwoViews = R"({"frameRate":10,"name":"views","version":"4.5","armature":[
 {"type":"Armature","frameRate":10,"name":"boy","bone":[{"name":"b"}],
  "slot":[{"name":"front","parent":"b","displayIndex":0},{"name":"back","parent":"b","displayIndex":0}],
  "skin":[{"name":"","slot":[{"name":"front","display":[{"name":"red","transform":{"x":-20,"scX":4,"scY":4}}]},
                             {"name":"back","display":[{"name":"green","transform":{"x":20,"scX":4,"scY":4}}]}]}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"runFront",
    "slot":[{"name":"front","frame":[{"duration":10,"displayIndex":0}]},
            {"name":"back","frame":[{"duration":10,"displayIndex":-1}]}]},
   {"duration":10,"playTimes":0,"name":"standBack",
    "slot":[{"name":"front","frame":[{"duration":10,"displayIndex":-1}]},
            {"name":"back","frame":[{"duration":5,"tweenEasing":null},{"duration":5,"color":{"aM":100}}]}]}]}]})";

TEST_F(DragonBonesDraw, OlderSlotKeysWithoutADisplayIndexShowTheFirstDisplay)
{
    ASSERT_NE(factory.parseDragonBonesData(kTwoViews, "views"), nullptr);
    const struct {
        const char* what;
        void (*toBack)(Animation*);
    } cases[] = {
        {"played", [](Animation* a) { a->play("standBack"); }},
        {"faded in", [](Animation* a) { a->fadeIn("standBack", 0.2f); }},
        {"on a layer above", [](Animation* a) { a->fadeIn("standBack", 0.0f, -1, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCArmatureDisplay* display = show("boy", 48, 32, "views");
        ASSERT_NE(display, nullptr);
        const Slot* front = display->getArmature()->getSlot("front");
        const Slot* back = display->getArmature()->getSlot("back");
        display->getAnimation()->play("runFront");
        display->getArmature()->advanceTime(0.1f);
        EXPECT_EQ(back->getDisplayIndex(), -1);
        c.toBack(display->getAnimation());
        display->getArmature()->advanceTime(0.3f);
        EXPECT_EQ(front->getDisplayIndex(), -1);
        EXPECT_EQ(back->getDisplayIndex(), 0);
        frame("two_views");
        expectPixels({{68, 32, kGreen, "the back view shows"}, {28, 32, kBlue, "the front view is hidden"}});
        display->removeFromParent();
    }
}

// A walker exported as the editor writes it: bones "body" and "leg" side by
// side; slot "torso" on the body shows red (or green) 20 to the right,
// slot "boot" on the leg a 20 x 20 mesh of the "both" region 20 to the left.
// "walk" keys nothing of the slots; "attack" shows the green torso, and
// takes the boot's alpha to a half and its vertices 20 down.
const char* const kMaskedWalker = R"({"frameRate":10,"name":"walker","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"walker",
  "bone":[{"name":"body","transform":{"x":20}},{"name":"leg","transform":{"x":-20}}],
  "slot":[{"name":"torso","parent":"body"},{"name":"boot","parent":"leg"}],
  "skin":[{"slot":[
    {"name":"torso","display":[{"name":"red","transform":{"scX":4,"scY":4}},{"name":"green","transform":{"scX":4,"scY":4}}]},
    {"name":"boot","display":[{"name":"bootMesh","path":"both","type":"mesh",
      "vertices":[-10,-10,10,-10,10,10,-10,10],"uvs":[0,0,1,0,1,1,0,1],"triangles":[0,1,2,0,2,3]}]}]}],
  "animation":[
   {"duration":10,"playTimes":0,"name":"walk"},
   {"duration":10,"playTimes":0,"name":"attack",
    "slot":[{"name":"torso","displayFrame":[{"duration":10,"value":1}]},
            {"name":"boot","colorFrame":[{"duration":10,"value":{"aM":50}}]}],
    "deform":[{"name":"bootMesh","slot":"boot","frame":[{"duration":10,"vertices":[0,20,0,20,0,20,0,20]}]}]}]}]})";

// A state's slot timelines (display, colour, mesh) follow its mask: a slot
// whose bone the mask leaves out keeps what the states below give it. A
// bone the armature lacks is never listed, and no mask holds every bone.
TEST_F(DragonBonesDraw, SlotTimelinesFollowTheMaskOfTheirState)
{
    ASSERT_NE(factory.parseDragonBonesData(kMaskedWalker, "walker"), nullptr);
    const struct {
        const char* what;
        void (*mask)(AnimationState*);
        bool torso, boot;  // whether attack keys the slot
        bool tailListed;   // containsBoneMask("tail")
    } cases[] = {
        {"no mask", [](AnimationState*) {}, true, true, true},
        {"masked to the body", [](AnimationState* s) { s->addBoneMask("body"); }, true, false, false},
        {"masked to the leg", [](AnimationState* s) { s->addBoneMask("leg"); }, false, true, false},
        {"a bone the armature lacks: no mask", [](AnimationState* s) { s->addBoneMask("tail"); }, true, true, true},
        {"the body and a bone it lacks",
         [](AnimationState* s) {
             s->addBoneMask("tail");
             s->addBoneMask("body");
         },
         true, false, false},
        {"the body alone taken from no mask", [](AnimationState* s) { s->removeBoneMask("body", false); }, false,
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCArmatureDisplay* display = show("walker", 48, 32, "walker");
        ASSERT_NE(display, nullptr);
        Animation* animation = display->getAnimation();
        animation->play("walk");
        AnimationState* attack = animation->fadeIn("attack", 0.0f, 0, 1, "up");
        ASSERT_NE(attack, nullptr);
        c.mask(attack);
        EXPECT_EQ(attack->containsBoneMask("body"), c.torso);
        EXPECT_EQ(attack->containsBoneMask("leg"), c.boot);
        EXPECT_EQ(attack->containsBoneMask("tail"), c.tailListed);
        display->getArmature()->advanceTime(0.05f);

        const Slot* torso = display->getArmature()->getSlot("torso");
        const Slot* boot = display->getArmature()->getSlot("boot");
        EXPECT_EQ(torso->getDisplayIndex(), c.torso ? 1 : 0);
        EXPECT_NEAR(boot->getColor().alphaMultiplier, c.boot ? 0.5f : 1.0f, 1e-5f);
        const std::vector<float>& deform = boot->getDeform();
        EXPECT_EQ(deform.size() > 1 && deform[1] == 20.0f, c.boot);
        frame("mask");
        // The boot's mesh spans x 18 to 38, red on its left half.
        expectPixels({{68, 32, c.torso ? kGreen : kRed, "the torso"},
                      {24, 32, c.boot ? kBlue : kRed, "the boot where it stands"},
                      {24, 12, c.boot ? Pixel{128, 0, 127} : kBlue, "20 below it, at half alpha"}});
        display->removeFromParent();
    }
}

// Layers, in the editor's layout with defaults left out: "walk" (2 s,
// looping) takes bone "gun" 10 right and turns it 20 degrees clockwise each
// second, takes bone "leg" 10 left each second, and shows the leg's slot at
// half alpha; "aim" holds the gun 20 up, turned 90 degrees the other way;
// "run" holds it 4 right and 2 down, turned 10 degrees. The gun shows a
// green square 20 right of the root, the leg a red one 20 left.
const char* const kLayers = R"({"frameRate":10,"name":"mech","version":"5.5","compatibleVersion":"5.5",
 "armature":[{"type":"Armature","frameRate":10,"name":"mech",
  "bone":[{"name":"root"},{"name":"gun","parent":"root","transform":{"x":20}},
          {"name":"leg","parent":"root","transform":{"x":-20}}],
  "slot":[{"name":"gun","parent":"gun"},{"name":"leg","parent":"leg"}],
  "skin":[{"slot":[{"name":"gun","display":[{"name":"green","transform":{"scX":4,"scY":4}}]},
                   {"name":"leg","display":[{"name":"red","transform":{"scX":4,"scY":4}}]}]}],
  "animation":[
   {"duration":20,"playTimes":0,"name":"walk",
    "bone":[{"name":"gun","translateFrame":[{"duration":20,"tweenEasing":0},{"duration":0,"x":20}],
                          "rotateFrame":[{"duration":20,"tweenEasing":0},{"duration":0,"rotate":40}]},
            {"name":"leg","translateFrame":[{"duration":20,"tweenEasing":0},{"duration":0,"x":-20}]}],
    "slot":[{"name":"leg","colorFrame":[{"duration":20,"value":{"aM":50}}]}]},
   {"duration":10,"playTimes":0,"name":"aim",
    "bone":[{"name":"gun","translateFrame":[{"duration":10,"y":-20}],"rotateFrame":[{"duration":10,"rotate":-90}]}]},
   {"duration":20,"playTimes":0,"name":"run",
    "bone":[{"name":"gun","translateFrame":[{"duration":20,"x":4,"y":2}],"rotateFrame":[{"duration":20,"rotate":10}]}]}]}]})";

// A higher layer takes the bones it animates: its share of their weight
// first, the lower layers what it leaves; within a layer the states share by
// their fade weights. Expected offsets are worked out by hand from the keys.
TEST(DragonBonesLayers, AHigherLayerTakesItsBonesAndLowerLayersGetWhatIsLeft)
{
    const struct {
        const char* what;
        bool run;         // "run" fades in over "walk" on layer 0 in 0.4 s, after 1 s of walk
        float aimFade;    // "aim" on layer 1 after 1 s of walk: its fade-in time (-1: none)
        float step;       // then one step of this many seconds
        float x, y, rotation, legX;
    } cases[] = {
        // walk at 1.5 s: gun 15 right turned 30, leg 15 left; aim takes the gun whole.
        {"aim at full weight", false, 0.0f, 0.5f, 0.0f, -20.0f, -90.0f, -15.0f},
        // walk at 1.1 s (gun 11, 22 degrees; leg -11); aim at a quarter.
        {"aim a quarter faded in", false, 0.4f, 0.1f, 0.75f * 11.0f, 0.25f * -20.0f, 0.25f * -90.0f + 0.75f * 22.0f,
         -11.0f},
        // walk fades out held at 1 s (gun 10, 20 degrees; leg -10) at three
        // quarters, run fades in at a quarter; the leg's last quarter is the setup's.
        {"one layer shared by fade weight", true, -1.0f, 0.1f, 0.75f * 10.0f + 0.25f * 4.0f, 0.25f * 2.0f,
         0.75f * 20.0f + 0.25f * 10.0f, 0.75f * -10.0f},
        // aim takes a quarter of the gun; walk and run share the rest three to one.
        {"a layer over a shared layer", true, 0.4f, 0.1f, 0.5625f * 10.0f + 0.1875f * 4.0f,
         0.25f * -20.0f + 0.1875f * 2.0f, 0.25f * -90.0f + 0.5625f * 20.0f + 0.1875f * 10.0f, 0.75f * -10.0f},
    };
    CCFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(kLayers, "mech"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Armature* armature = factory.buildArmature("mech", "mech");
        ASSERT_NE(armature, nullptr);
        Animation* animation = armature->getAnimation();
        animation->play("walk");
        animation->advanceTime(1.0f);
        if (c.run)
            animation->fadeIn("run", 0.4f);
        if (c.aimFade >= 0.0f)
            animation->fadeIn("aim", c.aimFade, 0, 1, "up", 3);
        animation->advanceTime(c.step);
        const Transform& gun = armature->getBone("gun")->animationPose;
        EXPECT_NEAR(gun.x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(gun.y, c.y, 1e-3f) << c.what;
        EXPECT_NEAR(gun.rotation, c.rotation, 1e-3f) << c.what;
        EXPECT_NEAR(armature->getBone("leg")->animationPose.x, c.legX, 1e-3f) << c.what;
        armature->dispose();
    }
}

TEST_F(DragonBonesDraw, AHigherLayerTakesItsBonesAndLeavesTheOthersToTheLowerOne)
{
    ASSERT_NE(factory.parseDragonBonesData(kLayers, "mech"), nullptr);
    CCArmatureDisplay* display = show("mech", 48, 32, "mech");
    ASSERT_NE(display, nullptr);
    display->getAnimation()->play("walk");
    display->getArmature()->advanceTime(1.0f);
    display->getAnimation()->fadeIn("aim", 0.0f, 0, 1, "up", 3);
    display->getArmature()->advanceTime(0.5f);
    frame("layers");
    // The walk has the leg 35 left at half alpha; aim holds the gun 20 up
    // from its setup place, and the walk no longer moves it right.
    expectPixels({{13, 32, {128, 0, 127}, "the leg walks, at the walk's half alpha"},
                  {28, 32, kBlue, "the leg left its setup place"},
                  {68, 52, kGreen, "aim holds the gun up"},
                  {86, 52, kBlue, "the walk adds nothing to the gun"},
                  {68, 32, kBlue, "the gun left its setup place"}});
}

}  // namespace

namespace {

struct FlipCase {
    const char* armature;
    bool acrossX; // setFlipX, else setFlipY
};

void PrintTo(const FlipCase& c, std::ostream* out) { *out << c.armature << (c.acrossX ? " flipped X" : " flipped Y"); }

// Displays of each kind: images, a skinned mesh, a mesh, a child armature,
// turned and trimmed regions.
const FlipCase kFlipCases[] = {{"pose", true}, {"pose", false}, {"sheet", true}, {"bent", false},
                               {"rider", true}, {"frames", true}, {"packed", false}};

std::vector<unsigned char> framePixels()
{
    std::vector<unsigned char> rgba(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// How many pixels of `shown` are not within 3 per channel of `drawn`
// mirrored about the view's centre line; the first one in `first`.
int mirrorMisses(const std::vector<unsigned char>& drawn, const std::vector<unsigned char>& shown, bool acrossX,
                 std::string* first)
{
    int misses = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int mx = acrossX ? kWidth - 1 - x : x, my = acrossX ? y : kHeight - 1 - y;
            const unsigned char* want = &drawn[(my * kWidth + mx) * 4];
            const unsigned char* got = &shown[(y * kWidth + x) * 4];
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(want[c] - got[c]) <= 3;
            if (!same && misses++ == 0)
                *first = "at " + std::to_string(x) + ", " + std::to_string(y);
        }
    return misses;
}

class DragonBonesFlip : public DragonBonesDraw, public testing::WithParamInterface<FlipCase> {};

} // namespace

TEST_P(DragonBonesFlip, AFlippedArmatureDrawsTheMirrorOfItsPose)
{
    const FlipCase& c = GetParam();
    CCArmatureDisplay* display = show(c.armature, 48, 32);
    ASSERT_NE(display, nullptr);
    frame(std::string(c.armature) + "_plain");
    const std::vector<unsigned char> plain = framePixels();
    std::string first;
    ASSERT_GT(mirrorMisses(plain, plain, c.acrossX, &first), 0) << "the pose is its own mirror: nothing to see";
    Armature* armature = display->getArmature();
    if (c.acrossX)
        armature->setFlipX(true);
    else
        armature->setFlipY(true);
    frame(std::string(c.armature) + "_flipped");
    EXPECT_EQ(mirrorMisses(plain, framePixels(), c.acrossX, &first), 0) << "first " << first;
    armature->setFlipX(false);
    armature->setFlipY(false);
    frame(std::string(c.armature) + "_back");
    EXPECT_TRUE(framePixels() == plain) << "unflipped, the pose draws as before";
}

INSTANTIATE_TEST_SUITE_P(EachDisplayKind, DragonBonesFlip, testing::ValuesIn(kFlipCases),
                         [](const testing::TestParamInfo<FlipCase>& info) {
                             return std::string(info.param.armature) + (info.param.acrossX ? "X" : "Y");
                         });
