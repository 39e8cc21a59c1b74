// Links scripts set between engine objects (links.lua), run in the script
// engine's state, where a freed object's Lua values are detached, with the
// studio and builder modules opened as the program opens them.
#include <gtest/gtest.h>

#include <string>

#include "lua_harness.h"
#include "lua_module_openers.h"
#include "script_state.h"

namespace {

TEST(ScriptLinks, HeldRefusedOrClearedWithTheObject)
{
    lua_State* L = lua_harness::scriptState();
    bind_studio_module(L);
    bind_ui_module(L);
    bind_extension_module(L);
    bind_ccb_module(L);
    EXPECT_TRUE(lua_harness::runFile(L, "links.lua"));
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// list_holders.lua: each row's loop is refused by addChild with one log line.
TEST(ScriptLinks, ListHoldersRefuseLoopsWithALogLine)
{
    lua_State* L = lua_harness::scriptState();
    bind_studio_module(L);
    testing::internal::CaptureStdout();
    const testing::AssertionResult ran = lua_harness::runFile(L, "list_holders.lua");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    lua_getglobal(L, "list_holder_rows");
    const auto rows = static_cast<size_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    EXPECT_GE(rows, 10u);
    EXPECT_EQ(countOf(log, "Node::addChild - child is null, already added, the node itself or one that holds it\n"), rows)
        << log;
    for (const char* line : {"Node::setParent - the parent holds the node: refused\n",
                             "ProtectedNode::addProtectedChild - child is null, already added, the node itself or one "
                             "that holds it\n",
                             "TransitionScene::initWithDuration - a scene holds the transition: refused\n"})
        EXPECT_GE(countOf(log, line), 1u) << line << log;
}

} // namespace
