// Numbers a script may hand over that no int holds (NaN, infinities, 2^40)
// reach the engine's whole-number fields and GL calls only through checked
// conversions: sizes are refused or held to their range, GL rectangles
// saturate, and the next frame draws.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <limits>
#include <string>

#include "2d/Director.h"
#include "2d/DeprecatedLabels.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "math/CheckedNumbers.h"
#include "renderer/Texture2D.h"
#include "ui/UITabControl.h"

using namespace cc;

namespace {

// Hands values that an int cannot represent to the conversion helpers, a GL view, the director,
// labels, a texture and a tab control, and checks what each one keeps or passes on to GL. The
// helpers are tested alone first, and the later tests look for the same kind of clamping or
// refusal behind the setters. The view test works on the Director singleton, so it installs its
// own view, draws one frame after the bad values, and detaches the view at the end.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// This one is infinity, while kBeyondInt is finite but too large, so both kinds of oversize value
// are covered.
const float kHuge = std::numeric_limits<float>::infinity();
// A power of two, which a float holds exactly.
const float kBeyondInt = 1099511627776.0f;  // 2^40

GLViewImpl* makeView(float width, float height)
{
    // Set through a static call before the view exists, so the attributes are in place when it is
    // created.
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    return GLViewImpl::createWithRect("numbers", Rect(0, 0, width, height), 1.0f, false);
}

TEST(ScriptNumbers, ClampedConversions)
{
    // NaN gives the low bound, as the first two rows show with 0 and -5. Fractions are cut towards
    // zero, so -3.9 becomes -3 where rounding down would give -4. The last two rows lie one past
    // each end of int, where a plain cast would be undefined behaviour.
    const struct {
        double value;
        int low, high, expected;
    } cases[] = {
        {std::nan(""), 0, 10, 0},     {std::nan(""), -5, 5, -5},  {1e300, 0, 4096, 4096},
        {-1e300, 0, 4096, 0},         {3.9, 0, 10, 3},           {-3.9, -10, 10, -3},
        {2147483648.0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
        {-2147483649.0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampedInt(c.value, c.low, c.high), c.expected) << c.value;
    EXPECT_EQ(saturatedInt(kHuge), std::numeric_limits<int>::max());
    EXPECT_EQ(saturatedInt(-kHuge), std::numeric_limits<int>::min());
    // NaN becomes 0 here, not the low end of the range as with clampedInt.
    EXPECT_EQ(saturatedInt(kNaN), 0);
}

TEST(ScriptNumbers, ViewSizesAndRectanglesStayInRange)
{
    Director* director = Director::getInstance();
    GLViewImpl* view = makeView(64, 32);
    ASSERT_TRUE(view->isOpenGLReady());
    director->setOpenGLView(view);

    // Frame sizes no surface can have are refused with a log line; the frame stays.
    for (float side : {kBeyondInt, kHuge, kNaN}) {
        testing::internal::CaptureStdout();
        view->setFrameSize(side, side);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("frame size"), std::string::npos) << out;
        EXPECT_EQ(view->getFrameSize(), Size(64, 32)) << side;
        EXPECT_TRUE(view->isOpenGLReady());
    }
    // One bad side is enough to refuse the whole size, although the height of 10 is valid.
    view->setDesignResolutionSize(kNaN, 10, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getWinSize(), Size(64, 32)) << "a NaN design size is refused";

    // A viewport or scissor box beyond int saturates: GL holds it to its largest.
    GLint most[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
    view->setViewPortInPoints(0, 0, kBeyondInt, kBeyondInt);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, box);
    // GL silently cuts a viewport to GL_MAX_VIEWPORT_DIMS but has no such limit for the scissor
    // box, so that one reads back as the largest int. A negative size would be a GL error instead.
    EXPECT_EQ(box[2], most[0]);
    EXPECT_EQ(box[3], most[1]);
    view->setScissorInPoints(0, 0, kBeyondInt, kBeyondInt);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], std::numeric_limits<int>::max());
    // The scissor test and the viewport are context state that outlasts these calls, so both are
    // put back before the frame below is drawn.
    glDisable(GL_SCISSOR_TEST);
    view->setViewPortInPoints(0, 0, 64, 32);

    // A content scale no window can have is refused; the frame's cameras
    // keep their viewport.
    const float scale = director->getContentScaleFactor();
    director->setContentScaleFactor(kHuge);
    director->setContentScaleFactor(kNaN);
    EXPECT_EQ(director->getContentScaleFactor(), scale);
    // The director is shared by the whole process, so an earlier test may have left a scene
    // running; runWithScene is only for starting the first one.
    if (director->getRunningScene())
        director->replaceScene(Scene::create());
    else
        director->runWithScene(Scene::create());
    director->startAnimation();
    director->mainLoop(1.0f / 60);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 64);
    EXPECT_EQ(box[3], 32);
    // GL keeps an error until it is read, so this covers the earlier calls since the last read
    // too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    director->setOpenGLView(nullptr);
}

TEST(ScriptNumbers, FontSizesAndHeaderSizesAreHeldToTheirRange)
{
    // Fractions are dropped, so 24.7 gives 24, and sizes end at 0 and 4096. The loop sends each
    // value through both create and the setter.
    const struct {
        float given;
        float expected;
    } sizes[] = {{kNaN, 0}, {kHuge, 4096}, {-kHuge, 0}, {kBeyondInt, 4096}, {24.7f, 24}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.given);
        LabelTTF* label = LabelTTF::create("hi", "Arial", c.given);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getFontSize(), c.expected) << c.given;
        label->setFontSize(c.given);
        EXPECT_EQ(label->getFontSize(), c.expected) << c.given;
    }
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithString("hi", "Arial", kNaN, Size::ZERO, TextHAlignment::LEFT,
                                         TextVAlignment::TOP, false, 0))
        << "no text at size 0";
    // The same texture object is used again, so a refused text must leave it fit for a later one.
    EXPECT_TRUE(texture->initWithString("hi", "Arial", 12, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP,
                                        false, 0));
    texture->release();

    ui::TabControl* tabs = ui::TabControl::create();
    // The only upper limit here is int itself, so infinity gives the largest int, not 4096 as for
    // fonts. Negative values and NaN give 0.
    const struct {
        float given;
        int expected;
    } headers[] = {{kHuge, std::numeric_limits<int>::max()}, {-kHuge, 0}, {kNaN, 0}, {30.5f, 30}};
    for (const auto& c : headers) {
        tabs->setHeaderHeight(c.given);
        tabs->setHeaderWidth(c.given);
        EXPECT_EQ(tabs->getHeaderHeight(), c.expected) << c.given;
        EXPECT_EQ(tabs->getHeaderWidth(), c.expected) << c.given;
    }
}

} // namespace
