// The 3D classes from Lua, in the script engine's state with the module
// openers run, over small OBJ and PNG fixtures written here.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

#include "2d/Director.h"
#include "3d/Mesh.h"
#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "base/Scheduler.h"
#include "fixture_3d.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

// One Lua state serves all tests here: the static is set on the first call, so the module openers
// run once. Globals a script leaves behind are visible to later tests, which is why the tests
// below set theirs to nil when done.
lua_State* state3d()
{
    static lua_State* state = [] {
        lua_State* L = lua_harness::scriptState();
        register_script_modules(L, kModuleOpeners);
        return L;
    }();
    return state;
}

TEST(Bindings3D, ValueClasses) { EXPECT_TRUE(lua_harness::runFile(state3d(), "value_classes.lua")); }

// Gives each test its own folder of fixture files while the Lua state stays shared.
class Bindings3DFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running against missing files.
        ASSERT_TRUE(write3dFixtures(folder));
        // The trailing slash lets scripts append a file name directly. Each SetUp overwrites the
        // global, so it names the current test's folder and not an earlier one.
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "FIXTURES");
    }

    TempFolder folder;
    lua_State* L = state3d();
};

TEST_F(Bindings3DFiles, ClassesOverFixtures) { EXPECT_TRUE(lua_harness::runFile(L, "classes_3d.lua")); }

// Mesh:draw reads its flags and light mask as unsigned 32-bit values: a full
// mask arrives whole, larger numbers keep their low 32 bits.
TEST_F(Bindings3DFiles, MeshDrawPassesUnsignedFlagsAndLightMask)
{
    // flags and mask are Lua expressions pasted into the script. 2^32 + 3 loses its 2^32 and
    // leaves 3, -1 wraps to all ones, and 5.9 drops its fraction.
    const struct {
        const char* flags;
        const char* mask;
        uint32_t expectedFlags;
        unsigned int expectedMask;
    } cases[] = {
        {"4294967295", "4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"2^31", "2^32 + 3", 0x80000000u, 3u},
        {"-1", "5.9", 0xFFFFFFFFu, 5u},
    };
    for (const auto& c : cases) {
        // `drawn` is a global so that the C++ side can fetch the mesh after the chunk has ended.
        // The script also checks that draw returns the mesh itself.
        const std::string code = std::string("drawn = cc.Sprite3D:create(FIXTURES .. \"model.obj\"):getMesh()\n"
                                             "expect_eq(drawn:draw(nil, 0, {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}, ") +
                                 c.flags + ", " + c.mask + ", {x = 1, y = 1, z = 1, w = 1}, false), drawn, \"draw\")\n"
                                 "test_done()";
        SCOPED_TRACE(std::string("flags ") + c.flags + ", mask " + c.mask);
        EXPECT_TRUE(lua_harness::runString(L, code, "draw"));
        lua_getglobal(L, "drawn");
        // A negative index is fine here: the reader turns it into an absolute one before it looks
        // at the value.
        auto* mesh = static_cast<cc::Mesh*>(tolua_tousertype(L, -1, nullptr));
        // Popped before the assertion, so a failure leaves the shared stack balanced. The pointer
        // is the object's address, not a stack slot, and the global still holds the handle.
        lua_pop(L, 1);
        ASSERT_NE(mesh, nullptr);
        // Each case creates its own sprite, so the count is expected to show just this one call.
        EXPECT_EQ(mesh->getDrawCount(), 1) << c.flags;
        EXPECT_EQ(mesh->getLastDrawFlags(), c.expectedFlags) << c.flags;
        EXPECT_EQ(mesh->getLastDrawLightMask(), c.expectedMask) << c.mask;
    }
    // The state outlives the test; without this the handle would stay reachable for later ones.
    lua_pushnil(L);
    lua_setglobal(L, "drawn");
}

// createAsync hands the sprite over in a later frame, once.
TEST_F(Bindings3DFiles, AsynchronousSprites)
{
    // Covers both forms, with and without a texture path. Results go into a global because a
    // separate chunk reads them later. The missing model stores `sprite == nil` rather than the
    // sprite: assigning nil to a table field would look the same as a callback that never ran.
    ASSERT_TRUE(lua_harness::runString(L, R"(
        async_results = {}
        local back = cc.Sprite3D:createAsync(FIXTURES .. "model.obj", function(sprite)
          async_results[#async_results + 1] = sprite
        end)
        expect_eq(back, cc.Sprite3D, "returns the class table")
        cc.Sprite3D:createAsync(FIXTURES .. "missing.obj", FIXTURES .. "skin.png", function(sprite)
          async_results.missing = sprite == nil
        end)
        expect_eq(#async_results, 0, "nothing before the frame")
        expect_error(function() cc.Sprite3D:createAsync({}, function() end) end,
                     "cc.Sprite3D:createAsync has wrong number of arguments: 2, was expecting 3", "path not a string")
        test_done())", "start"));
    // Runs the queued main-thread functions twice, standing in for two frames. The second pass
    // would also run a callback queued again by the first, so the count of one checked below
    // covers repeats.
    cc::Director::getInstance()->getScheduler()->runFunctionsInMainThread();
    cc::Director::getInstance()->getScheduler()->runFunctionsInMainThread();
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_eq(#async_results, 1, "one call")
        expect_eq(tolua.type(async_results[1]), "cc.Sprite3D", "the sprite")
        expect_eq(async_results[1]:getMeshCount(), 2, "with its meshes")
        expect_eq(async_results.missing, true, "nil for a model that does not read")
        test_done())", "check"));
}

// An animation a script creates and keeps in a variable plays frames later
// (the pool drained in between): the animation cache holds it, and creating
// it again gives the same object. Once the director purges its caches, the
// script's handle reads as no object.
TEST_F(Bindings3DFiles, Animation3DKeptForLaterFrames)
{
    // Stands in for the end of a frame: objects held by nothing but the autorelease pool are freed
    // here.
    auto drain = [] { cc::PoolManager::getInstance()->getCurrentPool()->clear(); };
    ASSERT_TRUE(lua_harness::runString(L, std::string("strip = '") + DORVANE_3D_DATA + R"(/strip.gltf'
        bend = cc.Animation3D:create(strip, "bend")
        expect_eq(tolua.type(bend), "cc.Animation3D", "made")
        test_done())", "create"));
    // Two drains, so that survival cannot depend on a reference left in the pool by creation.
    drain();
    drain();
    // Creating the same animation again must give the handle kept from the first chunk. The purge
    // comes last, while the action made from the animation may still be in the pool.
    ASSERT_TRUE(lua_harness::runString(L, R"(
        expect_eq(cc.Animation3D:create(strip, "bend"), bend, "the same object")
        local action = cc.Animate3D:create(bend)
        expect_eq(tolua.type(action), "cc.Animate3D", "plays the kept animation")
        expect_eq(action:getDuration(), 1, "its whole second")
        cc.Director:getInstance():purgeCachedData()
        test_done())", "play"));
    // Releases what the chunk left in the pool, the action included, before the handle is expected
    // to be dead.
    drain();
    // pcall turns the expected error into a value to inspect. The final `true` of find asks for a
    // plain text search, so no character of the message is read as a pattern.
    EXPECT_TRUE(lua_harness::runString(L, R"(
        local ok, message = pcall(bend.getDuration, bend)
        expect_eq(ok, false, "purged: no object")
        expect_true(message:find("self is not a valid", 1, true) ~= nil, message)
        bend, strip = nil, nil
        test_done())", "purged"));
}

// An attach node that a script takes off its sprite by node removal stays a
// live object until the sprite makes the next node for its bone; then it is
// freed (unless held elsewhere) and the script's handle reads as no object.
// removeAttachNode frees it at once.
TEST_F(Bindings3DFiles, AttachNodeTakenOffItsSprite)
{
    // freedAtOnce selects which check runs after the first drain. The last row gives the node a
    // new parent, `keep`, and retains that parent so both survive the drains.
    const struct {
        const char* removal;
        bool freedAtOnce;
    } cases[] = {
        {"attach:removeFromParent()", false},
        {"sprite:removeChild(attach)", false},
        {"sprite:removeAllChildren()", false},
        {"sprite:removeAttachNode('tip')", true},
        {"sprite:removeAllAttachNode()", true},
        {"attach:removeFromParent() keep = cc.Node:create() keep:addChild(attach) keep:retain()", false},
    };
    auto drain = [] { cc::PoolManager::getInstance()->getCurrentPool()->clear(); };
    // Lua fragments pasted into the chunks below. `freed` expects the call to raise an error;
    // `live` makes the same call bare, so an error there fails the chunk.
    const std::string freed = R"(
        local ok, message = pcall(attach.getNodeToParentTransform, attach)
        expect_eq(ok, false, "the freed node is no object")
        expect_true(message:find("self is not a valid", 1, true) ~= nil, message)
    )";
    const std::string live = "attach:getNodeToParentTransform()\n";
    // Each case runs three chunks with a drain after each: make and remove the node, ask for the
    // bone's node again, then check what became of the first one.
    for (const auto& c : cases) {
        // The retain keeps the sprite alive across the drains and is paired with the release in
        // the last chunk.
        const std::string made = std::string("sprite = cc.Sprite3D:create('") + DORVANE_3D_DATA + "/strip.gltf')\n" +
                                 "sprite:retain()\n"
                                 "attach = sprite:getAttachNode('tip')\n"
                                 "expect_eq(attach:getParent(), sprite, 'attached')\n" +
                                 c.removal + "\ntest_done()";
        SCOPED_TRACE(c.removal);
        // A failure skips to the next case instead of ending the test as ASSERT would, after
        // emptying the pool so this case's objects do not carry over.
        if (!lua_harness::runString(L, made, c.removal)) {
            ADD_FAILURE() << "the attached node is not made";
            drain();
            continue;
        }
        drain();
        // The state of the old node is checked first, because the getAttachNode call that follows
        // is what lets go of it.
        const std::string remade = (c.freedAtOnce ? freed : live) + R"(
            again = sprite:getAttachNode("tip")
            expect_true(again ~= attach, "a new node")
            expect_eq(again:getParent(), sprite, "on the sprite")
            expect_eq(sprite:getAttachNode("tip"), again, "and kept")
            test_done())";
        if (!lua_harness::runString(L, remade, c.removal)) {
            ADD_FAILURE() << "the node is not made again";
            drain();
            continue;
        }
        drain();
        // `keep` is set by the last row alone, so the other rows take the else branch and expect
        // the old node to be gone. The replacement node is used before the sprite's release, and
        // all four globals are cleared so that the next case starts without a `keep`.
        const std::string after = "if keep then\n"
                                  "  expect_eq(attach:getParent(), keep, 'a node moved elsewhere stays there')\n"
                                  "  keep:release()\n"
                                  "else\n" +
                                  freed + R"(
            end
            again:getNodeToParentTransform()
            sprite:release()
            sprite, attach, again, keep = nil, nil, nil, nil
            test_done())";
        EXPECT_TRUE(lua_harness::runString(L, after, c.removal));
        drain();
    }
}

} // namespace
