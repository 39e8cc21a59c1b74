// The Spine kit stand-in: data and atlas readers, poses, and the animation
// state's tracks, mixes and events, read from the small fixture hero.json /
// hero.atlas (walk 1 s with "step" events at 0.25 and 0.75, run 0.5 s,
// wave 1 s with an attachment switch and "shout" at 0.5).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SkeletonRenderer.h"

namespace {

using namespace spine;

// Checks a skeletal animation library by playing small fixture animations and comparing what it
// reports with values worked out by hand. Most tests build their own Kit, which loads the
// fixtures, poses one skeleton and turns listener calls into lines of text. A test starts or
// queues animations, advances time with step() and drains the log with take(), so each comparison
// covers just the calls since the previous drain. The later tests go to the readers and the scene
// nodes directly, mostly to see that bad input gives null. Fixtures are opened by relative path,
// so the working directory must hold them.
std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened inserts no characters, so the caller gets an empty string and
    // not an error.
    text << in.rdbuf();
    return text.str();
}

// The enumerator's value is the index, so the names must stay in the order of EventType, and a
// seventh enumerator would need a seventh name.
const char* typeName(EventType type)
{
    static const char* const names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    return names[static_cast<int>(type)];
}

// Owns one complete playback setup. The atlas is needed to read the data, and the data to build
// the skeleton and the state, which fixes the order of the constructor.
struct Kit {
    Kit()
    {
        atlas = Atlas::createFromFile("hero.atlas");
        SkeletonJson json(atlas.get());
        data = json.readSkeletonDataFile("hero.json");
        if (!data)
            ADD_FAILURE() << json.getError();
        skeleton = std::make_unique<Skeleton>(*data);
        stateData = std::make_shared<AnimationStateData>(*data);
        state = std::make_unique<AnimationState>(stateData);
        // The listener holds this, so a Kit must stay where it was built; a moved one would still
        // log into the old object.
        state->setListener([this](TrackEntry* entry, EventType type, Event* event) {
            // Lines read "start walk" for a state change, and "event walk step/1/left" for a key:
            // event name, integer value, string value.
            std::string line = std::string(typeName(type)) + " " + entry->getAnimation()->getName();
            if (event)
                line += " " + event->getData().name + "/" + std::to_string(event->intValue) + "/" + event->stringValue;
            log.push_back(line);
        });
    }

    // Swapping hands over the lines and leaves the log empty, so a later comparison never sees
    // them again.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    // The order matters: time advances first, the pose is then taken at the new time, and world
    // positions are derived from that pose last. Checks on worldX or worldY would otherwise read
    // the previous step.
    void step(float delta)
    {
        state->update(delta);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }

    // Members are destroyed in reverse order, so the state and skeleton go before the data and
    // atlas they were built from.
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    // Kept beside the state so that a test can still set mixes after construction.
    std::shared_ptr<AnimationStateData> stateData;
    std::unique_ptr<AnimationState> state;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

TEST(SpineKit, LoopingTrackFiresItsEventsAndCompletesEachLoop)
{
    Kit kit;
    ASSERT_NE(kit.state->setAnimation(0, "walk", true), nullptr);
    EXPECT_EQ(kit.take(), Lines{"start walk"});
    // Time runs from 0 to 0.5 and passes the key at 0.25 only.
    kit.step(0.5f);
    EXPECT_EQ(kit.take(), Lines{"event walk step/1/left"});
    // Across the loop end: the second key, the completion, the next loop's first key.
    kit.step(0.8f);
    EXPECT_EQ(kit.take(), (Lines{"event walk step/2/right", "complete walk", "event walk step/1/left"}));
    // Track time keeps counting over loops: 0.5 + 0.8 = 1.3. The pose uses 1.3 - 1 = 0.3, where
    // the arm stands at 27 degrees.
    EXPECT_FLOAT_EQ(kit.state->getCurrent(0)->getTrackTime(), 1.3f);
    // The arm turns with the animation time, wrapped to the loop.
    EXPECT_NEAR(kit.skeleton->findBone("arm")->rotation, 27.0f, 1e-3f);
    // A step over more than a loop: each loop's keys, then its completion.
    kit.step(2.2f);
    EXPECT_EQ(kit.take(), (Lines{"event walk step/2/right", "complete walk", "event walk step/1/left",
                                 "event walk step/2/right", "complete walk", "event walk step/1/left"}));
    // From 3.5 to 4.5 this passes 3.75, the loop end at 4 and 4.25.
    kit.step(1.0f);
    EXPECT_EQ(kit.take(), (Lines{"event walk step/2/right", "complete walk", "event walk step/1/left"}));
    EXPECT_EQ(kit.state->setAnimation(0, "missing", true), nullptr);
    EXPECT_EQ(kit.state->setAnimation(-1, "walk", true), nullptr);
    // Track indices have an upper limit too; a huge one is refused with null just like a negative
    // one.
    EXPECT_EQ(kit.state->setAnimation(1 << 20, "walk", true), nullptr);
}

TEST(SpineKit, HugeStepsFireABoundedNumberOfEvents)
{
    Kit kit;
    kit.state->setAnimation(0, "walk", true);
    // Drops "start walk", which would otherwise count towards the first step's limit.
    kit.take();
    kit.state->timeScale = 1e30f;
    // Scaled by 1e30, the first two steps are 1e38 each and still fit a float, while 3e38
    // overflows to infinity. The last step checks that playback carries on after that. The limit
    // below is 2 * 65 + 64 = 194.
    for (float delta : {1e8f, 1e8f, 3e38f, 1.0f}) {
        kit.step(delta);
        const std::vector<std::string> fired = kit.take();
        // Two keys per loop for at most 65 loops, and the last 64 loops' completions.
        EXPECT_LE(fired.size(), 194u) << delta;
    }
    EXPECT_TRUE(std::isfinite(kit.state->getCurrent(0)->getTrackTime()));
}

TEST(SpineKit, SetAnimationWithAMixInterruptsThenEndsTheOldEntry)
{
    Kit kit;
    // The mix belongs to the ordered pair walk to run and must be known before run is set; an
    // unknown animation name is reported with false.
    kit.stateData->setMix("walk", "run", 0.2f);
    EXPECT_FALSE(kit.stateData->setMix("walk", "nothing", 0.2f));
    kit.state->setAnimation(0, "walk", false);
    // Stops at 0.1, short of walk's first key at 0.25, so no event line gets mixed up with the
    // interruption.
    kit.step(0.1f);
    kit.take();
    TrackEntry* run = kit.state->setAnimation(0, "run", false);
    EXPECT_EQ(kit.take(), (Lines{"interrupt walk", "start run"}));
    EXPECT_FLOAT_EQ(run->getMixDuration(), 0.2f);
    ASSERT_NE(run->getMixingFrom(), nullptr);
    // Half-way through the mix the body is half-way to run's pose.
    kit.step(0.1f);
    // Run moves the body 10 over its 0.5 s, so at 0.1 s its own pose is at 2. The mix is at 0.1 /
    // 0.2 = one half, which gives 1.
    EXPECT_NEAR(kit.skeleton->findBone("body")->x, 1.0f, 1e-3f);
    EXPECT_TRUE(kit.take().empty());
    kit.step(0.1f);
    // Walk's time would now be 0.3, past its key at 0.25, yet no event is expected: the mix is
    // complete and the entry ends first.
    EXPECT_EQ(kit.take(), (Lines{"end walk", "dispose walk"}));
    EXPECT_EQ(run->getMixingFrom(), nullptr);
    kit.step(0.4f);
    EXPECT_EQ(kit.take(), Lines{"complete run"});
    // Without a mix the old entry ends at once; clearing ends the current one.
    kit.state->setAnimation(0, "wave", false);
    EXPECT_EQ(kit.take(), (Lines{"interrupt run", "end run", "dispose run", "start wave"}));
    kit.state->clearTrack(0);
    EXPECT_EQ(kit.take(), (Lines{"end wave", "dispose wave"}));
    EXPECT_EQ(kit.state->getCurrent(0), nullptr);
}

TEST(SpineKit, QueuedEntriesStartAfterThePreviousOneOrTheirDelay)
{
    Kit kit;
    kit.state->setAnimation(0, "run", false);
    TrackEntry* walk = kit.state->addAnimation(0, "walk", false, 0);
    // A delay of 0 means "after the previous entry" and becomes run's duration, 0.5. A positive
    // delay, as for wave below, is kept as given.
    EXPECT_FLOAT_EQ(walk->getDelay(), 0.5f);
    TrackEntry* wave = kit.state->addAnimation(0, "wave", true, 0.25f);
    EXPECT_FLOAT_EQ(wave->getDelay(), 0.25f);
    kit.take();
    kit.step(0.6f);
    EXPECT_EQ(kit.take(), (Lines{"complete run", "interrupt run", "end run", "dispose run", "start walk"}));
    // The 0.6 step overshoots run's end by 0.1, and the new entry starts with that remainder, so
    // no time is lost. Walk is read here because the next step disposes of it.
    EXPECT_NEAR(walk->getTrackTime(), 0.1f, 1e-5f);
    kit.step(0.2f);
    // Walk goes from 0.1 to 0.3, past both its key and wave's delay of 0.25; the key is still
    // reported before the interruption.
    EXPECT_EQ(kit.take(), (Lines{"event walk step/1/left", "interrupt walk", "end walk", "dispose walk", "start wave"}));
    // A queued entry that never started is only disposed when the track is replaced.
    kit.state->addAnimation(0, "walk", true, 5);
    kit.state->setAnimation(0, "run", true);
    EXPECT_EQ(kit.take(), (Lines{"dispose walk", "interrupt wave", "end wave", "dispose wave", "start run"}));
    // A delayed first entry waits before its time runs.
    kit.state->addAnimation(1, "walk", false, 0.5f);
    kit.take();
    // After 0.4 the entry is already current but 0.1 of its delay is left, so its time stays 0.
    // The next 0.2 uses that up and leaves 0.1.
    kit.step(0.4f);
    EXPECT_FLOAT_EQ(kit.state->getCurrent(1)->getTrackTime(), 0.0f);
    kit.step(0.2f);
    EXPECT_NEAR(kit.state->getCurrent(1)->getTrackTime(), 0.1f, 1e-5f);
}

TEST(SpineKit, ListenersMayChangeTheTracksWhileEventsAreHandedOut)
{
    Kit kit;
    // Setting an animation from inside a callback must not nest its calls: the lines that follow
    // from it come after "complete run", in order.
    kit.state->setListener([&kit](TrackEntry* entry, EventType type, Event*) {
        kit.log.push_back(std::string(typeName(type)) + " " + entry->getAnimation()->getName());
        if (type == EventType::Complete)
            kit.state->setAnimation(0, "walk", true);
    });
    TrackEntry* run = kit.state->setAnimation(0, "run", false);
    bool ownCalled = false;
    // An entry's own listener is called in addition to the state's, which still logs the same
    // completion.
    run->setListener(EventType::Complete, [&ownCalled](TrackEntry*, Event*) { ownCalled = true; });
    kit.step(0.5f);
    EXPECT_TRUE(ownCalled);
    EXPECT_EQ(kit.take(), (Lines{"start run", "complete run", "interrupt run", "end run", "dispose run", "start walk"}));
    // Clearing reports no completion, so the listener does not start walk again and the track
    // stays empty.
    kit.state->clearTracks();
    EXPECT_EQ(kit.take(), (Lines{"end walk", "dispose walk"}));
    // An entry a listener clears away at its start is not handed out.
    kit.state->setListener([&kit](TrackEntry* entry, EventType type, Event*) {
        if (type == EventType::Start)
            kit.state->clearTrack(entry->getTrackIndex());
    });
    // The entry is gone by the time the call returns, so null comes back in place of a pointer to
    // it. Adding to an empty track starts at once and behaves the same.
    EXPECT_EQ(kit.state->setAnimation(0, "run", false), nullptr);
    EXPECT_EQ(kit.state->addAnimation(2, "run", false, 0), nullptr);
    EXPECT_EQ(kit.state->getCurrent(0), nullptr);
}

TEST(SpineKit, PosesSkinsAndAttachments)
{
    Kit kit;
    Skeleton& skeleton = *kit.skeleton;
    // The arm hangs 5 to the right of the body, which stands 10 up.
    EXPECT_FLOAT_EQ(skeleton.findBone("arm")->worldX, 5.0f);
    // No step has run yet, so these positions show that a new skeleton already has its world
    // transforms.
    EXPECT_FLOAT_EQ(skeleton.findBone("arm")->worldY, 10.0f);
    // Turning the body by 90 degrees takes the arm's offset from (5, 0) to (0, 5); added to the
    // body's (0, 10) this gives (0, 15).
    skeleton.findBone("body")->rotation = 90;
    skeleton.updateWorldTransform();
    EXPECT_NEAR(skeleton.findBone("arm")->worldX, 0.0f, 1e-4f);
    EXPECT_NEAR(skeleton.findBone("arm")->worldY, 15.0f, 1e-4f);

    Slot* body = skeleton.findSlot("body");
    EXPECT_EQ(body->attachment->region->name, "torso");
    EXPECT_TRUE(skeleton.setSkin("armor"));
    // The slot keeps its attachment's name but now shows the new skin's region, through the same
    // Slot pointer.
    EXPECT_EQ(body->attachment->region->name, "torso_armor");
    EXPECT_FALSE(skeleton.setSkin("nobody"));
    EXPECT_EQ(skeleton.getSkin()->getName(), "armor");
    // Attachments missing from the active skin come from the default skin.
    EXPECT_TRUE(skeleton.setAttachment("arm", "fist"));
    EXPECT_FALSE(skeleton.setAttachment("arm", "sword"));
    EXPECT_EQ(skeleton.findSlot("arm")->attachment->name, "fist");

    kit.state->setAnimation(0, "wave", false);
    kit.step(0.6f);
    // At 0.6 wave has passed its attachment key, which replaces the "fist" set directly above.
    EXPECT_EQ(skeleton.findSlot("arm")->attachment->name, "hand");
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(skeleton.findSlot("arm")->attachment->name, "hand");
}

TEST(SpineKit, ScaleAppliesToLengthsAndPositions)
{
    auto atlas = Atlas::createFromFile("hero.atlas");
    SkeletonJson json(atlas.get());
    // Must be set before reading, since the scale goes into the values as they are read. Times are
    // not scaled: walk still lasts 1 s.
    json.scale = 2;
    auto data = json.readSkeletonDataFile("hero.json");
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->bones[2].x, 10.0f);
    EXPECT_FLOAT_EQ(data->bones[2].length, 20.0f);
    EXPECT_FLOAT_EQ(data->findAnimation("walk")->getDuration(), 1.0f);
}

TEST(SpineKit, HostileDataAndAtlasesAreRefused)
{
    auto atlas = Atlas::createFromFile("hero.atlas");
    ASSERT_NE(atlas, nullptr);
    // The brackets balance, so this is well-formed JSON 5000 arrays deep; the reader has to return
    // null and not run out of stack.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // The zero is appended as a char because a literal converted to a string would end there. The
    // reader is given a length for the same reason.
    const std::string withZero = std::string(R"({"bones":[{"name":"a)") + '\0' + R"("}]})";
    const struct {
        std::string text;
        const char* why;
    } refused[] = {
        {"{", "not JSON"},
        {"[]", "not an object"},
        {deep, "nesting"},
        {withZero, "zero byte"},
        {R"({"slots":[]})", "no bones"},
        {R"({"bones":[{"name":"a","parent":"b"}]})", "parent after child"},
        {R"({"bones":[{"name":"a"},{"name":"a"}]})", "bone twice"},
        {R"({"bones":[{"name":"a","x":"1"}]})", "text for a number"},
        {R"({"bones":[{"name":"a","x":1e300}]})", "out of range"},
        {R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"b"}]})", "slot bone"},
        {R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"}],
            "skins":[{"name":"default","attachments":{"s":{"nowhere":{}}}}]})", "region not in atlas"},
        {R"({"bones":[{"name":"a"}],"animations":{"x":{"bones":{"a":{"rotate":[{"time":-1}]}}}}})", "negative time"},
        {R"({"bones":[{"name":"a"}],"animations":{"x":{"bones":{"a":{"spin":[]}}}}})", "unknown timeline"},
        {R"({"bones":[{"name":"a"}],"animations":{"x":{"events":[{"time":0,"name":"none"}]}}})", "unknown event"},
    };
    for (const auto& row : refused) {
        // A fresh reader for each row, so that an error left by an earlier row cannot satisfy the
        // check for a message.
        SkeletonJson json(atlas.get());
        EXPECT_EQ(json.readSkeletonData(row.text.data(), row.text.size()), nullptr) << row.why;
        EXPECT_FALSE(json.getError().empty()) << row.why;
    }
    for (const char* text : {"", "  indented line\n", "page.png\nsize: 1, x\n", "size: 2, 2\n",
                             "page.png\nregion\n  xy: 1\n"})
        EXPECT_EQ(Atlas::parse(text, ""), nullptr) << text;
    EXPECT_EQ(Atlas::createFromFile("missing.atlas"), nullptr);
    const std::string atlasText = readFile("hero.atlas");
    // The second argument is put in front of page names: "res/" and "hero.png" give the path
    // checked below.
    auto parsed = Atlas::parse(atlasText, "res/");
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->getPages().at(0).path, "res/hero.png");
    EXPECT_EQ(parsed->findRegion("fist")->x, 24);
}

TEST(SpineKit, NodesLoadFromFilesOrGiveNull)
{
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile("hero.json", "hero.atlas", 1);
    ASSERT_NE(node, nullptr);
    std::vector<std::string> seen;
    node->setCompleteListener([&seen](TrackEntry* entry) { seen.push_back(entry->getAnimation()->getName()); });
    node->setTimeScale(2);
    node->setAnimation(0, "run", false);
    // With the time scale of 2 this advances 0.5 s, exactly run's length, so one update completes
    // it and also brings the world transforms up to date.
    node->update(0.25f);
    EXPECT_EQ(seen, std::vector<std::string>{"run"});
    EXPECT_NEAR(node->getSkeleton()->findBone("body")->worldX, 10.0f, 1e-4f);
    // The listener refers to the local vector, so it is removed before that goes out of scope.
    node->setCompleteListener(nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("hero.json", "missing.atlas", 1), nullptr);
    EXPECT_EQ(SkeletonAnimation::createWithJsonFile("missing.json", "hero.atlas", 1), nullptr);
    // The atlas loads here, but its text is not a skeleton, so the failure comes from the data
    // reader.
    EXPECT_EQ(SkeletonRenderer::createWithFile("hero.atlas", "hero.atlas", 1), nullptr);
    SkeletonAnimation* empty = SkeletonAnimation::create();
    ASSERT_NE(empty, nullptr);
    // A node without data has no animations or skins to find, and its calls answer null or false.
    EXPECT_EQ(empty->setAnimation(0, "run", false), nullptr);
    EXPECT_FALSE(empty->setSkin("armor"));
}

}  // namespace
