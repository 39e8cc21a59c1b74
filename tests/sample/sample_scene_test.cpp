// The sample's scene (samples/hello/src/game/scene.lua) built in the test's
// own script state with a running headless view (tests/events/input_fixture.h)
// and every module opener run, so that touches can be injected as the
// platform would: a tap on its ccui button drops one more crate.
#include "input_fixture.h"

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"

#include <lua.hpp>

namespace {

class SampleScene : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        static const bool opened = (register_script_modules(L, kModuleOpeners), true);
        (void)opened;
        lua_pushstring(L, DORVANE_SOURCE_DIR "/samples/hello");
        lua_setglobal(L, "SAMPLE");
    }
};

TEST_F(SampleScene, InjectedTapOnTheButtonDropsACrate) { EXPECT_TRUE(runFile("button_press.lua")); }

} // namespace
