// The process's script engine state with a running scene in a headless GL
// view (480 x 320 frame and design size), and a test-only Lua table "input"
// that injects input as the platform does, through the GL view:
//   input.touches(phase, {id, x, y, id, x, y, ...})   phase "began", "moved", "ended", "cancelled"
//   input.touch(phase, id, x, y)
//   input.key(code, pressed)
//   input.mouse(kind, x, y [, button | scrollX, scrollY])   kind "down", "up", "move", "scroll"
//   input.accel(x, y, z, timestamp)
//   input.accelerometer(on), input.accelerometer_on()  the device's sensor switch
//   input.where(touch) -> x, y (GL), id             of a cc.Touch
//   input.menu_item(tag) -> a new cc.MenuItem; input.activate(item [, enabled])
//   input.layer() -> a new cc.Layer
//   input.write_png(path) -> true when a 2 x 2 PNG file was written
//   input.frames(n)                                    n director frames of 1/60 s
//   input.pixel(x, y) -> r, g, b, a                    of the drawn frame, GL coordinates
//   input.save_frame(name) -> true when the frame was written as PNG into
//                             the folder $DORVANE_FRAMES (set to look at frames)
// Coordinates are frame coordinates, y down; a handler sees GL coordinates
// (y up, 320 - y). The script also gets `scene`, the running scene.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct lua_State;

namespace cc {
class GLViewImpl;
class Scene;
} // namespace cc

class InputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a Lua script file of this folder (harness prelude included).
    testing::AssertionResult runFile(const std::string& name);
    testing::AssertionResult run(const std::string& code, const std::string& name);

    lua_State* L = nullptr;
    cc::GLViewImpl* view = nullptr;
    cc::Scene* scene = nullptr;
};
