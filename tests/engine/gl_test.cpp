// The headless GL view: a real context cleared and read back, the director
// clearing its view each frame, design-resolution policies, and touches
// from frame coordinates to GL coordinates.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/headless/GLViewImpl.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"

using namespace cc;

namespace {

// Every test builds its own view with makeView and then checks it either through pixels read back
// from the current GL context or through the view's own getters. GL state and the Director are
// shared between tests. The tests that hand a view to the Director therefore detach it again at
// the end.
struct Pixel {
    int r, g, b, a;
};

Pixel readPixel(int x, int y)
{
    // Zeroed first, so a failed read, which leaves the buffer untouched, gives transparent black
    // instead of garbage. GL counts x and y from the lower-left corner.
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// One step of tolerance per channel absorbs rounding when a float colour is stored in 8 bits.
void expectPixel(const Pixel& p, int r, int g, int b, int a)
{
    EXPECT_NEAR(p.r, r, 1);
    EXPECT_NEAR(p.g, g, 1);
    EXPECT_NEAR(p.b, b, 1);
    EXPECT_NEAR(p.a, a, 1);
}

GLViewImpl* makeView(float width, float height)
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    // The attributes are static state rather than an argument of the create call, so they are set
    // before the view is made.
    GLView::setGLContextAttrs(attrs);
    return GLViewImpl::createWithRect("gl test", Rect(0, 0, width, height), 1.0f, false);
}

} // namespace

TEST(HeadlessGL, ClearsTheSurfaceAndReadsItBack)
{
    GLViewImpl* view = makeView(64, 32);
    ASSERT_TRUE(view->isOpenGLReady()) << "no headless GL context";
    EXPECT_EQ(view->getViewName(), "gl test");
    // Errors an earlier test of this process left in the context are not this test's.
    while (glGetError() != GL_NO_ERROR) {
    }

    // GL fills in x, y, width and height, so the size sits at indices 2 and 3.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);

    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Each channel is the clear value times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    expectPixel(readPixel(10, 10), 51, 102, 153, 255);

    // A scissored clear changes only its rectangle.
    view->setScissorInPoints(0, 0, 8, 8);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test is context state and would go on clipping later clears if left enabled.
    glDisable(GL_SCISSOR_TEST);
    expectPixel(readPixel(2, 2), 255, 0, 0, 255);
    expectPixel(readPixel(20, 20), 51, 102, 153, 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The view object has to survive end(), because both checks below still call it.
    view->end();
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_TRUE(view->windowShouldClose());
}

TEST(HeadlessGL, DirectorFramesClearTheViewWithItsClearColor)
{
    Director* director = Director::getInstance();
    GLViewImpl* view = makeView(32, 16);
    ASSERT_TRUE(view->isOpenGLReady());
    director->setOpenGLView(view);
    EXPECT_EQ(director->getWinSize(), Size(32, 16));
    // UI points have y down: the top-left corner is y = 16 in GL points.
    EXPECT_EQ(director->convertToGL(Vec2(3, 0)), Vec2(3, 16));
    // Only y is mirrored against the height of 16: 16 - 4 = 12.
    EXPECT_EQ(director->convertToUI(Vec2(3, 4)), Vec2(3, 12));

    director->setClearColor(Color4F(0, 1, 0, 1));
    director->startAnimation();
    director->mainLoop(1.0f / 60);
    // Nothing here calls glClear, so the green can only come from the director's own frame.
    expectPixel(readPixel(5, 5), 0, 255, 0, 255);

    // The director outlives this test, so its view and clear colour are put back; without a view
    // its window size drops to zero.
    director->setOpenGLView(nullptr);
    director->setClearColor(Color4F(0, 0, 0, 0));
    EXPECT_EQ(director->getWinSize(), Size::ZERO);
}

TEST(HeadlessGL, DesignResolutionPolicies)
{
    // The axis ratios are 960 / 480 = 2 and 640 / 480 = 1.333. NO_BORDER takes the larger for both
    // axes: the design becomes 960 high, 320 too many, so the viewport starts at -160. SHOW_ALL
    // takes the smaller: 640 wide, leaving (960 - 640) / 2 = 160 on each side.
    struct Case {
        ResolutionPolicy policy;
        const char* name;
        float scaleX, scaleY;
        // Visible size and origin are in design units, the viewport in frame pixels. For
        // NO_BORDER, 640 / 2 = 320 units of height stay visible, starting at 160 / 2 = 80.
        Size visible;
        Vec2 origin;
        Rect viewport;
    };
    // Frame 960 x 640, design 480 x 480.
    const Case cases[] = {
        {ResolutionPolicy::EXACT_FIT, "exact fit", 2, 640.0f / 480, {480, 480}, {0, 0}, {0, 0, 960, 640}},
        {ResolutionPolicy::NO_BORDER, "no border", 2, 2, {480, 320}, {0, 80}, {0, -160, 960, 960}},
        {ResolutionPolicy::SHOW_ALL, "show all", 640.0f / 480, 640.0f / 480, {480, 480}, {0, 0}, {160, 0, 640, 640}},
        {ResolutionPolicy::FIXED_HEIGHT, "fixed height", 640.0f / 480, 640.0f / 480, {720, 480}, {0, 0}, {0, 0, 960, 640}},
        {ResolutionPolicy::FIXED_WIDTH, "fixed width", 2, 2, {480, 320}, {0, 0}, {0, 0, 960, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view per row keeps one policy's result from leaking into the next.
        GLViewImpl* view = makeView(960, 640);
        view->setDesignResolutionSize(480, 480, c.policy);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(view->getVisibleSize().width, c.visible.width);
        EXPECT_FLOAT_EQ(view->getVisibleSize().height, c.visible.height);
        EXPECT_FLOAT_EQ(view->getVisibleOrigin().x, c.origin.x);
        EXPECT_FLOAT_EQ(view->getVisibleOrigin().y, c.origin.y);
        const Rect& vp = view->getViewPortRect();
        EXPECT_FLOAT_EQ(vp.origin.x, c.viewport.origin.x);
        EXPECT_FLOAT_EQ(vp.origin.y, c.viewport.origin.y);
        EXPECT_FLOAT_EQ(vp.size.width, c.viewport.size.width);
        EXPECT_FLOAT_EQ(vp.size.height, c.viewport.size.height);
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
    }
    GLViewImpl* view = makeView(960, 640);
    view->setDesignResolutionSize(0, 480, ResolutionPolicy::SHOW_ALL); // refused
    // With no design size accepted, the view still reports its frame size.
    EXPECT_EQ(view->getDesignResolutionSize(), Size(960, 640));
}

TEST(HeadlessGL, FrameTouchesArriveInGLCoordinates)
{
    Director* director = Director::getInstance();
    GLViewImpl* view = makeView(960, 640);
    // Both axes scale by exactly 2, so there are no side bars to offset the touches.
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    director->setOpenGLView(view);

    std::vector<Vec2> began;
    std::vector<Vec2> ended;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* t, Event*) {
        began.push_back(t->getLocation());
        // Returning true claims the touch; otherwise its end would not be delivered to this
        // listener.
        return true;
    };
    listener->onTouchEnded = [&](Touch* t, Event*) { ended.push_back(t->getLocation()); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);

    intptr_t ids[] = {7};
    float xs[] = {100};
    float ys[] = {40};
    view->handleTouchesBegin(1, ids, xs, ys);
    EXPECT_EQ(view->getAllTouches().size(), 1u);
    xs[0] = 200;
    // The same id, 7, links this end to the touch begun above; only x has moved.
    view->handleTouchesEnd(1, ids, xs, ys);
    EXPECT_TRUE(view->getAllTouches().empty());

    // Frame (100, 40) is design (50, 20) from the top, GL (50, 300).
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0], Vec2(50, 300));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], Vec2(100, 300));

    // The callbacks refer to the local vectors, so the listener must leave the shared dispatcher
    // before they go out of scope.
    director->getEventDispatcher()->removeEventListener(listener);
    director->setOpenGLView(nullptr);
}
