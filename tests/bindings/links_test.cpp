// Links scripts set between engine objects (links.lua), run in the script
// engine's state, where a freed object's Lua values are detached, with the
// studio and builder modules opened as the program opens them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "renderer/Image.h"
#include "temp_folder.h"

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

// list_holders.lua: each row's loop is refused by addChild with one log line
// of its own, printed after the row's name; the rows are those of the
// script's table, every one run.
TEST(ScriptLinks, ListHoldersRefuseLoopsWithALogLine)
{
    lua_State* L = lua_harness::scriptState();
    bind_studio_module(L);
    bind_ui_module(L);
    bind_extension_module(L);
    TempFolder folder;
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    cc::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8));
    ASSERT_TRUE(image.saveToFile(folder.file("p.png"), false));
    lua_pushstring(L, (folder.path() + "/").c_str());
    lua_setglobal(L, "FIXTURES");
    testing::internal::CaptureStdout();
    const testing::AssertionResult ran = lua_harness::runFile(L, "list_holders.lua");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);

    // The rows the script's table names, from its text.
    std::ifstream file("list_holders.lua");
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> named;
    const std::regex rowName(R"re(\n  \{"([^"]+)", function\(\))re");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), rowName); it != std::sregex_iterator(); ++it)
        named.push_back((*it)[1]);
    EXPECT_GE(named.size(), 20u) << "the rows of list_holders.lua are read from its text";

    const std::string refusal = "Node::addChild - child is null, already added, the node itself or one that holds it\n";
    const std::string marker = "list holder row: ";
    const size_t end = log.find("list holder rows end\n");
    ASSERT_NE(end, std::string::npos) << log;
    std::vector<std::string> seen;
    for (size_t at = log.find(marker); at != std::string::npos && at < end;) {
        const size_t nameEnd = log.find('\n', at);
        const std::string name = log.substr(at + marker.size(), nameEnd - at - marker.size());
        const size_t next = std::min(log.find(marker, nameEnd), end);
        EXPECT_EQ(countOf(log.substr(nameEnd, next - nameEnd), refusal), 1u) << name << ":\n" << log.substr(at, next - at);
        seen.push_back(name);
        at = next;
    }
    EXPECT_EQ(seen, named);
    for (const char* line : {"Node::setParent - the parent holds the node: refused\n",
                             "ProtectedNode::addProtectedChild - child is null, already added, the node itself or one "
                             "that holds it\n",
                             "TransitionScene::initWithDuration - a scene holds the transition: refused\n"})
        EXPECT_GE(countOf(log, line), 1u) << line << log;
}

} // namespace
