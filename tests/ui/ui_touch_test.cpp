// Widgets on injected touches, in the process's script engine state with a
// running scene (tests/events/input_fixture.h) and every module opener run.
#include "input_fixture.h"

#include "LuaRegistrations.h"
#include "ScriptRegistrations.h"
#include "2d/Scene.h"
#include "platform/GLViewImpl.h"
#include "ui/UIWidget.h"

#include <utility>
#include <vector>

namespace {

class UiTouch : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        static const bool opened = (register_script_modules(L, kModuleOpeners), true);
        (void)opened;
    }

    void tap(float x, float y, bool end = true)
    {
        intptr_t id = 1;
        view->handleTouchesBegin(1, &id, &x, &y);
        if (end)
            view->handleTouchesEnd(1, &id, &x, &y);
    }
};

TEST_F(UiTouch, WidgetsFollowInjectedTouches) { EXPECT_TRUE(runFile("touches.lua")); }

// A parent widget that records what its children hand up.
class Recorder : public cc::ui::Widget {
public:
    void interceptTouchEvent(TouchEventType event, Widget* sender, cc::Touch* touch) override
    {
        seen.emplace_back(event, sender);
        Widget::interceptTouchEvent(event, sender, touch);
    }
    std::vector<std::pair<TouchEventType, Widget*>> seen;
};

TEST_F(UiTouch, PhasesPropagateToTheParentWidget)
{
    using Type = cc::ui::Widget::TouchEventType;
    auto* outer = cc::ui::Widget::make<Recorder>();
    auto* inner = cc::ui::Widget::make<Recorder>();
    auto* button = cc::ui::Widget::create();
    // Frame (240, 160) is GL (240, 160): the middle of the 100 x 40 button.
    button->setContentSize(cc::Size(100, 40));
    button->setPosition(cc::Vec2(50, 20));
    button->setTouchEnabled(true);
    outer->addChild(inner);
    inner->addChild(button);
    inner->setPosition(cc::Vec2(190, 140));
    inner->setAnchorPoint(cc::Vec2());
    outer->setAnchorPoint(cc::Vec2());
    scene->addChild(outer);

    tap(240, 160);
    const std::vector<std::pair<Type, cc::ui::Widget*>> phases = {{Type::BEGAN, button}, {Type::ENDED, button}};
    EXPECT_EQ(inner->seen, phases) << "the parent sees each phase of its child";
    EXPECT_EQ(outer->seen, phases) << "and hands it further up";

    inner->seen.clear();
    outer->seen.clear();
    inner->setPropagateTouchEvents(false);
    tap(240, 160);
    EXPECT_EQ(inner->seen, phases);
    EXPECT_TRUE(outer->seen.empty()) << "a parent that does not propagate keeps it";

    inner->seen.clear();
    button->setPropagateTouchEvents(false);
    tap(240, 160);
    EXPECT_TRUE(inner->seen.empty()) << "nothing leaves a child that does not propagate";

    tap(10, 10);
    EXPECT_TRUE(inner->seen.empty()) << "a touch beside the button";
}

} // namespace
