// Cameras and shader programs on the real headless GL context with a 64 x 48
// view: projections, unprojection and frustum tests from C++, and the Lua
// scripts of the camera and shader bindings.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "2d/Camera.h"
#include "base/Director.h"
#include "platform/GLViewImpl.h"
#include "script_state.h"

namespace {

class CameraShaders : public testing::Test {
protected:
    void SetUp() override
    {
        cc::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        cc::GLView::setGLContextAttrs(attrs);
        view = cc::GLViewImpl::createWithRect("cameras", cc::Rect(0, 0, 64, 48), 1.0f, false);
        ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
        cc::Director::getInstance()->setOpenGLView(view);
        L = lua_harness::scriptState();
    }
    void TearDown() override { lua_settop(L, 0); }

    cc::GLViewImpl* view = nullptr;
    lua_State* L = nullptr;
};

TEST_F(CameraShaders, CameraScripts) { EXPECT_TRUE(lua_harness::runFile(L, "cameras.lua")); }

// A screen point unprojected at depth 0 and 1 lies on the near and far
// planes, and projects back to where it came from.
TEST_F(CameraShaders, UnprojectInvertsProject)
{
    cc::Camera* cam = cc::Camera::createPerspective(60, 64.0f / 48.0f, 1, 1000);
    cam->setPosition3D(cc::Vec3(0, 0, 10));
    const cc::Vec3 nearCentre = cam->unproject(cc::Vec3(32, 24, 0));
    EXPECT_NEAR(nearCentre.x, 0, 1e-4);
    EXPECT_NEAR(nearCentre.y, 0, 1e-4);
    EXPECT_NEAR(nearCentre.z, 9, 1e-3);
    const cc::Vec3 farCentre = cam->unproject(cc::Vec3(32, 24, 1));
    EXPECT_NEAR(farCentre.z, -990, 0.5);
    for (const cc::Vec3& screen : {cc::Vec3(5, 7, 0.3f), cc::Vec3(60, 40, 0.9f), cc::Vec3(0, 48, 0.5f)}) {
        const cc::Vec3 world = cam->unproject(screen);
        const cc::Vec2 back = cam->project(world);
        EXPECT_NEAR(back.x, screen.x, 1e-2);
        EXPECT_NEAR(back.y, screen.y, 1e-2);
    }
    // Null points are left alone.
    cam->unproject(cc::Size(64, 48), nullptr, nullptr);
}

TEST_F(CameraShaders, FrustumTestsBoxes)
{
    cc::Camera* cam = cc::Camera::createPerspective(60, 64.0f / 48.0f, 1, 100);
    cam->setPosition3D(cc::Vec3(0, 0, 10));
    const cc::AABB ahead(cc::Vec3(-1, -1, -1), cc::Vec3(1, 1, 1));
    const cc::AABB behind(cc::Vec3(-1, -1, 20), cc::Vec3(1, 1, 22));
    const cc::AABB beyondFar(cc::Vec3(-1, -1, -200), cc::Vec3(1, 1, -150));
    const cc::AABB farLeft(cc::Vec3(-100, -1, -1), cc::Vec3(-90, 1, 1));
    const cc::AABB straddling(cc::Vec3(-100, -1, -1), cc::Vec3(0, 1, 1));
    EXPECT_TRUE(cam->isVisibleInFrustum(&ahead));
    EXPECT_FALSE(cam->isVisibleInFrustum(&behind));
    EXPECT_FALSE(cam->isVisibleInFrustum(&beyondFar));
    EXPECT_FALSE(cam->isVisibleInFrustum(&farLeft));
    EXPECT_TRUE(cam->isVisibleInFrustum(&straddling));
    EXPECT_FALSE(cam->isVisibleInFrustum(nullptr));
}

} // namespace
