// The scene loader in C++: hostile scene and timeline texts refused with
// one logged line each, and the load callback's handler filed with the
// loaded node and released with it.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include "2d/Node.h"
#include "LuaEngine.h"
#include "ScriptHandlerMgr.h"
#include "lua_harness.h"
#include "lua_module_openers.h"
#include "script_state.h"
#include "studio/ActionTimeline.h"
#include "base/Component.h"
#include "studio/CSLoader.h"
#include "studio/ObjectFactory.h"
#include "studio/StudioComponents.h"
#include "studio/StudioReaders.h"
#include "temp_folder.h"

namespace {

// Feeds texts and files to the scene loader, the timeline cache and the scene reader, and checks
// both the objects they return and the lines they print. Refused texts are tables of cases, each a
// text with the reason expected in the log, run by one parameterized test for scenes and one for
// timelines. The remaining tests follow accepted input: cached timelines and their copies,
// components attached to nodes, and a Lua callback that lives as long as its node. Both strings
// are plain pointers, so what they point at must outlive the test run.
struct Refusal {
    const char* text;
    const char* reason;
};

// Each level opens an object and an array, so it adds two to the nesting. With the outer object
// and the innermost one, 70 levels give 2 * 70 + 2 = 142, which is over the limit of 128.
std::string deepNodes(int levels)
{
    std::string text = "{\"node\":";
    for (int i = 0; i < levels; ++i)
        text += "{\"children\":[";
    text += "{}";
    for (int i = 0; i < levels; ++i)
        text += "]}";
    return text + "}";
}

class SceneRefusals : public ::testing::TestWithParam<Refusal> {};

// The whole captured output is compared, not searched, so a second line or any other print fails
// the case as well.
TEST_P(SceneRefusals, GiveNoNodeAndLogOneLine)
{
    testing::internal::CaptureStdout();
    cc::Node* node = cc::CSLoader::getInstance()->loadNodeWithContent(GetParam().text);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(log, std::string("studio scene (content): ") + GetParam().reason + "\n");
}

// Kept at namespace scope because the case below stores only its c_str() pointer.
const std::string kDeep = deepNodes(70);

// The offset counts from 0: the text with the missing brace has 11 characters, so the error lies
// at its end. Messages name the node at fault by its place, as the root, as a child of a named
// node, or as a child of an unnamed one.
INSTANTIATE_TEST_SUITE_P(
    Texts, SceneRefusals,
    ::testing::Values(Refusal{"", "not a scene file"}, Refusal{"  [1]", "not a scene file"},
                      Refusal{"{\"node\": {}", "JSON error at offset 11"},
                      Refusal{kDeep.c_str(), "nested deeper than 128 levels"}, Refusal{"{}", "'node' is missing"},
                      Refusal{"{\"node\": 3}", "'node' of the scene is not an object"},
                      Refusal{"{\"node\": {\"name\": 5}}", "'name' of the root node is not a string"},
                      Refusal{"{\"node\": {\"tag\": 1.5}}", "'tag' of the root node is not an integer"},
                      Refusal{"{\"node\": {\"name\": \"a\", \"children\": [{\"position\": [1]}]}}",
                              "'position' of a child of node 'a' is not a pair of numbers"},
                      Refusal{"{\"node\": {\"children\": [7]}}", "a child of an unnamed node is not an object"},
                      Refusal{"{\"node\": {\"type\": \"Mystery\"}}", "unknown node type 'Mystery'"},
                      Refusal{"{\"node\": {\"opacity\": 300}}", "'opacity' of the root node is not an opacity of 0 .. 255"},
                      Refusal{"{\"node\": {\"color\": [1, 2]}}", "'color' of the root node is not a colour of three bytes"},
                      Refusal{"{\"node\": {\"skins\": []}}", "skins of the root node, which is no bone"},
                      Refusal{"{\"version\": 2, \"node\": {}}", "version 2 is not supported"},
                      Refusal{"{\"version\": \"1\", \"node\": {}}", "'version' of the scene is not a number"}));

// Timeline sections, read through the timeline cache.
class TimelineRefusals : public ::testing::TestWithParam<Refusal> {};

// The name passed with the text serves as the cache key and also appears in the log line. A
// refused text gives no action to the caller.
TEST_P(TimelineRefusals, GiveNoTimelineAndLogOneLine)
{
    auto* cache = ccs::timeline::ActionTimelineCache::getInstance();
    testing::internal::CaptureStdout();
    auto* action = cache->createActionFromContent("t.csb", GetParam().text);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(action, nullptr);
    EXPECT_EQ(log, std::string("studio scene t.csb: ") + GetParam().reason + "\n");
}

// The number in a message is the action tag, which reads as 0 when the text gives none, as in the
// Alpha case. A frame index may equal the duration, so with a duration of 10 the first one refused
// is 11.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimelineRefusals,
    ::testing::Values(
        Refusal{"{\"timeline\": []}", "'timeline' of the scene is not an object"},
        Refusal{"{\"timeline\": {\"duration\": -1}}", "'duration' of the timeline is not a frame count"},
        Refusal{"{\"timeline\": {\"duration\": 10, \"timelines\": [{\"actionTag\": 1, \"property\": \"Position\", "
                "\"frames\": [{\"index\": 11, \"value\": [0, 0]}]}]}}",
                "frame index 11 of timeline 1 Position is outside 0 .. 10"},
        Refusal{"{\"timeline\": {\"timelines\": [{\"property\": \"Glow\"}]}}", "unknown timeline property 'Glow'"},
        Refusal{"{\"timeline\": {\"duration\": 5, \"timelines\": [{\"actionTag\": 1, \"property\": \"Position\", "
                "\"frames\": [{\"value\": \"x\"}]}]}}",
                "'value' of a frame of timeline 1 Position is not a pair of numbers"},
        Refusal{"{\"timeline\": {\"timelines\": [{\"property\": \"Alpha\", \"frames\": [{\"value\": 256}]}]}}",
                "'value' of a frame of timeline 0 Alpha is not an alpha of 0 .. 255"},
        Refusal{"{\"timeline\": {\"animations\": [{\"name\": \"a\", \"end\": \"9\"}]}}",
                "'end' of an animation is not an integer"}));

// The name alone decides whether a text is read: the second call passes "{}" and still gets the
// first timeline. Callers that want to play one get a copy, so the cached one is not changed by
// its use.
TEST(TimelineCache, KeepsOneTimelinePerFileAndHandsOutCopies)
{
    auto* cache = ccs::timeline::ActionTimelineCache::getInstance();
    const std::string text = "{\"timeline\": {\"duration\": 8}}";
    auto* first = cache->loadAnimationActionWithContent("kept.csb", text);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->loadAnimationActionWithContent("kept.csb", "{}"), first) << "cached by name";
    auto* copy = cache->createActionFromContent("kept.csb", text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_EQ(copy->getDuration(), 8);
    cache->removeAction("kept.csb");
    testing::internal::CaptureStdout();
    // After the removal the text is read again. A scene without a timeline section gives null but
    // is no error, so nothing may be logged.
    EXPECT_EQ(cache->loadAnimationActionWithContent("kept.csb", "{}"), nullptr) << "read again: no timeline";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Components made by the object factory go onto the node with the owner's
// action tag, or onto a new empty child of it.
TEST(SceneReaderComponents, AttachAsTheAttachTypeSays)
{
    // Registers a type the scene file can name. The lambda returns the component as a cc::Ref
    // pointer, the common type the factory works with.
    cc::ObjectFactory::getInstance()->registerType(
        cc::ObjectFactory::TInfo("Counter", [] { return static_cast<cc::Ref*>(cc::Component::create()); }));
    TempFolder folder;
    // Of the four components only two can be attached: one has an unknown type, and one names
    // action tag 9, which no node has. Neither may spoil the rest of the scene.
    const std::string file = folder.write(
        "scene.csb", R"({"node": {"name": "root", "children": [{"name": "hero", "actionTag": 5}]},
                         "version": 1,
                         "components": [{"type": "Counter", "name": "steps", "owner": 5},
                                        {"type": "Unknown", "owner": 5}, {"type": "Counter", "owner": 9},
                                        {"type": "ComAttribute", "owner": 5,
                                         "values": {"hp": 12, "speed": 1.5, "boss": true, "title": "king"}}]})");
    auto* reader = ccs::SceneReader::getInstance();
    cc::Node* root = reader->createNodeWithSceneFile(file, ccs::SceneReader::AttachComponentType::RENDER_NODE);
    ASSERT_NE(root, nullptr);
    cc::Node* hero = root->getChildByName("hero");
    EXPECT_NE(hero->getComponent("steps"), nullptr);
    EXPECT_EQ(hero->getChildrenCount(), 0);
    // The file gives this component no name, so it is found under its type name.
    auto* attributes = dynamic_cast<ccs::ComAttribute*>(hero->getComponent("ComAttribute"));
    ASSERT_NE(attributes, nullptr) << "the studio components are known to the factory";
    EXPECT_EQ(attributes->getInt("hp"), 12);
    EXPECT_FLOAT_EQ(attributes->getFloat("speed"), 1.5f);
    EXPECT_TRUE(attributes->getBool("boss"));
    EXPECT_EQ(attributes->getString("title"), "king");

    // The same file is read again with the other attach type. The components now sit on children
    // of the hero, in file order, and no longer on the hero itself.
    root = reader->createNodeWithSceneFile(file, ccs::SceneReader::AttachComponentType::EMPTY_NODE);
    hero = root->getChildByName("hero");
    EXPECT_EQ(hero->getComponent("steps"), nullptr);
    ASSERT_EQ(hero->getChildrenCount(), 2) << "an empty child for each component";
    EXPECT_NE(hero->getChildren().at(0)->getComponent("steps"), nullptr);
    EXPECT_NE(hero->getChildren().at(1)->getComponent("ComAttribute"), nullptr);
    ccs::SceneReader::destroyInstance();
    EXPECT_EQ(reader->getNodeByTag(-1), nullptr) << "the scene is dropped";
}

// The callback given to createNode is filed as a handler under the node. It must stay callable
// while the node lives and be released when the node is freed, or each load would leave a Lua
// function behind.
TEST(LoadCallbacks, TheHandlerLivesAsLongAsTheNode)
{
    lua_State* L = lua_harness::scriptState();
    bind_studio_module(L);
    ASSERT_TRUE(lua_harness::runString(
        L, "loaded = cc.CSLoader:createNode('scenes/hero.csb', function() end) test_done()", "load"));
    lua_getglobal(L, "loaded");
    // tolua gives back an untyped pointer, so it is read as a cc::Ref first and only then cast
    // down to a node.
    auto* node = static_cast<cc::Node*>(static_cast<cc::Ref*>(tolua_tousertype(L, -1, nullptr)));
    lua_pop(L, 1);
    ASSERT_NE(node, nullptr);
    // Keeps the node alive after Lua and the pool let go, so that the test decides when it is
    // freed.
    node->retain();
    const int handler =
        ScriptHandlerMgr::getInstance()->findHandler(node, ScriptHandlerMgr::HandlerKind::CustomHandler);
    ASSERT_NE(handler, 0);
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    ASSERT_TRUE(stack->pushHandlerFunction(handler));
    // A successful push leaves the function on the stack, and it has to be taken off again.
    lua_pop(stack->getLuaState(), 1);

    // The Lua global goes first, then the pool's reference, and last the test's own. Only that
    // last release frees the node and with it the handler.
    ASSERT_TRUE(lua_harness::runString(L, "loaded = nil test_done()", "drop"));
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    node->release();
    EXPECT_FALSE(stack->pushHandlerFunction(handler)) << "released with the node";
}

} // namespace
