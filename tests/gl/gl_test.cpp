// Module gl, cc.GLNode and cc.DrawPrimitives on the real headless GL
// context: Lua scripts run on the script engine's state with a 64 x 64 view,
// a running scene and the 2D projection (one GL unit a pixel). The scripts
// read back what no gl function returns through the test-only table
// "gltest".
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <lua.hpp>

#include <algorithm>
#include <vector>

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "LuaEngine.h"
#include "LuaStack.h"
#include "ScriptHandlerMgr.h"
#include "base/ScriptSupport.h"
#include "gl/GLNode.h"
#include "gl/lua_gl_bindings.h"
#include "renderer/DrawPrimitives.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "script_state.h"
#include "tolua_refid.h"

namespace {

template <class T>
void push_values(lua_State* L, const std::vector<T>& values)
{
    lua_createtable(L, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int count_arg(lua_State* L, int index) { return static_cast<int>(luaL_checkinteger(L, index)); }

// gltest.stepFrame(): one director frame.
int step_frame(lua_State*)
{
    cc::Director::getInstance()->mainLoop(1.0f / 60);
    return 0;
}

// gltest.floats(pname, n): glGetFloatv.
int get_floats(lua_State* L)
{
    std::vector<GLfloat> values(16, 0.0f);
    glGetFloatv(static_cast<GLenum>(luaL_checkinteger(L, 1)), values.data());
    values.resize(count_arg(L, 2));
    push_values(L, values);
    return 1;
}

// gltest.bufferFloats(target, n): the first n floats of the bound buffer.
int buffer_floats(lua_State* L)
{
    std::vector<GLfloat> values(count_arg(L, 2), -1.0f);
    glGetBufferSubData(static_cast<GLenum>(luaL_checkinteger(L, 1)), 0, values.size() * sizeof(GLfloat),
                       values.data());
    push_values(L, values);
    return 1;
}

// gltest.attribPointer(index): the attribute's pointer (its offset).
int attrib_pointer(lua_State* L)
{
    void* pointer = nullptr;
    glGetVertexAttribPointerv(static_cast<GLuint>(luaL_checkinteger(L, 1)), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(pointer)));
    return 1;
}

// gltest.currentAttrib(index): the attribute's current value (4 floats).
int current_attrib(lua_State* L)
{
    std::vector<GLfloat> values(4, -1.0f);
    glGetVertexAttribfv(static_cast<GLuint>(luaL_checkinteger(L, 1)), GL_CURRENT_VERTEX_ATTRIB, values.data());
    push_values(L, values);
    return 1;
}

// gltest.attribEnabled(index)
int attrib_enabled(lua_State* L)
{
    GLint enabled = 0;
    glGetVertexAttribiv(static_cast<GLuint>(luaL_checkinteger(L, 1)), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    lua_pushboolean(L, enabled);
    return 1;
}

// gltest.textureBytes(width, height[, n]): level 0 of the bound 2D texture
// (of that size) as RGBA bytes, all or the first n.
int texture_bytes(lua_State* L)
{
    std::vector<GLubyte> bytes(static_cast<size_t>(count_arg(L, 1)) * count_arg(L, 2) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (lua_gettop(L) >= 3)
        bytes.resize(std::min(bytes.size(), static_cast<size_t>(count_arg(L, 3))));
    push_values(L, bytes);
    return 1;
}

// gltest.drawCalls(): draw calls of cc::DrawPrimitives so far.
int draw_calls(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(cc::DrawPrimitives::getDrawCallCount()));
    return 1;
}

// gltest.texture(top r, g, b, bottom r, g, b): a 4 x 4 opaque cc.Texture2D,
// its top two rows of the first colour, the bottom two of the second.
int two_colour_texture(lua_State* L)
{
    std::vector<unsigned char> data;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int first = row < 2 ? 1 : 4;
            for (int c = 0; c < 3; ++c)
                data.push_back(static_cast<unsigned char>(luaL_checkinteger(L, first + c)));
            data.push_back(255);
        }
    auto* texture = new cc::Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), cc::Texture2D::PixelFormat::RGBA8888, 4,
                          4, cc::Size(4, 4));
    texture->setAliasTexParameters();
    texture->autorelease();
    refid_push_ref(L, texture, "cc.Texture2D");
    return 1;
}

const luaL_Reg kTestFunctions[] = {
    {"stepFrame", step_frame},       {"floats", get_floats},         {"bufferFloats", buffer_floats},
    {"attribPointer", attrib_pointer}, {"attribEnabled", attrib_enabled},
    {"currentAttrib", current_attrib}, {"textureBytes", texture_bytes},
    {"drawCalls", draw_calls},       {"texture", two_colour_texture}, {nullptr, nullptr},
};

// The context outlives the tests of one process: each starts from the
// state the scripts rely on, with no error pending.
void resetGLState()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (GLenum test : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE})
        glDisable(test);
}

class GLScripts : public testing::Test {
protected:
    void SetUp() override
    {
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createWithRect("gl scripts", cc::Rect(0, 0, 64, 64), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        cc::Director* director = cc::Director::getInstance();
        director->setOpenGLView(view);
        director->setProjection(cc::Director::Projection::_2D);
        director->setClearColor(cc::Color4F(0, 0, 0, 0));
        scene = cc::Scene::create();
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        director->mainLoop(1.0f / 60);
        resetGLState();

        L = lua_harness::scriptState();
        luaL_register(L, "gltest", kTestFunctions);
        refid_push_ref(L, scene, "cc.Scene");
        lua_setfield(L, -2, "scene");
        lua_pop(L, 1);
    }

    void TearDown() override { lua_settop(L, 0); }

    cc::GLViewImpl* view = nullptr;
    cc::Scene* scene = nullptr;
    lua_State* L = nullptr;
};

TEST_F(GLScripts, GLNodeCallsItsHandlerEveryFrame) { EXPECT_TRUE(lua_harness::runFile(L, "glnode.lua")); }

TEST_F(GLScripts, ModuleGLRoundTrips) { EXPECT_TRUE(lua_harness::runFile(L, "gl_module.lua")); }

TEST_F(GLScripts, ModuleGLRefusesShortData) { EXPECT_TRUE(lua_harness::runFile(L, "gl_limits.lua")); }

TEST_F(GLScripts, DrawPrimitivesDrawKnownPixels) { EXPECT_TRUE(lua_harness::runFile(L, "draw_primitives.lua")); }

TEST_F(GLScripts, TexturesDrawAtAPointAndInARect) { EXPECT_TRUE(lua_harness::runFile(L, "texture_draw.lua")); }

// The node's command runs at render time with the transform of the visit,
// and the node outlives a render during which its handler removes it.
TEST_F(GLScripts, GLNodeCommandRunsAtRenderTime)
{
    GLNode* node = new GLNode();
    node->autorelease();
    scene->addChild(node);
    node->setPosition(5, 7);
    cc::Renderer renderer;
    node->visit(&renderer, cc::Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer.getQueuedCommandCount(), 1u);
    // Without a handler the command does nothing and Lua is not entered.
    lua_settop(L, 0);
    renderer.render();
    EXPECT_EQ(lua_gettop(L), 0);

    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        calls = {}
        test_done()
    )lua"));
    luaL_dostring(L, "return function(m, flags) calls[#calls + 1] = {m[13], m[14], flags} end");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, refid_ref_function(L, -1),
                                                           ScriptHandlerMgr::HandlerKind::GLNodeDrawHandler);
    lua_settop(L, 0);
    node->visit(&renderer, cc::Mat4::IDENTITY, 0);
    node->setPosition(50, 70); // after the visit: not seen by this frame's command
    node->removeFromParent();  // the frame's pool still holds it
    renderer.render();
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_TRUE(lua_harness::runString(L, R"lua(
        expect_eq(#calls, 1, "calls")
        expect_eq(calls[1][1], 5, "x")
        expect_eq(calls[1][2], 7, "y")
        expect_eq(type(calls[1][3]), "number", "flags")
        test_done()
    )lua"));
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
