// The studio components: attributes read from a file, the render
// component's node in its owner, and the audio component's file.
#include <gtest/gtest.h>

#include "2d/Node.h"
#include "studio/StudioComponents.h"

namespace {

using namespace ccs;

// Checks three components on their own, without a scene. Attributes come from a JSON file and
// replace values set before it: "lives" goes from 1 to 3. A missing key gives the caller's
// default, or 0 without one, and a refused file leaves the earlier values in place.
TEST(StudioComponents, AttributesComeFromAJsonFileWithTheirKinds)
{
    ComAttribute* attributes = ComAttribute::create();
    attributes->setInt("lives", 1);
    ASSERT_TRUE(attributes->parse("armatures/attributes.json"));
    EXPECT_EQ(attributes->getString("name"), "knight");
    EXPECT_FLOAT_EQ(attributes->getFloat("speed"), 2.5f);
    EXPECT_EQ(attributes->getInt("lives"), 3);
    EXPECT_TRUE(attributes->getBool("boss"));
    EXPECT_EQ(attributes->getString("tags", "none"), "none") << "arrays are skipped";
    EXPECT_EQ(attributes->getInt("nothing", 9), 9);
    EXPECT_EQ(attributes->getInt("absent"), 0);
    EXPECT_FALSE(attributes->parse("armatures/truncated.json"));
    EXPECT_FALSE(attributes->parse("armatures/deep.json"));
    EXPECT_EQ(attributes->getString("name"), "knight") << "a refused file changes nothing";
}

// The component brings its node into the owner when added and takes it out when removed, so the
// node's parent follows the component's place.
TEST(StudioComponents, TheRenderNodeJoinsAndLeavesTheOwner)
{
    cc::Node* owner = cc::Node::create();
    cc::Node* shown = cc::Node::create();
    ComRender* render = ComRender::create(shown, "look");
    EXPECT_EQ(render->getName(), "look");
    ASSERT_TRUE(owner->addComponent(render));
    EXPECT_EQ(shown->getParent(), owner);
    owner->removeComponent(render);
    EXPECT_EQ(shown->getParent(), nullptr);
}

// Preloading replaces the stored file and also resets the loop flag, so setLoop() has to come
// after it.
TEST(StudioComponents, AudioKeepsItsFileAndLoopFlag)
{
    ComAudio* audio = ComAudio::create();
    audio->setFile("sound/missing.ogg");
    audio->setLoop(true);
    EXPECT_STREQ(audio->getFile(), "sound/missing.ogg");
    EXPECT_TRUE(audio->isLoop());
    audio->preloadEffect("sound/other.ogg");
    EXPECT_STREQ(audio->getFile(), "sound/other.ogg");
    EXPECT_FALSE(audio->isLoop());
}

} // namespace
