// The Lua side of the border images and the blurred screenshot, run in the
// Lua engine's own state with the game modules registered.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include "2d/Director.h"
#include "border_support.h"
#include "lua_harness.h"
#include "renderer/Image.h"

using border_test::drawFrame;
using border_test::gameLuaState;

namespace {

// Entries of the handler-id table: handlers filed and not yet released.
int filedHandlers(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++count;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

} // namespace

TEST(BorderImageLua, PiecesTexturesAndErrors)
{
    border_test::TempFolder folder;
    border_test::writeMaskPng(folder.file("a.png"), 4, 3, std::vector<uint8_t>(12, 0));
    border_test::writeMaskPng(folder.file("b.png"), 2, 2, std::vector<uint8_t>(4, 255));
    lua_State* L = gameLuaState();
    lua_pushstring(L, folder.path().c_str());
    lua_setglobal(L, "piece_folder");
    const int handlers = filedHandlers(L);
    EXPECT_TRUE(lua_harness::runFile(L, "border_image.lua"));
    EXPECT_EQ(filedHandlers(L), handlers) << "each handler is released after its call";
}

TEST(GaussianBlurLua, DefaultFactorOneCaptureAndNoOps)
{
    ASSERT_TRUE(border_test::useFrame(1000, 600)) << "no headless GL context";
    border_test::showFills({{0, 0, 1000, 600, 30, 60, 90}});
    lua_State* L = gameLuaState();
    const int handlers = filedHandlers(L);

    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        results = {}
        MyLua:GaussianBlur(function(ok, image)
          image:retain()
          results[#results + 1] = { ok = ok, image = image, type = tolua.type(image) }
        end)
        MyLua:GaussianBlur(function() results[#results + 1] = "second" end)
        expect_eq(select("#", MyLua:GaussianBlur(5)), 0, "no-op returns nothing")
        expect_eq(#results, 0, "nothing before the frame")
        test_done()
    )lua"));
    drawFrame();
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(#results, 1, "only the first handler")
        expect_eq(results[1].ok, true, "flag")
        expect_eq(results[1].type, "cc.Image", "image type")
        captured = results[1].image
        test_done()
    )lua"));
    lua_getglobal(L, "captured");
    auto* image = static_cast<cc::Image*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 250);
    EXPECT_EQ(image->getHeight(), 150);
    EXPECT_EQ(image->getData()[0], 30);
    EXPECT_EQ(filedHandlers(L), handlers) << "both handlers released";

    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        captured:release()
        captured = nil
        late = {}
        MyLua:GaussianBlur(function() late[#late + 1] = "text factor" end, "x")
        for _, factor in ipairs({0, -2, 601}) do
          MyLua:GaussianBlur(function(...)
            local ok, image = ...
            late[#late + 1] = string.format("factor %d: %d values, %s, %s", factor, select("#", ...),
                                            tostring(ok), tostring(image))
          end, factor)
        end
        expect_eq(#late, 0, "refusals are answered in the next frame")
        test_done()
    )lua"));
    drawFrame();
    EXPECT_EQ(filedHandlers(L), handlers) << "refused handlers are released";
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(table.concat(late, "; "), "factor 0: 2 values, false, nil; factor -2: 2 values, false, nil; "
                  .. "factor 601: 2 values, false, nil", "refused factors get false and nil, the text one nothing")
        late = {}
        MyLua:GaussianBlur(function(ok, image) late[#late + 1] = image end, 3)
        test_done()
    )lua"));
    drawFrame();
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(#late, 1, "explicit factor")
        test_done()
    )lua"));
}
