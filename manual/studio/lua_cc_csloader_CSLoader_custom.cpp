// cc.CSLoader's node loaders that take a Lua function as their load
// callback, its timeline loader and the extension that installs them.
#include "lua_cc_csloader_auto.hpp"
#include "lua_cc_csloader_manual.h"

#include <tolua++.h>

#include <memory>
#include <string>

#include "LuaBasicConversions.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_studio_handlers.h"
#include "studio/ActionTimeline.h"
#include "studio/CSLoader.h"
#include "tolua_refid.h"

namespace {

using Loader = cc::Node* (*)(const std::string&, const cc::CSLoader::NodeLoadCallback&, bool);
using PlainLoader = cc::Node* (*)(const std::string&, bool);

// Calls the handler with each object and its text, on the main state.
cc::CSLoader::NodeLoadCallback loadCallback(lua_State* L, int handler)
{
    // The stack is looked up once, when the callback is made, and captured for the later calls.
    LuaStack* stack = studio_handlers::mainStack(L);
    return [stack, L, handler](cc::Ref* object, const std::string& text) {
        if (!object)
            return;
        // The 2 must match the number of values the lambda pushes: the object, then its text.
        studio_handlers::call(stack, L, handler, 2, [&](LuaStack* s) {
            s->pushObject(object, "cc.Ref");
            s->pushString(text.c_str());
        });
    };
}

// Serves both script forms: a file name with a function, or a file name alone. A file name that
// does not read as a string falls through both branches and ends in the wrong-count error, even
// when the count was right.
int loadNode(lua_State* L, const char* message, Loader withCallback, PlainLoader plain)
{
    const int argc = lua_gettop(L) - 1;
    std::string fileName;
    if (argc == 2 && read_lua_string(L, 2, &fileName)) {
        const int handler = refid_ref_function(L, 3);
        // The load comes before the handler is filed, because filing needs the finished node as
        // its owner.
        cc::Node* node = withCallback(fileName, loadCallback(L, handler), false);
        // The handler lives as long as the node; without a node, nothing
        // would ever release it.
        if (node && handler)
            ScriptHandlerMgr::getInstance()->registerCustomHandler(node, handler);
        else if (handler)
            LuaEngine::getInstance()->releaseHandler(handler);
        push_lua_object<cc::Node>(L, "cc.Node", node);
        return 1;
    }
    // Without a function there is no handler to file or release, so the plain overload is used.
    if (argc == 1 && read_lua_string(L, 2, &fileName)) {
        push_lua_object<cc::Node>(L, "cc.Node", plain(fileName, false));
        return 1;
    }
    return bindings::wrong_count(L, bindings::kWrongCountBare, message, argc, 1);
}

} // namespace

int lua_cc_csloader_CSLoader_createNodeWithVisibleSize(lua_State* L)
{
    // The same name is passed twice on purpose: the parameter types Loader and PlainLoader each
    // pick their own overload.
    return loadNode(L, "cc.CSLoader:createNodeWithVisibleSize", &cc::CSLoader::createNodeWithVisibleSize,
                    &cc::CSLoader::createNodeWithVisibleSize);
}

int lua_cc_csloader_CSLoader_createNode(lua_State* L)
{
    return loadNode(L, "cc.CSLoader:createNode", &cc::CSLoader::createNode, &cc::CSLoader::createNode);
}

int lua_cc_csloader_CSLoader_createTimeline(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return bindings::wrong_count(L, bindings::kWrongCountStatic, "cc.CSLoader:createTimeline", argc, 1);
    std::string fileName;
    // An unreadable name returns no value to the script, and no timeline is created.
    if (!read_lua_string(L, 2, &fileName))
        return 0;
    push_lua_object<ccs::timeline::ActionTimeline>(L, "ccs.ActionTimeline", cc::CSLoader::createTimeline(fileName));
    return 1;
}

int lua_cc_csloader_CSLoader_extend(lua_State* L)
{
    // tolua keeps a class's metatable in the registry under the class name, so this finds the
    // table only after the class has been registered.
    lua_pushstring(L, "cc.CSLoader");
    lua_rawget(L, LUA_REGISTRYINDEX);
    // If the class is not there, nothing is installed and no error is raised.
    if (lua_istable(L, -1)) {
        // Both functions are stored into the table on top of the stack, so it must stay there
        // until the second is in.
        bindings::guarded_function(L, "createTimeline", lua_cc_csloader_CSLoader_createTimeline);
        bindings::guarded_function(L, "createNode", lua_cc_csloader_CSLoader_createNode);
    }
    // Removes the table, or the nil found in its place, so the stack is left as it was.
    lua_pop(L, 1);
    return 0;
}
