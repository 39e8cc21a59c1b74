// Cameras and shader programs on the real headless GL context with a 64 x 48
// view: projections, unprojection and frustum tests from C++, and the Lua
// scripts of the camera and shader bindings.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <lua.hpp>

#include <vector>

#include "2d/Camera.h"
#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "LuaObjectConversions.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexAttribBinding.h"
#include "script_state.h"
#include "temp_folder.h"

namespace {

// shadertest.floats(program, location, n) and .ints(...): the uniform's
// values as the driver holds them.
int uniform_floats(lua_State* L)
{
    // Sixteen floats hold a mat4, the largest uniform a single location can have. The driver
    // writes as many values as the uniform's type has, whatever n says, so the room must not
    // shrink to n; a vec4 fills four and leaves the rest 0.
    std::vector<GLfloat> values(16, 0.0f);
    glGetUniformfv(static_cast<GLuint>(luaL_checkinteger(L, 1)), static_cast<GLint>(luaL_checkinteger(L, 2)),
                   values.data());
    // n only sets how many values are copied out and must not exceed 16, since the loop indexes
    // the vector unchecked.
    const int n = static_cast<int>(luaL_checkinteger(L, 3));
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, values[i]);
        // Pops the number into the table just below it. Lua arrays start at 1, hence i + 1.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int uniform_ints(lua_State* L)
{
    // Works as uniform_floats does, with the same limit of 16 on n. A sampler uniform reads back
    // as the number of its texture unit.
    std::vector<GLint> values(16, 0);
    glGetUniformiv(static_cast<GLuint>(luaL_checkinteger(L, 1)), static_cast<GLint>(luaL_checkinteger(L, 2)),
                   values.data());
    const int n = static_cast<int>(luaL_checkinteger(L, 3));
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// shadertest.attribPointer(index): the attribute's pointer (its offset).
int shader_attrib_pointer(lua_State* L)
{
    void* pointer = nullptr;
    glGetVertexAttribPointerv(static_cast<GLuint>(luaL_checkinteger(L, 1)), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(pointer)));
    return 1;
}

// shadertest.withBuffer(fn): calls fn with an array buffer bound.
int with_buffer(lua_State* L)
{
    // The function must be the last argument, because lua_pcall takes it from the top of the
    // stack.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Storage without contents: 64 undefined bytes are enough for something to be bound.
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    // A protected call, so that an error in fn returns here and the buffer is still unbound and
    // deleted. A plain lua_call would jump past both.
    const int status = lua_pcall(L, 0, 0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    // A failed call leaves its error value on top of the stack, and lua_error raises that same
    // value again for the calling script.
    if (status != 0)
        return lua_error(L);
    return 0;
}

const luaL_Reg kShaderTest[] = {
    {"floats", uniform_floats},
    {"ints", uniform_ints},
    {"attribPointer", shader_attrib_pointer},
    {"withBuffer", with_buffer},
    {nullptr, nullptr},
};

// Gives each test a current GL context, the view and a Lua state that has the shadertest table. A
// fatal failure in SetUp keeps the test body from running.
class CameraShaders : public testing::Test {
protected:
    void SetUp() override
    {
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        // The attributes apply to a context made later, so they are set before the view is
        // created.
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createWithRect("cameras", cc::Rect(0, 0, 64, 48), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        cc::Director::getInstance()->setOpenGLView(view);
        L = lua_harness::scriptState();
        luaL_register(L, "shadertest", kShaderTest);
        // luaL_register leaves the table on the stack; popping it starts the test with the stack
        // as it was.
        lua_pop(L, 1);
    }
    void TearDown() override { lua_settop(L, 0); }

    cc::GLViewImpl* view = nullptr;
    lua_State* L = nullptr;
};

TEST_F(CameraShaders, CameraScripts) { EXPECT_TRUE(lua_harness::runFile(L, "cameras.lua")); }

TEST_F(CameraShaders, ShaderScripts) { EXPECT_TRUE(lua_harness::runFile(L, "shaders.lua")); }

const char* const kMaterialVertex = R"(attribute vec4 a_position;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * a_position; }
)";
// With BRIGHT defined, the output is plain white and no uniform is used, so one pair of files
// gives two different programs.
const char* const kMaterialFragment = R"(uniform vec4 u_tint;
uniform float u_alpha;
uniform sampler2D u_texture;
void main() {
#ifdef BRIGHT
  gl_FragColor = vec4(1.0);
#else
  gl_FragColor = u_tint * u_alpha * texture2D(u_texture, vec2(0.5));
#endif
}
)";
// The ${dir} references rely on the $dir line that SetUp puts in front of this text. The sampler
// u_missing is deliberate: the shader declares no such uniform, and the fixture writes no
// none.png.
const char* const kBoxMaterial = R"(material box
{
    renderState
    {
        cullFace = true
    }
    technique lit
    {
        pass base
        {
            shader
            {
                vertexShader = ${dir}/plain.vert
                fragmentShader = ${dir}/plain.frag
                u_tint = 1, 0.5, 0.25, 1
                u_alpha = 0.5
                sampler u_texture
                {
                    path = ${dir}/stone.png
                }
                sampler u_missing
                {
                    path = ${dir}/none.png
                }
            }
            renderState
            {
                blend = true
                depthTest = true
            }
        }
        pass glow
        {
            shader
            {
                vertexShader = ${dir}/plain.vert
                fragmentShader = ${dir}/plain.frag
                defines = BRIGHT
            }
        }
    }
    technique plain
    {
        pass only
        {
            shader { vertexShader = ${dir}/plain.vert
                     fragmentShader = ${dir}/plain.frag }
        }
    }
}
)";

// Material files over two shader files in a fresh folder.
class Materials : public CameraShaders {
protected:
    void SetUp() override
    {
        // Comes first because it sets L, which the end of this method uses.
        CameraShaders::SetUp();
        folder.write("plain.vert", kMaterialVertex);
        folder.write("plain.frag", kMaterialFragment);
        // Two by two RGBA pixels: red, green, blue and white, all opaque.
        const unsigned char pixels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        cc::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels, sizeof pixels, 2, 2, 8));
        ASSERT_TRUE(image.saveToFile(folder.file("stone.png"), false));
        // Uses an undeclared name, so it cannot compile; only broken.material refers to it.
        folder.write("bad.frag", "void main() { gl_FragColor = undefined_thing; }\n");
        const std::string dir = "$dir = " + folder.path() + "\n";
        folder.write("box.material", dir + kBoxMaterial);
        folder.write("empty.material", "material empty\n{\n}\n");
        folder.write("broken.material", dir + "material broken { technique t { pass p { shader {\n"
                                              "vertexShader = ${dir}/plain.vert\nfragmentShader = ${dir}/bad.frag\n} } } }\n");
        lua_pushstring(L, folder.path().c_str());
        lua_setglobal(L, "fixture_dir");
    }

    TempFolder folder;
};

TEST_F(Materials, MaterialScripts) { EXPECT_TRUE(lua_harness::runFile(L, "materials.lua")); }

// A pass's sampler binds the texture its file names on the unit it got, and
// its render states are kept; an attribute binding is bound with the pass.
// From Lua, getVertexAttributeBinding pushes nothing (its Lua type is not
// registered) and yields the pass itself.
TEST_F(Materials, SamplersStatesAndAttributeBinding)
{
    cc::Material* material = cc::Material::createWithFilename(folder.file("box.material"));
    ASSERT_NE(material, nullptr);
    cc::Pass* pass = material->getTechnique()->getPassByIndex(0);
    ASSERT_NE(pass, nullptr);
    pass->setVertexAttribBinding(cc::VertexAttribBinding::create(pass->getGLProgramState()));
    // Clears the binding, so that a texture found after bind was put there by the pass.
    glBindTexture(GL_TEXTURE_2D, 0);
    pass->bind(cc::Mat4());
    EXPECT_TRUE(pass->getVertexAttributeBinding()->isBound());
    cc::Texture2D* stone = cc::Director::getInstance()->getTextureCache()->getTextureForKey(folder.file("stone.png"));
    ASSERT_NE(stone, nullptr);
    GLint bound = 0;
    // Reads the binding of the active texture unit only.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), stone->getName()) << "the sampler's texture on unit 0";
    const GLuint program = pass->getGLProgramState()->getGLProgram()->getProgram();
    // Starts at -1 so that a query that writes nothing, as for a uniform the program lacks, cannot
    // pass for unit 0.
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "u_texture"), &unit);
    EXPECT_EQ(unit, 0);
    pass->unbind();
    EXPECT_FALSE(pass->getVertexAttributeBinding()->isBound());
    // States are kept as text, each on its own level: blend was set in the pass, cullFace in the
    // material.
    EXPECT_EQ(pass->getStateBlock()->getState("blend"), "true");
    EXPECT_EQ(material->getStateBlock()->getState("cullFace"), "true");
    push_lua_object<cc::Pass>(L, "cc.Pass", pass);
    lua_setglobal(L, "bound_pass");
    // Lua takes a C function's results from the top of the stack. With nothing pushed, the value
    // found there is the call's only argument, bound_pass.
    EXPECT_TRUE(lua_harness::runString(L, R"(
        expect_true(rawequal(bound_pass:getVertexAttributeBinding(), bound_pass), "the pass itself")
        test_done()
    )", "binding"));
}

// A screen point unprojected at depth 0 and 1 lies on the near and far
// planes, and projects back to where it came from.
TEST_F(CameraShaders, UnprojectInvertsProject)
{
    cc::Camera* cam = cc::Camera::createPerspective(60, 64.0f / 48.0f, 1, 1000);
    cam->setPosition3D(cc::Vec3(0, 0, 10));
    // The centre of the 64 x 48 view, where x and y are 0 at every depth. With the camera at z =
    // 10 looking down -z, the near plane is at 10 - 1 = 9 and the far plane at 10 - 1000 = -990.
    const cc::Vec3 nearCentre = cam->unproject(cc::Vec3(32, 24, 0));
    EXPECT_NEAR(nearCentre.x, 0, 1e-4);
    EXPECT_NEAR(nearCentre.y, 0, 1e-4);
    EXPECT_NEAR(nearCentre.z, 9, 1e-3);
    const cc::Vec3 farCentre = cam->unproject(cc::Vec3(32, 24, 1));
    // The tolerance is wider here because a tiny change in depth near 1 moves the point a long
    // way.
    EXPECT_NEAR(farCentre.z, -990, 0.5);
    // Depth is not linear in distance: 0.5 is only about 2 units from the camera. The last point
    // lies on a corner of the view.
    for (const cc::Vec3& screen : {cc::Vec3(5, 7, 0.3f), cc::Vec3(60, 40, 0.9f), cc::Vec3(0, 48, 0.5f)}) {
        const cc::Vec3 world = cam->unproject(screen);
        // project gives no depth, so only x and y can be compared.
        const cc::Vec2 back = cam->project(world);
        EXPECT_NEAR(back.x, screen.x, 1e-2);
        EXPECT_NEAR(back.y, screen.y, 1e-2);
    }
    // Null points are left alone.
    cam->unproject(cc::Size(64, 48), nullptr, nullptr);
}

TEST_F(CameraShaders, FrustumTestsBoxes)
{
    // From z = 10, the visible range runs from z = 9 down to z = -90.
    cc::Camera* cam = cc::Camera::createPerspective(60, 64.0f / 48.0f, 1, 100);
    cam->setPosition3D(cc::Vec3(0, 0, 10));
    const cc::AABB ahead(cc::Vec3(-1, -1, -1), cc::Vec3(1, 1, 1));
    const cc::AABB behind(cc::Vec3(-1, -1, 20), cc::Vec3(1, 1, 22));
    // Its nearest face, z = -150, is 160 units away, past the far plane at 100.
    const cc::AABB beyondFar(cc::Vec3(-1, -1, -200), cc::Vec3(1, 1, -150));
    // Within the depth range but off to the side: at z = -1 the view reaches only about 8.5 units
    // left of centre.
    const cc::AABB farLeft(cc::Vec3(-100, -1, -1), cc::Vec3(-90, 1, 1));
    // Extends farLeft to x = 0, so that part of it is in view; a box need not be wholly inside to
    // count as visible.
    const cc::AABB straddling(cc::Vec3(-100, -1, -1), cc::Vec3(0, 1, 1));
    EXPECT_TRUE(cam->isVisibleInFrustum(&ahead));
    EXPECT_FALSE(cam->isVisibleInFrustum(&behind));
    EXPECT_FALSE(cam->isVisibleInFrustum(&beyondFar));
    EXPECT_FALSE(cam->isVisibleInFrustum(&farLeft));
    EXPECT_TRUE(cam->isVisibleInFrustum(&straddling));
    EXPECT_FALSE(cam->isVisibleInFrustum(nullptr));
}

} // namespace
