// Menus and their items on touches injected through the GL view.
#include "input_fixture.h"

namespace {

TEST_F(InputTest, MenusFollowInjectedTouches) { EXPECT_TRUE(runFile("menus.lua")); }

} // namespace
