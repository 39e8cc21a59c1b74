// The Lua side of the border images and the blurred screenshot, run in the
// Lua engine's own state with the game modules registered.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "2d/Director.h"
#include "captured_stdout.h"
#include "border_support.h"
#include "lua_harness.h"
#include "peak_memory.h"
#include "renderer/Image.h"

using border_test::drawFrame;
using border_test::gameLuaState;

namespace {

// Entries of the handler-id table: handlers filed and not yet released.
int filedHandlers(lua_State* L)
{
    // The engine's state must already have filed this table, because lua_next needs a table below
    // the key.
    lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++count;
        // Popping the value leaves the key on top, which lua_next takes to find the next entry. At
        // the end it pops the key itself, so the final pop of the table leaves the stack as it was
        // found.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

// What the sanitizer build's quarantine may hold of freed blocks, in MiB.
constexpr double kQuarantineMiB = static_cast<double>(kQuarantineBytes >> 20);

} // namespace

// Composers made by `new` and the textures handed to handlers are the
// script's: released, or dropped and collected, they give their memory back.
// Each round makes 40 composers of two 512 x 512 pieces of noise (0.5 MiB of
// masks) and a texture over both: about 20 MiB kept per round when they
// stay. After the first round, two more rounds reuse what it gave back.
TEST(BorderImageLua, ComposersAndTexturesGoBackReleasedOrDropped)
{
    border_test::TempFolder folder;
    // A fixed seed gives the same noise on each run, so the memory figures stay comparable.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(512 * 512);
    for (uint8_t& value : noise)
        value = static_cast<uint8_t>(1 + random() % 254);
    border_test::writeMaskPng(folder.file("noise.png"), 512, 512, noise);
    lua_State* L = gameLuaState();
    lua_pushstring(L, folder.path().c_str());
    lua_setglobal(L, "piece_folder");
    // With release false nothing is given back by hand, so the round relies on the full
    // collections at its end to finalize the dropped composers and textures.
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        function compose_round(release)
          for i = 1, 40 do
            local border = BorderImage:new()
            border:addPieceImage({{path = piece_folder .. "/noise.png", pos = {x = 0, y = 0}, id = 1},
                                  {path = piece_folder .. "/noise.png", pos = {x = 512, y = 0}, id = 2}})
            border:getTexture({1, 2}, function(texture) if release then texture:release() end end)
            if release then border:release() end
          end
          for i = 1, 4 do collectgarbage() end
        end
        test_done()
    )lua"));

    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "released" : "dropped");
        const std::string round = std::string("compose_round(") + (release ? "true" : "false") + ") test_done()";
        // Output is captured so that it can be searched below for a refused release, which would
        // show up in the log rather than as a Lua error.
        CapturedStdout output;
        const double before = residentMiB();
        ASSERT_TRUE(lua_harness::runString(L, round));
        const double first = residentMiB();
        ASSERT_TRUE(lua_harness::runString(L, round));
        ASSERT_TRUE(lua_harness::runString(L, round));
        const double third = residentMiB();
        const std::string log = output.take();
        EXPECT_EQ(log.find("release refused"), std::string::npos) << log.substr(0, 400);
        // Composers released one by one free their masks before the next is made, so even the
        // first round must stay small. Dropped ones may pile up until the collections run, so for
        // them the growth after the first round is what counts.
        if (release) {
            EXPECT_LT(first - before, 10.0 + kQuarantineMiB) << "MiB kept by 40 composers released one by one";
        }
        // Two leaking rounds would add about 40 MiB, far above the 10 MiB allowed for noise
        // besides the quarantine.
        EXPECT_LT(third - first, 10.0 + kQuarantineMiB) << "MiB added by two more rounds of 40 composers";
    }
}

TEST(BorderImageLua, PiecesTexturesAndErrors)
{
    border_test::TempFolder folder;
    border_test::writeMaskPng(folder.file("a.png"), 4, 3, std::vector<uint8_t>(12, 0));
    border_test::writeMaskPng(folder.file("b.png"), 2, 2, std::vector<uint8_t>(4, 255));
    lua_State* L = gameLuaState();
    lua_pushstring(L, folder.path().c_str());
    lua_setglobal(L, "piece_folder");
    // The Lua state is shared by the tests in this process, so the count is compared with its
    // value at the start and not with zero.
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

    // The handler retains the image so that it outlives the call. The second request comes before
    // the frame has served the first: its handler is never called but must still be released. A
    // call without a function does nothing.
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
    // This frame first draws the new scene's fill and then answers the pending request.
    drawFrame();
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(#results, 1, "only the first handler")
        expect_eq(results[1].ok, true, "flag")
        expect_eq(results[1].type, "cc.Image", "image type")
        captured = results[1].image
        test_done()
    )lua"));
    lua_getglobal(L, "captured");
    // The pointer stays valid after the pop because the global and the handler's retain still hold
    // the image.
    auto* image = static_cast<cc::Image*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(image, nullptr);
    // With no factor given, each side is a quarter of the frame: 1000 / 4 = 250 and 600 / 4 = 150.
    EXPECT_EQ(image->getWidth(), 250);
    EXPECT_EQ(image->getHeight(), 150);
    // Blurring a single flat colour leaves it unchanged, so red is still the fill's 30.
    EXPECT_EQ(image->getData()[0], 30);
    EXPECT_EQ(filedHandlers(L), handlers) << "both handlers released";

    // The release balances the handler's retain. Factor 601 is one more than the frame's height of
    // 600, so dividing by it would leave no whole row. Zero and negative factors are refused in
    // the same way, while a text factor makes the call a no-op.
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
    // The joined string also checks that the refusals arrive in the order asked, with two values
    // each, and that the text factor's handler stays silent. The new request then shows that
    // refusals do not block a later capture.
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
