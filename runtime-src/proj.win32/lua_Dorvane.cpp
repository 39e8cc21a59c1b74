// Lua binding of Dorvane. Functions are called with a colon on the class:
// the class table is argument 1 and the count checked is that of the values
// after it.
#include "lua_Dorvane.h"

#include <typeinfo>

#include "2d/Director.h"
#include "Dorvane.h"
#include "LuaEngine.h"
#include "ShellState.h"
#include "lua_binding_support.h"
#include "windows_stub.h"

namespace {

constexpr const char* kClass = "Dorvane";

namespace texts {
constexpr const char* kEncryptLog = "after:%s";
constexpr const wchar_t* kMessageBoxCaption = L"title";
} // namespace texts

// Raises the static-function wrong-count text unless `expected` values follow the class table.
void checkCount(lua_State* L, const char* function, int expected)
{
    // The class table is subtracted from the stack top: Dorvane:showWindow(true) has a top of 2,
    // so the count is 1. An explicit nil in the call counts as a value, while an omitted argument
    // does not.
    const int argc = lua_gettop(L) - 1;
    if (argc != expected)
        bindings::wrong_count(L, bindings::kWrongCountStatic, function, argc, expected);
}

// Reads the string at a stack index, so the first argument after the class table is index 2.
// `binding` is the C function's name, handed on for the error text.
std::string readString(lua_State* L, int index, const char* binding)
{
    std::string value;
    if (!read_lua_string(L, index, &value, binding))
        bindings::invalid_arguments(L, binding);
    return value;
}

// Works as readString does, for a bool; `value` starts as false so that it is never read
// uninitialised.
bool readBool(lua_State* L, int index, const char* binding)
{
    bool value = false;
    if (!read_lua_bool(L, index, &value, binding))
        bindings::invalid_arguments(L, binding);
    return value;
}

// The class table (argument 1) as the result.
int returnClass(lua_State* L)
{
    lua_pushvalue(L, 1);
    return 1;
}

int lua_Dorvane_runGame(lua_State* L)
{
    checkCount(L, "Dorvane:runGame", 0);
    // LuaEngine::runScriptFile clears the stack before it returns, so the boolean is pushed only
    // after that call has finished. A result of 0 becomes true for the script, and any other value
    // false.
    tolua_pushboolean(L, LuaEngine::getInstance()->runScriptFile("main.lua") == 0);
    return 1;
}

int lua_Dorvane_exitGame(lua_State* L)
{
    checkCount(L, "Dorvane:exitGame", 0);
    // The launcher is told before the director is asked to end, so the notice does not depend on
    // what ending the director tears down.
    Dorvane::notifyLauncherExit();
    cc::Director::getInstance()->end();
    return returnClass(L);
}

int lua_Dorvane_getCommandLine(lua_State* L)
{
    checkCount(L, "Dorvane:getCommandLine", 0);
    bindings::push_string(L, shellState().shellCommandLine);
    return 1;
}

int lua_Dorvane_setCanClose(lua_State* L)
{
    checkCount(L, "Dorvane:setCanClose", 1);
    // The flag is only stored here; this call neither opens nor closes the window.
    shellState().canCloseFlag = readBool(L, 2, "lua_Dorvane_setCanClose");
    return returnClass(L);
}

int lua_Dorvane_showWindow(lua_State* L)
{
    checkCount(L, "Dorvane:showWindow", 1);
    const bool show = readBool(L, 2, "lua_Dorvane_showWindow");
    // Without a main window the call changes nothing, yet it still returns the class table like a
    // normal call.
    if (HWND window = shellState().mainWindow)
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    return returnClass(L);
}

int lua_Dorvane_topWindow(lua_State* L)
{
    checkCount(L, "Dorvane:topWindow", 0);
    // SWP_NOMOVE and SWP_NOSIZE make Windows ignore the four zeros, so only the stacking order
    // changes. Dropping either flag would move the window to the screen's corner or shrink it to
    // nothing.
    SetWindowPos(shellState().mainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return returnClass(L);
}

// Takes the handler function and the launcher's window text. Both must be passed: a script that
// wants no text writes nil as the second value, which satisfies the count and clears the stored
// text.
int lua_Dorvane_setCloseWindowCallBack(lua_State* L)
{
    checkCount(L, "Dorvane:setCloseWindowCallBack", 2);
    const int handler = refid_ref_function(L, 2);
    ShellState& state = shellState();
    // Only the handler id is captured. The LuaStack is fetched when the callback runs, because
    // LuaEngine::restartStack replaces that object and a kept pointer would dangle. A handler
    // result other than 0 becomes true.
    state.closeWindowCallback = [handler] {
        return LuaEngine::getInstance()->getLuaStack()->callHandler(handler, 0) != 0;
    };
    // A number gives its text; the argument itself stays as it was passed.
    const int type = lua_type(L, 3);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // lua_tolstring turns a number into a string in the slot it reads, so it works on a pushed
        // copy. With 42 as the argument the stored text is "42" while index 3 still holds the
        // number.
        lua_pushvalue(L, 3);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // The copy is made before the pop, since `text` points into Lua's own string and is only
        // sure to stay valid while that value is on the stack. Passing the length keeps embedded
        // zero bytes.
        state.launcherWindowText.assign(text, length);
        lua_pop(L, 1);
    } else {
        state.launcherWindowText.clear();
    }
    return 1;
}

int lua_Dorvane_showMessageBox(lua_State* L)
{
    checkCount(L, "Dorvane:showMessageBox", 1);
    const std::string text = readString(L, 2, "lua_Dorvane_showMessageBox");
    // MessageBoxW is modal and returns only when the user dismisses the box, so the calling script
    // waits here. The null owner means that no window of the program is disabled meanwhile.
    MessageBoxW(nullptr, win32::toWide(text).c_str(), texts::kMessageBoxCaption, MB_OK);
    return returnClass(L);
}

int lua_Dorvane_getApplicationPath(lua_State* L)
{
    checkCount(L, "Dorvane:getApplicationPath", 0);
    bindings::push_string(L, shellState().shellApplicationPath);
    return 1;
}

int lua_Dorvane_setLoginSDKCallBack(lua_State* L)
{
    checkCount(L, "Dorvane:setLoginSDKCallBack", 1);
    // The Lua function is turned into a handler id, because a lambda that outlives this call
    // cannot refer to a stack slot.
    const int handler = refid_ref_function(L, 2);
    shellState().loginResultCallback = [handler](int code, const std::string& text) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        // The push order is the order of the Lua parameters, code first and text second, and the 2
        // given to callHandler must match the number of pushes.
        stack->pushInteger(code);
        stack->pushStringWithLength(text.data(), static_cast<int>(text.size()));
        stack->callHandler(handler, 2);
    };
    return 1;
}

// The outside kit's entry points: the argument is checked, nothing happens.
int lua_Dorvane_initSDK(lua_State* L)
{
    checkCount(L, "Dorvane:initSDK", 1);
    // The string is read for its type check alone; the returned copy is dropped.
    readString(L, 2, "lua_Dorvane_initSDK");
    return returnClass(L);
}

int lua_Dorvane_loginSdk(lua_State* L)
{
    checkCount(L, "Dorvane:loginSdk", 1);
    readString(L, 2, "lua_Dorvane_loginSdk");
    return returnClass(L);
}

int lua_Dorvane_encrypt(lua_State* L)
{
    checkCount(L, "Dorvane:encrypt", 2);
    std::string value;
    // The position handed to the error counts from 0 after the class table, so stack index 2 is
    // reported as 0 and index 3 as 1.
    if (!read_lua_string(L, 2, &value, "lua_Dorvane_encrypt"))
        bindings::invalid_argument_at(L, 0, "lua_Dorvane_encrypt");
    if (!read_lua_string(L, 3, &value, "lua_Dorvane_encrypt"))
        bindings::invalid_argument_at(L, 1, "lua_Dorvane_encrypt");
    const std::string result;
    cc::log(texts::kEncryptLog, result.c_str());
    bindings::push_string(L, result);
    return 1;
}

int lua_Dorvane_showPay(lua_State* L)
{
    checkCount(L, "Dorvane:showPay", 1);
    // As in initSDK, only the argument check has an effect.
    readString(L, 2, "lua_Dorvane_showPay");
    return returnClass(L);
}

int lua_Dorvane_setCopyText(lua_State* L)
{
    checkCount(L, "Dorvane:setCopyText", 1);
    // The temporary string lives until the end of this statement, so Dorvane::setCopyText must
    // copy whatever it wants to keep.
    Dorvane::setCopyText(readString(L, 2, "lua_Dorvane_setCopyText"));
    return returnClass(L);
}

// Maps the method names scripts use to the functions above. The null row marks the end, so new
// entries go before it.
const luaL_Reg kFunctions[] = {
    {"runGame", lua_Dorvane_runGame},
    {"exitGame", lua_Dorvane_exitGame},
    {"getCommandLine", lua_Dorvane_getCommandLine},
    {"setCanClose", lua_Dorvane_setCanClose},
    {"showWindow", lua_Dorvane_showWindow},
    {"topWindow", lua_Dorvane_topWindow},
    {"setCloseWindowCallBack", lua_Dorvane_setCloseWindowCallBack},
    {"showMessageBox", lua_Dorvane_showMessageBox},
    {"getApplicationPath", lua_Dorvane_getApplicationPath},
    {"setLoginSDKCallBack", lua_Dorvane_setLoginSDKCallBack},
    {"initSDK", lua_Dorvane_initSDK},
    {"loginSdk", lua_Dorvane_loginSdk},
    {"encrypt", lua_Dorvane_encrypt},
    {"showPay", lua_Dorvane_showPay},
    {"setCopyText", lua_Dorvane_setCopyText},
    {nullptr, nullptr},
};

} // namespace

int lua_Dorvane_register(lua_State* L)
{
    // The type name is taken from typeid because its spelling differs between compilers; a literal
    // would match only one of them.
    return bindings::register_guarded_class(L, kClass, kClass, "", typeid(Dorvane).name(), kFunctions, nullptr);
}

int lua_Dorvane_register_module(lua_State* L)
{
    // tolua_open prepares the registry tables that the later tolua calls rely on, so it comes
    // first. The null module name selects the global table, and the class must be registered
    // between beginmodule and endmodule.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    lua_Dorvane_register(L);
    tolua_endmodule(L);
    return 1;
}
