// cc.GLNode and the two registrations of the GL bindings: bind_gl_modules
// (class cc.GLNode, table cc.DrawPrimitives, module gl) and
// bind_glnode_draw_handlers (the draw handler functions of cc.GLNode).
#include "lua_gl_bindings.h"

#include <new>

#include <lua.hpp>
#include <tolua++.h>

#include "GLNode.h"
#include "ScriptHandlerMgr.h"
#include "lua_binding_support.h"
#include "lua_class_extras.h"
#include "renderer/GLProgram.h"
#include "tolua_refid.h"

namespace {

const char* const kGLNodeType = "cc.GLNode";

// Goes through cc::Ref because the stored void pointer is read as a cc::Ref*; casting it straight
// to GLNode* would skip any base offset. Gives null for a nil argument.
GLNode* to_node(lua_State* L, int index)
{
    return static_cast<GLNode*>(static_cast<cc::Ref*>(tolua_tousertype(L, index, nullptr)));
}

int lua_GLNode_collect(lua_State* L)
{
    delete to_node(L, 1);
    return 0;
}

// cc.GLNode:create() -> node
int lua_GLNode_create(lua_State* L)
{
    tolua_Error err;
    // The first argument must be the class table itself, hence the colon in cc.GLNode:create(),
    // and nothing may follow it. tolua_error does not return.
    if (!tolua_isusertable(L, 1, kGLNodeType, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'create'.", &err);
    auto* node = new (std::nothrow) GLNode();
    if (!node)
        return 0;
    // Hands the initial reference to the autorelease pool, so the node lasts beyond the pool's
    // next drain only if something retains it, such as a parent node.
    node->autorelease();
    refid_push_ref(L, node, kGLNodeType);
    return 1;
}

// node:setShaderProgram(program or nil)
int lua_GLNode_setShaderProgram(lua_State* L)
{
    tolua_Error err;
    // tolua_isusertype accepts an explicit nil but, with default 0, not an absent argument:
    // setShaderProgram(nil) passes, setShaderProgram() raises an error. A nil self passes too,
    // hence the null test below.
    if (!tolua_isusertype(L, 1, kGLNodeType, 0, &err) || !tolua_isusertype(L, 2, "cc.GLProgram", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'setShaderProgram'.", &err);
    GLNode* node = to_node(L, 1);
    if (!node)
        tolua_error(L, "invalid 'self' in function 'setShaderProgram'", nullptr);
    auto* program = static_cast<cc::GLProgram*>(static_cast<cc::Ref*>(refid_live_usertype(L, 2)));
    node->setGLProgram(program);
    return 0;
}

// node:registerScriptDrawHandler(function); a nil node registers nothing.
int lua_GLNode_registerScriptDrawHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kGLNodeType, 0, &err) || tolua_isvaluenil(L, 2, &err) ||
        !is_lua_function(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'registerScriptDrawHandler'.", &err);
    GLNode* node = to_node(L, 1);
    // Tested before the function is referenced, so a nil node leaves no reference behind that
    // nothing would release.
    if (!node)
        return 0;
    const int handler = refid_ref_function(L, 2);
    // The handler is filed under the node's cc::Ref pointer and this kind;
    // unregisterScriptDrawHandler must pass the same pair to find it.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<cc::Ref*>(node), handler,
                                                           ScriptHandlerMgr::HandlerKind::GLNodeDrawHandler);
    return 0;
}

// node:unregisterScriptDrawHandler()
int lua_GLNode_unregisterScriptDrawHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kGLNodeType, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'unregisterScriptDrawHandler'.", &err);
    GLNode* node = to_node(L, 1);
    if (node)
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<cc::Ref*>(node),
                                                                 ScriptHandlerMgr::HandlerKind::GLNodeDrawHandler);
    return 0;
}

const luaL_Reg kDrawHandlerFunctions[] = {
    {"registerScriptDrawHandler", lua_GLNode_registerScriptDrawHandler},
    {"unregisterScriptDrawHandler", lua_GLNode_unregisterScriptDrawHandler},
    {nullptr, nullptr},
};

} // namespace

// Expects the table that receives "cc" and "gl", normally the globals, on top of the stack,
// because tolua_module looks names up there. Each beginmodule pushes a table and its endmodule
// pops it, so the pairs must balance.
int bind_gl_modules(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, kGLNodeType);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    tolua_cclass(L, "GLNode", kGLNodeType, "cc.Node", lua_GLNode_collect);
    tolua_beginmodule(L, "GLNode");
    bindings::guarded_function(L, "create", lua_GLNode_create);
    bindings::guarded_function(L, "setShaderProgram", lua_GLNode_setShaderProgram);
    tolua_endmodule(L);
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    register_draw_primitives_functions(L);
    tolua_endmodule(L);
    // Closes "cc", so that "gl" lands beside it and not inside it.
    tolua_endmodule(L);
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    register_gl_module_functions(L);
    tolua_endmodule(L);
    return 1;
}

// Adds to the class that bind_gl_modules registers. Returns 0 for a null state, otherwise 1.
int bind_glnode_draw_handlers(lua_State* L)
{
    if (!L)
        return 0;
    bind_class_extras(L, kGLNodeType, kDrawHandlerFunctions);
    return 1;
}
