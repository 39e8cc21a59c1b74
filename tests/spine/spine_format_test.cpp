// The editor's JSON export and atlas text: the fixture knight.json /
// knight.atlas (3.8 form: bones with transform modes, region, mesh, weighted
// mesh, linked mesh and bounding box attachments, "swing" with stepped,
// linear and Bezier keys and two "hit" events, "fade" with colour,
// attachment, deform and draw-order keys), small inline exports for the
// constraints and the older forms, and the refusals.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SkeletonRenderer.h"
#include "SkeletonTriangles.h"
#include "renderer/Image.h"

namespace {

using namespace spine;

// Reads skeleton JSON and atlas text and checks the poses, events, vertices, texture coordinates
// and error messages that come of them. Knight loads the shared fixture and keeps a skeleton and
// an animation state on its data; playTo poses the skeleton and world reads back a slot's posed
// vertices. Small inline exports go through read and expectBone instead, with no atlas. A test
// must check that data is not null before it uses a Knight, since a failed load leaves the
// skeleton and state null. Tests build their own objects, so no pose or log carries over from one
// to the next.
struct Knight {
    Knight()
    {
        atlas = Atlas::createFromFile("knight.atlas");
        SkeletonJson json(atlas.get());
        data = json.readSkeletonDataFile("knight.json");
        // ASSERT macros return from the function and so cannot stand in a constructor. The failure
        // is recorded here with the reader's reason, and the tests stop at their own null check of
        // data.
        if (!data) {
            ADD_FAILURE() << json.getError();
            return;
        }
        skeleton = std::make_unique<Skeleton>(*data);
        state = std::make_unique<AnimationState>(std::make_shared<AnimationStateData>(*data));
        // The listener holds this Knight's address to reach log, so a Knight must stay where it
        // was built and not be moved.
        state->setListener([this](TrackEntry* entry, EventType type, Event* event) {
            // Indexed by the enum's value, so the order of the names has to follow that of
            // EventType.
            static const char* const names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
            std::string line = std::string(names[static_cast<int>(type)]) + " " + entry->getAnimation()->getName();
            // Only keyed events carry an Event; the others leave the line at "start swing". The
            // time is cut to three characters, "0.200000" to "0.2", which suits times below 10 s.
            if (event)
                line += " " + event->getData().name + "/" + std::to_string(event->intValue) + "/" +
                        event->stringValue + "@" + std::to_string(event->time).substr(0, 3);
            log.push_back(line);
        });
    }
    // Plays the animation from its start to `time`.
    void playTo(const char* name, float time)
    {
        // The order matters: update moves the track to the time, apply writes the keyed values
        // into the skeleton, and updateWorldTransform then derives the world values that the tests
        // read. Calling it again sets the animation anew instead of going on from the last time.
        state->setAnimation(0, name, false);
        state->update(time);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }
    // Gives the attachment's vertices as a flat x, y list in world space, under the pose last
    // computed. The slot must exist and show an attachment, for neither is checked: it would not
    // do for the blade once "fade" has removed it.
    std::vector<float> world(const char* slot)
    {
        std::vector<float> out;
        const int index = data->findSlot(slot);
        skeleton->getSlots()[index].attachment->computeWorldVertices(*skeleton, index, out);
        return out;
    }

    // Members are destroyed in reverse order, so the state and the skeleton, both built on *data,
    // go before data, and data before the atlas it was read with. Keep this order when adding
    // members.
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<AnimationState> state;
    // One line for each listener call, in the order of firing.
    std::vector<std::string> log;
};

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    // On unequal sizes this returns from the helper alone: the loop never reads past the shorter
    // list, but the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << " [" << i << "]";
}

TEST(SpineFormat, BoneWorldTransformsAtKnownTimes)
{
    // swing: hip moves to x 6 at 0.5 s in a step and scales x 1 -> 2 over
    // 1 s; arm turns 90 -> 0 degrees along a symmetric Bezier (half-way at
    // 0.5 s). Arm sits 4 right of hip; hand 10 along arm; badge 5 above hip
    // without its scale; flag 5 along arm with only its translation.
    const struct {
        float time;
        const char* bone;
        // a and c are the world x and y of the bone's x axis, so they carry both rotation and x
        // scale. At 0.5 s hip is at x 6 with scale 1.5, which puts arm at 6 + 4 * 1.5 = 12; at 45
        // degrees its a is 1.5 * 0.70711 = 1.06066 and c is 0.70711. Hand, 10 along, comes to 12 +
        // 10.6066 = 22.6066.
        float worldX, worldY, a, c;
    } rows[] = {
        {0.0f, "hand", 4, 20, 0, 1},
        {0.4f, "hip", 0, 10, 1.4f, 0},
        {0.5f, "arm", 12, 10, 1.06066f, 0.70711f},
        {0.5f, "hand", 22.6066f, 17.0711f, 1.06066f, 0.70711f},
        {0.5f, "flag", 17.3033f, 13.5355f, 1, 0},
        {1.0f, "hand", 34, 10, 2, 0},
        {1.0f, "badge", 6, 15, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.bone) + " at " + std::to_string(row.time));
        // A new Knight for each row keeps the pose of one time from leaking into the next.
        Knight knight;
        ASSERT_NE(knight.data, nullptr);
        // The row at time 0 plays nothing and so checks the world transforms the skeleton has from
        // its construction.
        if (row.time > 0)
            knight.playTo("swing", row.time);
        const Bone* bone = knight.skeleton->findBone(row.bone);
        const std::string what = std::string(row.bone) + " at " + std::to_string(row.time);
        EXPECT_NEAR(bone->worldX, row.worldX, 1e-3f) << what;
        EXPECT_NEAR(bone->worldY, row.worldY, 1e-3f) << what;
        EXPECT_NEAR(bone->a, row.a, 1e-3f) << what;
        EXPECT_NEAR(bone->c, row.c, 1e-3f) << what;
    }
}

TEST(SpineFormat, EventsFireInTimeOrderWithTheirValues)
{
    Knight knight;
    ASSERT_NE(knight.data, nullptr);
    knight.state->setAnimation(0, "swing", false);
    // Twelve steps of 0.1 s run to 1.2 s, past the end of the animation, so that "complete" is
    // logged too. apply is not called: the keys have to fire from update alone, each once,
    // whichever step reaches it.
    for (int i = 0; i < 12; ++i)
        knight.state->update(0.1f);
    // Keys are listed out of order in the file; the key's int and string
    // replace the event's defaults, the rest come from the event.
    EXPECT_EQ(knight.log, (std::vector<std::string>{"start swing", "event swing hit/3/early@0.2",
                                                   "event swing hit/1/late@0.7", "complete swing"}));
}

TEST(SpineFormat, SlotColourAttachmentDeformAndDrawOrderKeys)
{
    Knight knight;
    ASSERT_NE(knight.data, nullptr);
    Skeleton& skeleton = *knight.skeleton;
    EXPECT_EQ(skeleton.getDrawOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // A reference to the live slot, so the checks further down see what the keys did to it without
    // another lookup.
    const Slot& blade = *skeleton.findSlot("blade");
    EXPECT_FLOAT_EQ(blade.color.b, 0.0f);
    EXPECT_NEAR(blade.dark.g, 0x20 / 255.0f, 1e-6f);
    // Stops short of the attachment key, to show that the blade stays until the key's time is
    // reached.
    knight.playTo("fade", 0.4f);
    EXPECT_NE(blade.attachment, nullptr);
    // Goes on from 0.4 to 0.5 s on the same track; playTo would start the animation over.
    knight.state->update(0.1f);
    knight.state->apply(skeleton);
    skeleton.updateWorldTransform();
    // At 0.5 s: body half faded, the blade gone, body drawn after shield,
    // the cape's first vertex half-way to 4 higher.
    EXPECT_NEAR(skeleton.findSlot("body")->color.a, 0.5f, 1e-4f);
    EXPECT_EQ(blade.attachment, nullptr);
    // The list holds slot indices in the order of drawing, so 1 before 0 puts the body on top of
    // the shield.
    EXPECT_EQ(skeleton.getDrawOrder(), (std::vector<int>{1, 0, 2, 3, 4, 5, 6}));
    // Only the first vertex has moved: its y goes from 6 to 8, half of the 4 it will rise.
    expectNear(knight.world("cape"), {-20, 8, -12, 6, -12, 14, -20, 14}, "cape at 0.5 s");
    // Setting up the slots again restores their order and colours.
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(skeleton.getDrawOrder()[0], 0);
    EXPECT_FLOAT_EQ(skeleton.findSlot("body")->color.a, 1.0f);
}

TEST(SpineFormat, AttachmentVerticesAndTextureCoordinates)
{
    Knight knight;
    ASSERT_NE(knight.data, nullptr);
    // Region: corners bottom left, top left, top right, bottom right around
    // hip; the red region is the page's top-left quarter.
    expectNear(knight.world("body"), {-4, 6, -4, 14, 4, 14, 4, 6}, "body corners");
    // The coordinates follow the corner order of the vertices, and v runs downwards: the bottom
    // left corner has v 0.5 and the top left has v 0.
    expectNear(knight.skeleton->findSlot("body")->attachment->uvs, {0, 0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f}, "body uvs");
    // Weighted mesh: root (0,0); half hip (0,10) and half root (8,0); arm's origin.
    expectNear(knight.world("tail"), {0, 0, 4, 5, 4, 10}, "tail");
    expectNear(knight.world("hitbox"), {0, 10, 4, 10, 0, 14}, "bounding box");
    // The linked mesh of the alt skin shares the cape's vertices over the green region.
    ASSERT_TRUE(knight.skeleton->setSkin("alt"));
    // Fetched after setSkin, because the switch puts another attachment in the slot.
    const Attachment* cape = knight.skeleton->findSlot("cape")->attachment;
    EXPECT_EQ(cape->type, AttachmentType::LinkedMesh);
    expectNear(knight.world("cape"), {-20, 6, -12, 6, -12, 14, -20, 14}, "linked cape");
    // The same corners as the cape's, moved to the green quarter at the page's top right: u from
    // 0.5 to 1, v from 0 to 0.5.
    expectNear(cape->uvs, {0.5f, 0.5f, 1, 0.5f, 1, 0, 0.5f, 0}, "linked cape uvs");
}

// turned.atlas (3.8 export) holds one 16 x 8 picture (red, green above
// blue, white) as it is and turned counter-clockwise. turned.json shows it
// as a region at (-24, 12), the turned one as a region at (24, 12) and as a
// mesh at (0, -18), each 32 x 16. Near each corner of each drawn triangle,
// the page holds at the texture coordinates the picture's colour there.
TEST(SpineFormat, TurnedRegionsMapThePictureUpright)
{
    auto atlas = Atlas::createFromFile("turned.atlas");
    ASSERT_NE(atlas, nullptr);
    SkeletonJson json(atlas.get());
    auto data = json.readSkeletonDataFile("turned.json");
    ASSERT_NE(data, nullptr) << json.getError();
    Skeleton skeleton(*data);
    skeleton.updateWorldTransform();
    cc::Image page;
    ASSERT_TRUE(page.initWithImageFile("turned.png"));
    // Keyed by slot name. A slot not listed here makes at() throw, which fails the test.
    const std::map<std::string, std::pair<float, float>> centres = {
        {"plain", {-24, 12}}, {"turned", {24, 12}}, {"mesh", {0, -18}}};
    // Colours are compared as text so that a mismatch prints readable numbers; alpha is left out.
    auto rgb = [](const cc::Color4B& c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };
    SkeletonTriangles triangles;
    int checked = 0;
    // points and uvs hold count vertices as pairs, with three vertices in a row for each triangle
    // and no index list.
    triangles.walk(skeleton, [&](int slot, const Attachment&, const float* points, const float* uvs, std::size_t count) {
        const std::string name = skeleton.getSlots()[slot].data->name;
        const auto centre = centres.at(name);
        for (std::size_t t = 0; t + 2 < count; t += 3)
            for (std::size_t corner = 0; corner < 3; ++corner) {
                float p[2] = {}, uv[2] = {};
                for (std::size_t k = 0; k < 3; ++k)
                    for (int axis = 0; axis < 2; ++axis) {
                        // The weights add up to 1, so the point lies inside the triangle, close to
                        // one corner. In the region centred on (-24, 12), the corner (-40, 4) with
                        // (-40, 20) and (-8, 20) gives (-36.8, 7.2): left and below the centre,
                        // hence blue. The shift is at most 6.4 across and 3.2 up or down, so the
                        // point stays in its corner's quarter.
                        const float weight = k == corner ? 0.8f : 0.1f;
                        p[axis] += weight * points[(t + k) * 2 + axis];
                        uv[axis] += weight * uvs[(t + k) * 2 + axis];
                    }
                const bool right = p[0] > centre.first, top = p[1] > centre.second;
                const char* expected = top ? (right ? "0,255,0" : "255,0,0") : (right ? "255,255,255" : "0,0,255");
                // Scaling by the page size and cutting off the fraction gives the pixel. A corner
                // itself could have a coordinate of 1 and land one pixel outside the page, or on
                // the border between two colours; the point drawn inwards does not.
                const cc::Color4B seen = page.getPixelColor(static_cast<int>(uv[0] * page.getWidth()),
                                                            static_cast<int>(uv[1] * page.getHeight()));
                EXPECT_EQ(rgb(seen), expected) << name << " near " << p[0] << ", " << p[1];
                ++checked;
            }
    });
    // Without this count the test would also pass if walk never called back.
    EXPECT_EQ(checked, 3 * 2 * 3) << "three attachments of two triangles";
}

TEST(SpineFormat, AtlasHeaderFormsReadAlike)
{
    // Both texts describe one region: xy and size make up bounds, offset and orig make up offsets,
    // and "rotate: true" equals 90. The blank first line, the indents and the spaces after colons
    // and commas must make no difference.
    const std::string older =
        "\npage.png\nsize: 64,32\nformat: RGBA8888\nfilter: Nearest,MipMapLinearLinear\nrepeat: x\n"
        "turned\n  rotate: true\n  xy: 8, 4\n  size: 10, 20\n  orig: 12, 24\n  offset: 1, 2\n  index: 3\n";
    const std::string newer = "page.png\nsize:64,32\nfilter:Nearest,MipMapLinearLinear\nrepeat:x\npma:false\n"
                              "turned\nrotate:90\nbounds:8,4,10,20\noffsets:1,2,12,24\nindex:3\n";
    for (const std::string* text : {&older, &newer}) {
        auto atlas = Atlas::parse(*text, "res/");
        ASSERT_NE(atlas, nullptr) << *text;
        const AtlasPage& page = atlas->getPages().at(0);
        EXPECT_EQ(page.path, "res/page.png");
        // These are OpenGL's values. Nearest gives GL_NEAREST for shrinking; the mipmap filter
        // becomes plain GL_LINEAR for enlarging, where OpenGL allows no mipmap filter. "repeat: x"
        // sets GL_REPEAT across and leaves GL_CLAMP_TO_EDGE down.
        EXPECT_EQ(page.minFilter, 0x2600u);
        EXPECT_EQ(page.magFilter, 0x2601u);
        EXPECT_EQ(page.wrapS, 0x2901u);
        EXPECT_EQ(page.wrapT, 0x812Fu);
        // The one value in which the two differ: a page without a pma line reads as true, and the
        // newer text says false. Comparing addresses tells which text is being read.
        EXPECT_EQ(page.premultipliedAlpha, text == &older);
        const AtlasRegion* region = atlas->findRegion("turned");
        ASSERT_NE(region, nullptr);
        EXPECT_TRUE(region->rotate);
        // Width and height stay those of the upright picture; only the area on the page swaps
        // them. So u2 is (8 + 20) / 64 and v2 is (4 + 10) / 32.
        EXPECT_EQ(region->width, 10);
        EXPECT_EQ(region->originalHeight, 24);
        EXPECT_FLOAT_EQ(region->offsetY, 2);
        EXPECT_EQ(region->index, 3);
        // Turned, the region covers 20 across and 10 down.
        EXPECT_FLOAT_EQ(region->u2, 28.0f / 64);
        EXPECT_FLOAT_EQ(region->v2, 14.0f / 32);
    }
    // An unknown filter, an unknown repeat, a turn of 45 degrees and bounds one number short each
    // refuse the whole atlas rather than fall back to a default.
    for (const char* text : {"page.png\nfilter: Blurry, Linear\n", "page.png\nrepeat: both\n",
                             "page.png\nr\n  rotate: 45\n", "page.png\nr\n  bounds: 1, 2, 3\n"})
        EXPECT_EQ(Atlas::parse(text, ""), nullptr) << text;
}

// Reads an inline export without an atlas, so that a test need write only the parts it is about.
// The error is copied out because the reader holding it ends with this call; it is copied on
// success as well.
std::unique_ptr<SkeletonData> read(const std::string& text, std::string* error = nullptr)
{
    SkeletonJson json(nullptr);
    auto data = json.readSkeletonData(text.data(), text.size());
    if (error)
        *error = json.getError();
    return data;
}

// World position and x axis of a bone after the setup pose is computed.
void expectBone(const std::string& text, const char* bone, float x, float y, float a, float c)
{
    std::string error;
    auto data = read(text, &error);
    ASSERT_NE(data, nullptr) << error;
    // updateWorldTransform is not called here, so the expected values rest on the skeleton solving
    // its constraints as it is built.
    Skeleton skeleton(*data);
    const Bone* b = skeleton.findBone(bone);
    EXPECT_NEAR(b->worldX, x, 1e-3f) << text;
    EXPECT_NEAR(b->worldY, y, 1e-3f) << text;
    EXPECT_NEAR(b->a, a, 1e-3f) << text;
    EXPECT_NEAR(b->c, c, 1e-3f) << text;
}

TEST(SpineFormat, IkAndTransformConstraintsMoveTheirBones)
{
    const std::string arm = R"({"bones":[{"name":"root"},{"name":"arm","parent":"root","length":10},
        {"name":"target","parent":"root","y":10}],"ik":[{"name":"aim","bones":["arm"],"target":"target"}]})";
    // One bone turns to the target: straight up.
    expectBone(arm, "arm", 0, 0, 0, 1);
    // Two bones of length 10 reaching (10, 10): a right angle at the joint,
    // bent one way or the other.
    const std::string legs = R"({"bones":[{"name":"root"},{"name":"upper","parent":"root","length":10},
        {"name":"lower","parent":"upper","x":10,"length":10},{"name":"target","parent":"root","x":10,"y":10}],
        "ik":[{"name":"reach","bones":["upper","lower"],"target":"target","bendPositive":BEND}]})";
    // legs is not valid JSON until BEND is replaced, so it has to pass through here before it is
    // read.
    auto bent = [&legs](const char* bend) {
        std::string text = legs;
        text.replace(text.find("BEND"), 4, bend);
        return text;
    };
    // The target is 14.14 away, within the reach of 20. One bend lays upper along x, with the
    // joint at (10, 0) and lower pointing up; the other stands upper upright, with the joint at
    // (0, 10) and lower pointing right.
    expectBone(bent("true"), "lower", 10, 0, 0, 1);
    expectBone(bent("false"), "lower", 0, 10, 1, 0);
    // Full rotation and half the translation toward a leader at (5, 5) turned 30 degrees.
    expectBone(R"({"bones":[{"name":"root"},{"name":"follower","parent":"root"},
        {"name":"leader","parent":"root","x":5,"y":5,"rotation":30}],
        "transform":[{"name":"follow","bones":["follower"],"target":"leader","translateMix":0.5,
        "scaleMix":0,"shearMix":0}]})",
               "follower", 2.5f, 2.5f, 0.86603f, 0.5f);
}

TEST(SpineFormat, OlderThreeFormsRead)
{
    // Skins as an object, curves as arrays, "ffd" and "draworder", and the
    // inherit flags in place of transform modes.
    const std::string text = R"({"skeleton":{"spine":"3.5.51"},
        "bones":[{"name":"root"},{"name":"spin","parent":"root","rotation":90},
                 {"name":"kept","parent":"spin","x":2,"inheritRotation":false}],
        "slots":[{"name":"a","bone":"root","attachment":"m"},{"name":"b","bone":"root"}],
        "skins":{"default":{"a":{"m":{"type":"mesh","uvs":[0,0,1,0,0,1],"triangles":[0,1,2],
                 "vertices":[0,0,1,0,0,1]}}}},
        "animations":{"go":{
            "bones":{"root":{"translate":[{"time":0,"x":0,"curve":[0.25,0,0.75,1]},{"time":1,"x":10}]}},
            "ffd":{"default":{"a":{"m":[{"time":0},{"time":1,"vertices":[2]}]}}},
            "draworder":[{"time":0,"offsets":[{"slot":"a","offset":1}]}]}}})";
    std::string error;
    auto data = read(text, &error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(data->version, "3.5.51");
    // The older "inheritRotation": false has to map to this mode.
    EXPECT_EQ(data->bones[2].transformMode, TransformMode::NoRotationOrReflection);
    Skeleton skeleton(*data);
    // The parent's 90 degrees still carry the bone's offset, from x 2 to y 2, but do not turn the
    // bone itself, so its a stays 1.
    EXPECT_NEAR(skeleton.getBones()[2].a, 1, 1e-4f);
    EXPECT_NEAR(skeleton.getBones()[2].worldY, 2, 1e-4f);
    const Animation* go = data->findAnimation("go");
    ASSERT_NE(go, nullptr);
    // Applied straight from the animation, with no AnimationState. At 0.5 s the symmetric curve is
    // half-way, so root stands at x 5.
    go->apply(skeleton, 0.5f, false, 1, true);
    skeleton.updateWorldTransform();
    EXPECT_NEAR(skeleton.getBones()[0].worldX, 5, 1e-3f);
    EXPECT_EQ(skeleton.getDrawOrder(), (std::vector<int>{1, 0}));
    // The first key has no vertices and counts as no offset; the second gives a single number, 2.
    // Half-way between them is 1.
    EXPECT_NEAR(skeleton.getSlots()[0].deform.at(0), 1, 1e-4f);
}

TEST(SpineFormat, PathClippingPointAndTwoColourKeysAreKept)
{
    std::string error;
    auto data = read(R"({"skeleton":{"spine":"3.7.94"},"bones":[{"name":"root"},{"name":"arm","parent":"root","x":3}],
        "slots":[{"name":"a","bone":"arm","attachment":"p","dark":"000000"},{"name":"b","bone":"root","attachment":"clip"}],
        "path":[{"name":"along","bones":["arm"],"target":"b","positionMode":"percent","spacing":2}],
        "skins":[{"name":"default","attachments":{"a":{"p":{"type":"point","x":2,"y":1,"rotation":45}},
            "b":{"clip":{"type":"clipping","end":"a","vertexCount":3,"vertices":[0,0,1,0,0,1]},
                 "route":{"type":"path","closed":true,"lengths":[5],"vertexCount":3,"vertices":[0,0,1,0,0,1]}}}}],
        "animations":{"tint":{"slots":{"a":{"twoColor":[{"time":0,"light":"ff000080","dark":"00ff00","curve":"stepped"},
            {"time":1,"light":"ffffffff","dark":"000000"}]}}}}})",
                     &error);
    ASSERT_NE(data, nullptr) << error;
    // A path constraint's target names a slot, not a bone: "b" is slot 1.
    EXPECT_EQ(data->pathConstraints.at(0).target, 1);
    EXPECT_EQ(data->pathConstraints.at(0).positionMode, PositionMode::Percent);
    Skeleton skeleton(*data);
    std::vector<float> point;
    skeleton.getSlots()[0].attachment->computeWorldVertices(skeleton, 0, point);
    // The point's own (2, 1), moved by the arm's x of 3.
    expectNear(point, {5, 1}, "point");
    const Attachment* clip = skeleton.getSlots()[1].attachment;
    EXPECT_EQ(clip->type, AttachmentType::Clipping);
    // The end slot is kept as an index, here that of "a", which comes before the clip's own slot.
    EXPECT_EQ(clip->endSlot, 0);
    // No slot shows "route", so it is looked up in the skin by slot index and name.
    EXPECT_TRUE(data->getDefaultSkin()->getAttachment(1, "route")->closed);
    // Stepped: the first key's colours hold until the second.
    data->findAnimation("tint")->apply(skeleton, 0.9f, false, 1, true);
    // Read at 0.9 s because blending would show there: a linear key would give green 0.9 and dark
    // green 0.1 in place of 0 and 1.
    EXPECT_FLOAT_EQ(skeleton.getSlots()[0].color.g, 0.0f);
    EXPECT_NEAR(skeleton.getSlots()[0].color.a, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(skeleton.getSlots()[0].dark.g, 1.0f);
}

TEST(SpineFormat, RefusalsSayWhy)
{
    // Left without its outer braces so that each row can add its own section after it.
    const std::string bone = R"("bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}])";
    auto skin = [&bone](const std::string& attachment) {
        return "{" + bone + R"(,"skins":[{"name":"default","attachments":{"s":{"x":)" + attachment + "}}}]}";
    };
    const std::string mesh = R"({"type":"mesh","uvs":[0,0,1,0,0,1],"triangles":[0,1,TRI],"vertices":[VERT]})";
    // The placeholders are in capitals so that find does not stop at "triangles" or "vertices".
    // The mesh has three vertices, so index 3 names none. Ten numbers do not match six texture
    // coordinates and are read as weighted: one bone with its four numbers, then a vertex that
    // claims two bones but has numbers for one.
    auto meshWith = [&mesh](const char* triangle, const char* vertices) {
        std::string text = mesh;
        text.replace(text.find("TRI"), 3, triangle);
        text.replace(text.find("VERT"), 4, vertices);
        return text;
    };
    const struct {
        std::string text;
        // A part of the message, searched for anywhere in it, so the wording around it may change.
        // The draw order row, for instance, moves the only slot by 1, off the end of the list.
        const char* reason;
    } rows[] = {
        {R"({"skeleton":{"spine":"4.0.64"},"bones":[{"name":"root"}]})", "version 4.0.64"},
        {std::string("\x0b\x01\x02skel", 7), "binary"},
        {skin(R"({"type":"sprite"})"), "unknown attachment type"},
        {skin(meshWith("3", "0,0,1,0,0,1")), "names no vertex"},
        {skin(meshWith("2", "1,0,0,0,1,2,0,0,0,1")), "weighted vertices"},
        {skin(R"({"type":"linkedmesh","parent":"none"})"), "linked mesh parent"},
        {skin(R"({"color":"red"})"), "not a colour"},
        {"{" + bone + R"(,"animations":{"a":{"drawOrder":[{"offsets":[{"slot":"s","offset":1}]}]}}})",
         "draw order offset"},
        {"{" + bone + R"(,"animations":{"a":{"slots":{"s":{"color":[{"curve":"wavy"}]}}}}})", "unknown curve"},
        {"{" + bone + R"(,"ik":[{"name":"i","bones":[],"target":"root"}]})", "neither one nor two"},
        {R"({"bones":[{"name":"root","transform":"sideways"}]})", "unknown transform mode"},
        {"{" + bone + R"(,"animations":{"a":{"ik":{"none":[{"mix":0}]}}}})", "animated IK constraint not found"},
        {"{" + bone + R"(,"path":[{"name":"p","bones":["root"],"target":"s"}],"animations":{"a":{"path":{"p":{"wiggle":[{}]}}}}})",
         "unknown path timeline"},
        {"{" + bone + R"(,"path":[{"name":"p","bones":["root"],"target":"s","rotateMode":"spin"}]})", "unknown rotate mode"},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_EQ(read(row.text, &error), nullptr) << row.reason;
        EXPECT_NE(error.find(row.reason), std::string::npos) << error << " / " << row.reason;
    }
}

TEST(SpineFormat, NodesLogEveryRefusedFileAndGiveNull)
{
    const struct {
        const char* skeleton;
        const char* atlas;
        const char* named;
        const char* reason;
    } rows[] = {
        {"knight.json", "missing.atlas", "missing.atlas", "file not found"},
        {"missing.json", "knight.atlas", "missing.json", "file not found"},
        {"knight.png", "knight.atlas", "knight.png", "binary skeleton data is not read"},
    };
    for (const auto& row : rows) {
        // The log goes to stdout. GoogleTest allows one capture at a time, so each row must fetch
        // its output before the next begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(SkeletonAnimation::createWithJsonFile(row.skeleton, row.atlas, 1), nullptr) << row.named;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Spine: ") + row.named + ": " + row.reason), std::string::npos) << out;
    }
}

TEST(SpineFormat, KeysReadPastAreLoggedOncePerFile)
{
    // The editor-only keys of the fixture's header, named in one line.
    testing::internal::CaptureStdout();
    EXPECT_NE(SkeletonAnimation::createWithJsonFile("knight.json", "knight.atlas", 1), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Spine: knight.json: keys not read: skeleton.audio, skeleton.images\n"), std::string::npos)
        << out;
    // The first and the last match are the same, so the line is there exactly once; the check
    // above rules out that both found nothing.
    EXPECT_EQ(out.find("keys not read"), out.rfind("keys not read")) << out;
    // Keys of every part are noted, each once however often it appears.
    SkeletonJson json(nullptr);
    // Read through a reader kept here rather than through read(), because the skipped keys are
    // asked of the reader afterwards. The value "x" under "colour" causes no refusal, as a key
    // that is not known is noted and its value not looked at.
    const std::string text = R"({"skeleton":{"fps":30},"bones":[{"name":"root","color":"ff0000ff"},
        {"name":"b","parent":"root","color":"00ff00ff"}],"slots":[{"name":"s","bone":"b","colour":"x"}],
        "skins":[{"name":"default","attachments":{"s":{"a":{"width":2,"height":2,"tilt":1}}}}],
        "animations":{"go":{"bones":{"b":{"rotate":[{"angle":5,"speed":2}]}},"sounds":{}}}})";
    ASSERT_NE(json.readSkeletonData(text.data(), text.size()), nullptr) << json.getError();
    // Sorted, and named by the kind of part instead of its name: the colours of both bones give a
    // single "bones.color".
    EXPECT_EQ(json.getSkippedKeys(), (std::vector<std::string>{"animations.key.speed", "animations.sounds",
                                                               "attachments.region.tilt", "bones.color",
                                                               "skeleton.fps", "slots.colour"}));
}

}  // namespace
