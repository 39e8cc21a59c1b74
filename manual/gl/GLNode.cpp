#include "GLNode.h"

#include <lua.hpp>

#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "2d/Director.h"
#include "renderer/Renderer.h"

void GLNode::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    // The renderer holds the node until the render that runs the command
    // ends: a draw handler that removes it cannot leave the command dangling.
    renderCommand.init(getGlobalZOrder());
    renderCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&renderCommand, this);
}

void GLNode::onDraw(const cc::Mat4& transform, uint32_t flags)
{
    const int handler = ScriptHandlerMgr::getInstance()->findHandler(
        static_cast<cc::Ref*>(this), ScriptHandlerMgr::HandlerKind::GLNodeDrawHandler);
    if (handler == 0)
        return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        stack->pushFloat(transform.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
    stack->pushInteger(static_cast<int>(flags));
    // The handler draws in the node's space: its transform is the model-view.
    cc::Director* director = cc::Director::getInstance();
    director->pushMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
    stack->callHandler(handler, 2);
    director->popMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    stack->clearStack();
}
