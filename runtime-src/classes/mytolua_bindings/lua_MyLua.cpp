// Lua binding of the blurred screenshot: the global table MyLua with
// GaussianBlur. Allowed dependencies: MyLua, the conversions, the script
// engine, the binding runtime.
#include "lua_MyLua.h"

#include "LuaBasicConversions.h"
#include "LuaEngine.h"
#include "MyLua.h"
#include "lua_binding_support.h"
#include "renderer/Image.h"
#include "tolua_refid.h"

namespace {

constexpr int kDefaultFactor = 4;

// MyLua:GaussianBlur(handler [, factor]) arms a capture whose result goes to
// the handler as (ok, cc.Image or nil). A handler that is no function makes
// the call do nothing, and so does a factor that cannot be read; a factor
// below 1 or that leaves no pixel gets (false, nil) in the next frame; a
// call while a capture is armed is dropped. Returns nothing.
int lua_MyLua_GaussianBlur(lua_State* L)
{
    const int argc = lua_gettop(L);
    const int handler = refid_ref_function(L, 2);
    if (!handler)
        return 0;
    int factor = kDefaultFactor;
    if (argc == 3 && !read_lua_int32(L, 3, &factor, "lua_MyLua_GaussianBlur")) {
        LuaEngine::getInstance()->releaseHandler(handler);
        return 0;
    }
    const auto request = MyLua::scheduleScreenBlur(
        [handler](bool flag, cc::Image* image) { sendBlurResultToLua(handler, flag, image); }, factor);
    // A refused request's handler is released by its (false, nil) call.
    if (request == MyLua::Request::Dropped)
        LuaEngine::getInstance()->releaseHandler(handler);
    return 0;
}

} // namespace

void sendBlurResultToLua(int handler, bool flag, cc::Image* image)
{
    LuaEngine* engine = LuaEngine::getInstance();
    LuaStack* stack = engine->getLuaStack();
    stack->pushBoolean(flag);
    if (flag)
        stack->pushObject(image, "cc.Image");
    else
        stack->pushNil();
    stack->callHandler(handler, 2);
    engine->releaseHandler(handler);
}

int lua_MyLua_register_module(lua_State* L)
{
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "MyLua", 0);
    tolua_beginmodule(L, "MyLua");
    bindings::guarded_function(L, "GaussianBlur", lua_MyLua_GaussianBlur);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
