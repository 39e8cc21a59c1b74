// Listeners, legacy layer input and script handlers, driven by input that
// the GL view dispatches and by director frames.
#include "input_fixture.h"

namespace {

TEST_F(InputTest, ListenerBridges) { EXPECT_TRUE(runFile("listeners.lua")); }

} // namespace
