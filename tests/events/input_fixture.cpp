/*
 * Gives Lua test scripts a global `input` table that feeds touches, keys, mouse events and
 * acceleration into the GL view, steps frames and reads back what was drawn. The events enter
 * through the view's own handle methods, so scripts exercise the engine's dispatch instead of
 * calling listeners directly. SetUp() installs a new view and scene in the shared Director before
 * it publishes `input` and `scene` to the Lua state. TearDown() then clears listeners, children
 * and Lua references, because the Director carries over from one test to the next.
 */
#include "input_fixture.h"

#include "script_state.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Layer.h"
#include "2d/MenuItem.h"
#include "2d/Scene.h"
#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "lua_harness.h"
#include "platform/Device.h"
#include "renderer/Image.h"

#include <GL/glew.h>
#include <lua.hpp>
#include <tolua++.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Looked up on every call instead of being kept, because each test installs a new view.
cc::GLView* currentView() { return cc::Director::getInstance()->getOpenGLView(); }

// The position in the list is the number that sendTouches() switches on, so "moved" gives 1. Both
// orders must stay in step. An unknown name raises a Lua error, which does not return here.
int phaseOf(lua_State* L, int index)
{
    const char* names[] = {"began", "moved", "ended", "cancelled"};
    const char* phase = luaL_checkstring(L, index);
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(phase, names[i]) == 0)
            return i;
    return luaL_error(L, "unknown touch phase %s", phase);
}

// The three vectors are parallel and must have the same length, as the count is taken from ids
// alone. All touches go to the view in one call, as one event with several fingers.
void sendTouches(int phase, std::vector<intptr_t>& ids, std::vector<float>& xs, std::vector<float>& ys)
{
    cc::GLView* view = currentView();
    const int n = static_cast<int>(ids.size());
    switch (phase) {
    case 0: view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data()); break;
    case 1: view->handleTouchesMove(n, ids.data(), xs.data(), ys.data()); break;
    case 2: view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data()); break;
    default: view->handleTouchesCancel(n, ids.data(), xs.data(), ys.data()); break;
    }
}

int inputTouches(lua_State* L)
{
    const int phase = phaseOf(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    const int n = static_cast<int>(lua_objlen(L, 2));
    // The table is flat: id, x, y, id, x, y. An incomplete last group is ignored: 7 values give
    // the touches at 1 and 4, and i = 7 stops the loop because 9 > 7.
    for (int i = 1; i + 2 <= n; i += 3) {
        lua_rawgeti(L, 2, i);
        lua_rawgeti(L, 2, i + 1);
        lua_rawgeti(L, 2, i + 2);
        ids.push_back(static_cast<intptr_t>(lua_tointeger(L, -3)));
        xs.push_back(static_cast<float>(lua_tonumber(L, -2)));
        ys.push_back(static_cast<float>(lua_tonumber(L, -1)));
        // Keeps the stack level, so a long list of touches cannot overflow it and -3, -2 and -1
        // always mean id, x and y.
        lua_pop(L, 3);
    }
    sendTouches(phase, ids, xs, ys);
    return 0;
}

int inputTouch(lua_State* L)
{
    const int phase = phaseOf(L, 1);
    std::vector<intptr_t> ids{static_cast<intptr_t>(luaL_checkinteger(L, 2))};
    std::vector<float> xs{static_cast<float>(luaL_checknumber(L, 3))};
    std::vector<float> ys{static_cast<float>(luaL_checknumber(L, 4))};
    sendTouches(phase, ids, xs, ys);
    return 0;
}

int inputKey(lua_State* L)
{
    currentView()->handleKey(static_cast<int>(luaL_checkinteger(L, 1)), lua_toboolean(L, 2) != 0);
    return 0;
}

int inputMouse(lua_State* L)
{
    const std::string kind = luaL_checkstring(L, 1);
    const float x = static_cast<float>(luaL_checknumber(L, 2));
    const float y = static_cast<float>(luaL_checknumber(L, 3));
    cc::GLView* view = currentView();
    // Button and scroll amounts are optional and default to 0, while the position is required for
    // every kind.
    if (kind == "down")
        view->handleMouseDown(x, y, static_cast<int>(luaL_optinteger(L, 4, 0)));
    else if (kind == "up")
        view->handleMouseUp(x, y, static_cast<int>(luaL_optinteger(L, 4, 0)));
    else if (kind == "move")
        view->handleMouseMove(x, y);
    else if (kind == "scroll")
        view->handleMouseScroll(x, y, static_cast<float>(luaL_optnumber(L, 4, 0)),
                                static_cast<float>(luaL_optnumber(L, 5, 0)));
    else
        return luaL_error(L, "unknown mouse event %s", kind.c_str());
    return 0;
}

int inputAccel(lua_State* L)
{
    currentView()->handleAcceleration(luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3),
                                      luaL_optnumber(L, 4, 0));
    return 0;
}

// cc.Touch has no methods of its own yet: location (GL) and id of a touch.
int inputWhere(lua_State* L)
{
    // The null is what tolua returns when the argument is missing, so that case ends in the error
    // below.
    auto* touch = static_cast<cc::Touch*>(tolua_tousertype(L, 1, nullptr));
    if (!touch)
        return luaL_error(L, "not a touch");
    const cc::Vec2 location = touch->getLocation();
    lua_pushnumber(L, location.x);
    lua_pushnumber(L, location.y);
    lua_pushinteger(L, touch->getID());
    return 3;
}

// A menu item with a tag (cc.MenuItem has no constructor bound yet), and
// its activation as a menu does it.
int inputMenuItem(lua_State* L)
{
    auto* item = cc::MenuItem::create();
    item->setTag(static_cast<int>(luaL_optinteger(L, 1, 0)));
    push_lua_object<cc::MenuItem>(L, "cc.MenuItem", item);
    return 1;
}

int inputActivate(lua_State* L)
{
    auto* item = static_cast<cc::MenuItem*>(tolua_tousertype(L, 1, nullptr));
    if (!item)
        return luaL_error(L, "not a menu item");
    // Counting the arguments tells a missing flag from false: without one the item keeps its
    // state, and with false it is disabled before the activation is tried.
    if (lua_gettop(L) >= 2)
        item->setEnabled(lua_toboolean(L, 2) != 0);
    item->activate();
    return 0;
}

// A new layer (cc.Layer has no constructor bound yet).
int inputLayer(lua_State* L)
{
    push_lua_object<cc::Layer>(L, "cc.Layer", cc::Layer::create());
    return 1;
}

// A 2 x 2 RGBA PNG file at the path.
int inputWritePng(lua_State* L)
{
    // Red, green, blue and white, all opaque: 2 x 2 pixels of 4 bytes each make the 16.
    const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    cc::Image image;
    const bool ok = image.initWithRawData(pixels, sizeof pixels, 2, 2, 8) && image.saveToFile(luaL_checkstring(L, 1), false);
    lua_pushboolean(L, ok);
    return 1;
}

// The platform switches its sensor with Device; tests may do it directly.
int inputAccelerometer(lua_State* L)
{
    cc::Device::setAccelerometerEnabled(lua_toboolean(L, 1) != 0);
    return 0;
}

int inputAccelerometerOn(lua_State* L)
{
    lua_pushboolean(L, cc::Device::isAccelerometerEnabled());
    return 1;
}

int inputFrames(lua_State* L)
{
    // One frame by default. Each advances a fixed 1/60 s whatever the real time, so 30 frames are
    // half a second on any machine.
    const int n = static_cast<int>(luaL_optinteger(L, 1, 1));
    for (int i = 0; i < n; ++i)
        cc::Director::getInstance()->mainLoop(1.0f / 60);
    return 0;
}

// The drawn frame's colour at a point in GL coordinates (y up): r, g, b, a.
int inputPixel(lua_State* L)
{
    const GLint x = static_cast<GLint>(luaL_checkinteger(L, 1));
    const GLint y = static_cast<GLint>(luaL_checkinteger(L, 2));
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Pushed in the order read, as integers from 0 to 255, to become the four results.
    for (unsigned char c : p)
        lua_pushinteger(L, c);
    return 4;
}

// The drawn frame as a PNG file of the name in the folder that
// DORVANE_FRAMES names, to look at; nothing without it.
int inputSaveFrame(lua_State* L)
{
    const char* folder = std::getenv("DORVANE_FRAMES");
    // The variable may be unset, and building a string from null is not allowed, hence the empty
    // fallback. The path is used only after the check below.
    const std::string path = std::string(folder ? folder : "") + "/" + luaL_checkstring(L, 1);
    if (!folder || !*folder) {
        lua_pushboolean(L, false);
        return 1;
    }
    const cc::Size size = currentView()->getFrameSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // The cast comes first, so the product is computed as size_t and not as int. Four bytes a
    // pixel also keep every row at a multiple of GL's default alignment, so rows have no padding.
    std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<unsigned char> flipped(rows.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    // GL returns the bottom row first while the image takes the top row first, so the rows are
    // swapped end for end: at height 320, row 0 goes to 319.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(height - 1 - y) * stride], &rows[static_cast<size_t>(y) * stride], stride);
    cc::Image image;
    const bool ok = image.initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), width, height, 8) &&
                    image.saveToFile(path, false);
    lua_pushboolean(L, ok);
    return 1;
}

} // namespace

void InputTest::SetUp()
{
    L = lua_harness::scriptState();

    cc::GLContextAttrs attrs{8, 8, 8, 8, 24, 8, 0};
    // Set before the view is created, since the context made with it takes these attributes.
    cc::GLView::setGLContextAttrs(attrs);
    view = cc::GLViewImpl::createWithRect("input test", cc::Rect(0, 0, 480, 320), 1.0f, false);
    auto* director = cc::Director::getInstance();
    director->setOpenGLView(view);
    // The design size equals the view's rectangle, so script coordinates are not scaled.
    view->setDesignResolutionSize(480, 320, cc::ResolutionPolicy::SHOW_ALL);
    scene = cc::Scene::create();
    // Only the first test finds no running scene; for later ones the Director still runs an
    // earlier test's scene, which has to be replaced.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    // The scene switch takes effect in a frame, so one is run before any script relies on the
    // scene.
    director->mainLoop(1.0f / 60);

    const luaL_Reg functions[] = {
        {"touches", inputTouches}, {"touch", inputTouch}, {"key", inputKey},     {"mouse", inputMouse},
        {"accel", inputAccel},     {"frames", inputFrames}, {"accelerometer", inputAccelerometer},
        {"accelerometer_on", inputAccelerometerOn}, {"where", inputWhere},
        {"menu_item", inputMenuItem}, {"activate", inputActivate}, {"write_png", inputWritePng},
        {"layer", inputLayer}, {"pixel", inputPixel}, {"save_frame", inputSaveFrame}, {nullptr, nullptr},
    };
    lua_newtable(L);
    // With a null name the functions go into the table on top of the stack, up to the null pair
    // that ends the list. lua_setglobal() then pops that table.
    luaL_register(L, nullptr, functions);
    lua_setglobal(L, "input");
    push_lua_object<cc::Scene>(L, "cc.Scene", scene);
    lua_setglobal(L, "scene");
}

void InputTest::TearDown()
{
    // The global would keep the scene reachable from Lua and so out of reach of the collection
    // below.
    lua_pushnil(L);
    lua_setglobal(L, "scene");
    auto* director = cc::Director::getInstance();
    director->getEventDispatcher()->removeAllEventListeners();
    scene->removeAllChildren();
    // The frame comes after the removals so that releases still pending in the autorelease pool
    // are carried out. The full collection follows, so this test's Lua objects are finalized now
    // and not in the middle of the next test.
    director->mainLoop(1.0f / 60);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// Like run(), this works on L and is valid only after SetUp().
testing::AssertionResult InputTest::runFile(const std::string& name) { return lua_harness::runFile(L, name); }

testing::AssertionResult InputTest::run(const std::string& code, const std::string& name)
{
    return lua_harness::runString(L, code, name);
}
