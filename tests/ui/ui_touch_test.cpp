// Widgets on injected touches, in the process's script engine state with a
// running scene (tests/events/input_fixture.h) and every module opener run.
#include "input_fixture.h"

#include "2d/Director.h"
#include "2d/headless/GLViewImpl.h"
#include "2d/Scene.h"
#include "LuaBasicConversions.h"
#include "LuaRegistrations.h"
#include "ScriptHandlerMgr.h"
#include "ScriptRegistrations.h"
#include "renderer/Image.h"
#include "temp_folder.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIWebView.h"
#include "ui/UIWidget.h"
#include "ui/UIWidgets.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

#include <utility>
#include <vector>

namespace {

// image(name, width, height [, r, g, b]) -> path: a PNG of one opaque
// colour (200 grey by default) in the test's folder (upvalue 1, the
// folder's path).
int writeImage(lua_State* L)
{
    // SetUp pushes the folder path as the closure's only upvalue, so scripts pass just a file name
    // and get back the full path.
    const std::string path = std::string(lua_tostring(L, lua_upvalueindex(1))) + "/" + luaL_checkstring(L, 1);
    const int width = static_cast<int>(luaL_checkinteger(L, 2));
    const int height = static_cast<int>(luaL_checkinteger(L, 3));
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 200);
    // The colour counts only when all three components are given; with four or five arguments the
    // fill value stays.
    if (lua_gettop(L) >= 6) {
        const unsigned char rgba[4] = {static_cast<unsigned char>(luaL_checkinteger(L, 4)),
                                       static_cast<unsigned char>(luaL_checkinteger(L, 5)),
                                       static_cast<unsigned char>(luaL_checkinteger(L, 6)), 255};
        // The index modulo 4 picks the channel: byte 5 gives 1, the green of the second pixel.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = rgba[i % 4];
    }
    cc::Image image;
    if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) ||
        !image.saveToFile(path, false))
        return luaL_error(L, "cannot write %s", path.c_str());
    lua_pushstring(L, path.c_str());
    return 1;
}

// Adds to the input fixture what ui scripts need: the opened modules, the global image() and a
// folder for its files. Most tests then run a script in L; the others drive the C++ objects
// directly or mix both.
class UiTouch : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // The Lua state outlives a single test, so the openers run only in the first SetUp. The
        // static initialiser does that, with the comma expression supplying its value; it has to
        // follow InputTest::SetUp, as it uses L.
        static const bool opened = (register_script_modules(L, kModuleOpeners), true);
        (void)opened;
        // Set again for every test, because the folder differs each time; a closure left from an
        // earlier test would still hold the old path.
        lua_pushstring(L, folder.path().c_str());
        lua_pushcclosure(L, writeImage, 1);
        lua_setglobal(L, "image");
    }

    // Googletest builds a new fixture object for each test, so no test finds the images of
    // another.
    TempFolder folder;

    // Presses one finger at frame coordinates and, unless end is false, lifts it at the same
    // place. With end false the touch stays down when the call returns.
    void tap(float x, float y, bool end = true)
    {
        // The view takes arrays of ids and coordinates; with a count of 1, the addresses of single
        // variables serve as arrays. Both calls must use the same id, or the end would not belong
        // to this touch.
        intptr_t id = 1;
        view->handleTouchesBegin(1, &id, &x, &y);
        if (end)
            view->handleTouchesEnd(1, &id, &x, &y);
    }
};

// In these one-line tests the cases live in the scripts, and the result of runFile is all that C++
// checks.
TEST_F(UiTouch, WidgetsFollowInjectedTouches) { EXPECT_TRUE(runFile("touches.lua")); }
TEST_F(UiTouch, ButtonsImagesAndBars) { EXPECT_TRUE(runFile("buttons_bars.lua")); }
TEST_F(UiTouch, NineSliceSprites) { EXPECT_TRUE(runFile("scale9.lua")); }
TEST_F(UiTouch, NineSliceGrayState) { EXPECT_TRUE(runFile("scale9_gray.lua")); }
TEST_F(UiTouch, Layouts) { EXPECT_TRUE(runFile("layouts.lua")); }
TEST_F(UiTouch, TextWidgets) { EXPECT_TRUE(runFile("text_widgets.lua")); }
TEST_F(UiTouch, CheckButtons) { EXPECT_TRUE(runFile("check_buttons.lua")); }
TEST_F(UiTouch, Tabs) { EXPECT_TRUE(runFile("tabs.lua")); }
TEST_F(UiTouch, RichTexts) { EXPECT_TRUE(runFile("rich_text.lua")); }
TEST_F(UiTouch, ScrollViews) { EXPECT_TRUE(runFile("scroll_view.lua")); }
TEST_F(UiTouch, ScrollBarsDrawn) { EXPECT_TRUE(runFile("scroll_bars.lua")); }
TEST_F(UiTouch, ListViews) { EXPECT_TRUE(runFile("list_view.lua")); }
TEST_F(UiTouch, PageViews) { EXPECT_TRUE(runFile("page_view.lua")); }
TEST_F(UiTouch, ItemsInsideScrollContainers) { EXPECT_TRUE(runFile("scroll_items.lua")); }

// keyboard.edit(box, text) and keyboard.close(box): what the keyboard of an
// open edit box reports.
cc::ui::EditBox* editBoxAt(lua_State* L) { return static_cast<cc::ui::EditBox*>(tolua_tousertype(L, 1, nullptr)); }

TEST_F(UiTouch, EditBoxes)
{
    // Lambdas without captures convert to lua_CFunction. The comma in each return runs the call
    // first and then yields 0, the number of Lua results.
    static const luaL_Reg keyboard[] = {
        {"edit", [](lua_State* S) { return editBoxAt(S)->editText(luaL_checkstring(S, 2)), 0; }},
        {"close", [](lua_State* S) { return editBoxAt(S)->closeKeyboard(), 0; }},
        {nullptr, nullptr},
    };
    lua_newtable(L);
    // With a null library name, luaL_register fills the table on top of the stack instead of
    // creating a global one; the table stays there for lua_setglobal to pop.
    luaL_register(L, nullptr, keyboard);
    lua_setglobal(L, "keyboard");
    EXPECT_TRUE(runFile("edit_box.lua"));
}

// ime.insert(field, text) and ime.delete(field): what a text input method
// sends to an attached field.
int imeInsert(lua_State* L)
{
    // Without a field the call does nothing, and the text argument is not checked either.
    auto* field = static_cast<cc::ui::TextField*>(tolua_tousertype(L, 1, nullptr));
    if (field)
        field->insertText(luaL_checkstring(L, 2));
    return 0;
}

int imeDelete(lua_State* L)
{
    if (auto* field = static_cast<cc::ui::TextField*>(tolua_tousertype(L, 1, nullptr)))
        field->deleteBackward();
    return 0;
}

void registerIme(lua_State* L)
{
    // Each lua_setfield pops the function just pushed and stores it in the table, which lies at -2
    // at that moment; lua_setglobal then pops the table, leaving the stack as it was.
    lua_newtable(L);
    lua_pushcfunction(L, imeInsert);
    lua_setfield(L, -2, "insert");
    lua_pushcfunction(L, imeDelete);
    lua_setfield(L, -2, "delete");
    lua_setglobal(L, "ime");
}

TEST_F(UiTouch, TextFields)
{
    registerIme(L);
    EXPECT_TRUE(runFile("text_field.lua"));
}

TEST_F(UiTouch, TextFieldCursorDrawn) { EXPECT_TRUE(runFile("text_field_cursor.lua")); }

// The nine slices of a 30 x 30 image with insets 10 on each side, filling
// 100 x 60: corners keep their size, edges and centre stretch.
TEST_F(UiTouch, NineSlicesFillThePreferredSize)
{
    cc::Image image;
    std::vector<unsigned char> pixels(30 * 30 * 4, 255);
    const std::string path = folder.path() + "/box.png";
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 30, 30, 8));
    ASSERT_TRUE(image.saveToFile(path, false));
    // The second rect is the centre piece in image coordinates: starting at 10 with a size of 10
    // out of 30, it leaves 10 on every side.
    auto* sprite = cc::ui::Scale9Sprite::create(path, cc::Rect(), cc::Rect(10, 10, 10, 10));
    ASSERT_NE(sprite, nullptr);
    sprite->setPreferredSize(cc::Size(100, 60));
    // Slices run row by row from the top left, with y pointing up, so slice 0 starts at y = 60 -
    // 10 = 50. The middle column is 100 - 10 - 10 = 80 wide and the middle row 60 - 10 - 10 = 40
    // high; slice 4 is the centre.
    const cc::Rect expected[] = {
        {0, 50, 10, 10}, {10, 50, 80, 10}, {90, 50, 10, 10}, {0, 10, 10, 40}, {10, 10, 80, 40},
        {90, 10, 10, 40}, {0, 0, 10, 10},  {10, 0, 80, 10},  {90, 0, 10, 10},
    };
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(sprite->getSliceRect(i).equals(expected[i])) << "slice " << i;
    // Smaller than the corners: they share the size in proportion.
    sprite->setInsetLeft(5);
    // The left inset is now 5 and the right still 10, together 15 for a width of 10. Both shrink
    // by 10/15, to 10/3 and 20/3, and nothing is left for the middle column.
    sprite->setPreferredSize(cc::Size(10, 60));
    EXPECT_FLOAT_EQ(sprite->getSliceRect(0).size.width, 10.0f / 3);
    EXPECT_FLOAT_EQ(sprite->getSliceRect(2).size.width, 20.0f / 3);
    // Compared with a tolerance, since subtracting the two rounded corner widths from 10 may leave
    // a tiny remainder.
    EXPECT_NEAR(sprite->getSliceRect(1).size.width, 0, 1e-4);
    // In this mode slice 0 covers the whole preferred size of 10 x 60, and the centre slice is
    // empty.
    sprite->setRenderingType(cc::ui::Scale9Sprite::RenderingType::SIMPLE);
    EXPECT_TRUE(sprite->getSliceRect(0).equals(cc::Rect(0, 0, 10, 60))) << "simple: one piece";
    EXPECT_TRUE(sprite->getSliceRect(4).equals(cc::Rect()));
}

// Every listener call files its function under a new custom kind of the
// widget; the kinds go with the widget.
TEST_F(UiTouch, ListenerHandlersAreFiledUnderTheWidget)
{
    // The script's retain() keeps the widget alive past the autorelease pool until the release()
    // below. Two touch listeners and one click listener show that a second listener of the same
    // sort gets a new kind and does not replace the first.
    ASSERT_TRUE(run("kinds_widget = ccui.Widget:create()\n"
                    "kinds_widget:retain()\n"
                    "kinds_widget:addTouchEventListener(function() end)\n"
                    "kinds_widget:addTouchEventListener(function() end)\n"
                    "kinds_widget:addClickEventListener(function() end)\n"
                    "test_done()",
                    "listeners"));
    lua_getglobal(L, "kinds_widget");
    auto* widget = static_cast<cc::ui::Widget*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(widget, nullptr);
    auto* handlers = ScriptHandlerMgr::getInstance();
    using Kind = ScriptHandlerMgr::HandlerKind;
    // Kinds count up from CustomHandler in the order of the calls: +0 and +1 for the touch
    // listeners, +2 for the click listener. A result of 0 means that no handler is filed.
    const int first = handlers->findHandler(widget, Kind::CustomHandler);
    const int second = handlers->findHandler(widget, Kind::CustomHandler + 1);
    const int third = handlers->findHandler(widget, Kind::CustomHandler + 2);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(third, 0);
    EXPECT_NE(first, second);
    // Gives back the script's retain(). It must come before the frame: otherwise the widget would
    // survive the emptying of the pool, and its handlers would stay filed.
    widget->release();
    cc::Director::getInstance()->mainLoop(1.0f / 60); // the autorelease pool lets go of it
    EXPECT_EQ(handlers->findHandler(widget, Kind::CustomHandler), 0) << "released with the widget";
}

// host.*(view, ...): the browser's side of a web view, reporting page
// events and reading back what the view recorded.
cc::experimental::ui::WebView* webViewAt(lua_State* L)
{
    return static_cast<cc::experimental::ui::WebView*>(tolua_tousertype(L, 1, nullptr));
}

// Returns one table for the current load: kind name, content, base URL and the cache flag, at
// indices 1 to 4.
int hostCurrent(lua_State* L)
{
    // Indexed by the numeric value of load.kind, so the names must keep the order of that enum,
    // and a new value needs a name here.
    static const char* const kinds[] = {"none", "url", "html", "file"};
    const auto& load = webViewAt(L)->getCurrentLoad();
    lua_newtable(L);
    lua_pushstring(L, kinds[static_cast<int>(load.kind)]);
    lua_rawseti(L, -2, 1);
    lua_pushstring(L, load.content.c_str());
    lua_rawseti(L, -2, 2);
    lua_pushstring(L, load.baseURL.c_str());
    lua_rawseti(L, -2, 3);
    // Text instead of a boolean keeps every entry a string; table.concat, for one, raises an error
    // on booleans.
    lua_pushstring(L, load.cleanCachedData ? "true" : "false");
    lua_rawseti(L, -2, 4);
    return 1;
}

int hostLoads(lua_State* L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(webViewAt(L)->getLoads().size()));
    return 1;
}

// Counts the listeners filed for a view by stepping through the kinds from CustomHandler until one
// has no handler. Kinds are given out without gaps, so three filed listeners give 3; a gap would
// end the count early.
int hostHandlers(lua_State* L)
{
    cc::Ref* view = webViewAt(L);
    int count = 0;
    using Kind = ScriptHandlerMgr::HandlerKind;
    for (int kind = static_cast<int>(Kind::CustomHandler);
         ScriptHandlerMgr::getInstance()->findHandler(view, static_cast<Kind>(kind)) != 0; ++kind)
        ++count;
    lua_pushinteger(L, count);
    return 1;
}

TEST_F(UiTouch, WebViews)
{
    // The named functions read the view's records; the lambdas call its did... methods as a
    // browser would, and return nothing to Lua.
    static const luaL_Reg host[] = {
        {"current", hostCurrent},
        {"loads", hostLoads},
        {"handlers", hostHandlers},
        {"finish", [](lua_State* S) { return webViewAt(S)->didFinishLoading(), 0; }},
        {"fail", [](lua_State* S) { return webViewAt(S)->didFailLoading(), 0; }},
        {"js", [](lua_State* S) { return webViewAt(S)->didCallJS(luaL_checkstring(S, 2)), 0; }},
        {"login", [](lua_State* S) { return webViewAt(S)->didReceiveLoginData(luaL_checkstring(S, 2)), 0; }},
        {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, host);
    lua_setglobal(L, "host");
    EXPECT_TRUE(runFile("webview.lua"));
}

// The listener slots of classes that are still stand-ins, filled from Lua
// and fired here as their events will fire them.
struct FiredCheckBox : cc::ui::CheckBox {
    // Reaches the inherited slot from a derived class and calls it unchecked, so a listener has to
    // be set before fire() runs. The other Fired types work the same way.
    void fire(EventType type) { _checkBoxEventCallback(this, type); }
};
struct FiredRadioButton : cc::ui::RadioButton {
    void fire(EventType type) { _radioButtonEventCallback(this, type); }
};
struct FiredGroup : cc::ui::RadioButtonGroup {
    // Unlike the others, the group passes the button and its index instead of itself, and the
    // event is fixed to SELECT_CHANGED.
    void fire(cc::ui::RadioButton* button, int index) { _radioButtonGroupEventCallback(button, index, EventType::SELECT_CHANGED); }
};
struct FiredTextField : cc::ui::TextField {
    void fire(EventType type) { _eventCallback(this, type); }
};
struct FiredListView : cc::ui::ListView {
    void fire(EventType type) { _listViewEventCallback(this, type); }
    // The scroll slot belongs to the ScrollView base and is separate from the list's own; the
    // qualifier names the base member.
    void fireScroll(cc::ui::ScrollView::EventType type) { ScrollView::_eventCallback(this, type); }
};
struct FiredPageView : cc::ui::PageView {
    void fire(EventType type) { _pageViewEventCallback(this, type); }
    void fireScroll(cc::ui::ScrollView::EventType type) { ScrollView::_eventCallback(this, type); }
};

// Creates a T and publishes it to Lua as a Shown under the given type name, because Lua has no
// registration for the Fired types of this file. The caller keeps the T pointer so that it can
// fire the slots.
template <class Shown, class T>
T* global(lua_State* L, const char* name, const char* type)
{
    T* object = cc::ui::Widget::make<T>();
    push_lua_object<Shown>(L, type, object);
    lua_setglobal(L, name);
    return object;
}

TEST_F(UiTouch, ListenerSlotsCallTheirScriptFunctions)
{
    using namespace cc::ui;
    auto* box = global<CheckBox, FiredCheckBox>(L, "box", "ccui.CheckBox");
    auto* radio = global<RadioButton, FiredRadioButton>(L, "radio", "ccui.RadioButton");
    auto* group = global<RadioButtonGroup, FiredGroup>(L, "group", "ccui.RadioButtonGroup");
    auto* field = global<TextField, FiredTextField>(L, "field", "ccui.TextField");
    auto* list = global<ListView, FiredListView>(L, "list", "ccui.ListView");
    auto* page = global<PageView, FiredPageView>(L, "page", "ccui.PageView");
    // An assertion that stops the test: if the script failed, slots could still be unset when the
    // calls below fire them.
    ASSERT_TRUE(runFile("listener_slots.lua"));
    box->fire(CheckBox::EventType::UNSELECTED);
    radio->fire(RadioButton::EventType::SELECTED);
    group->fire(radio, 2);
    field->fire(TextField::EventType::DELETE_BACKWARD);
    list->fire(ListView::EventType::ON_SELECTED_ITEM_END);
    list->fireScroll(ScrollView::EventType::AUTOSCROLL_ENDED);
    page->fire(PageView::EventType::TURNING);
    page->fireScroll(ScrollView::EventType::SCROLLING);
    // The global table calls holds one entry per fired slot, in firing order. Most entries are a
    // tag and the event number, such as 12 for AUTOSCROLL_ENDED; the group's entry is the button,
    // the index 2 and the event 0.
    EXPECT_TRUE(run("expect_eq(table.concat(calls, ' '), "
                    "'box:1 radio:0 radio,2,0 field:3 list:1 list-scroll:12 page:0 page-scroll:4', 'in order')\n"
                    "test_done()",
                    "fired"));
}

// A parent widget that records what its children hand up.
class Recorder : public cc::ui::Widget {
public:
    // Records first, then lets the base class do the propagating. Without the base call nothing
    // would reach the next parent.
    void interceptTouchEvent(TouchEventType event, Widget* sender, cc::Touch* touch) override
    {
        seen.emplace_back(event, sender);
        Widget::interceptTouchEvent(event, sender, touch);
    }
    // Adds up over all taps, so the test clears it between steps. The widget pointers are only
    // compared and hold no reference.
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
    // The button's centre lies at (50, 20) inside inner, so this offset brings it to (190 + 50,
    // 140 + 20) = (240, 160). The button then spans x 190 to 290 and y 140 to 180.
    inner->setPosition(cc::Vec2(190, 140));
    inner->setAnchorPoint(cc::Vec2());
    outer->setAnchorPoint(cc::Vec2());
    scene->addChild(outer);

    tap(240, 160);
    // The sender stays the button at both levels; inner does not put itself in its place.
    const std::vector<std::pair<Type, cc::ui::Widget*>> phases = {{Type::BEGAN, button}, {Type::ENDED, button}};
    EXPECT_EQ(inner->seen, phases) << "the parent sees each phase of its child";
    EXPECT_EQ(outer->seen, phases) << "and hands it further up";

    inner->seen.clear();
    outer->seen.clear();
    // Stops only what inner would hand on: inner itself still receives both phases from the
    // button.
    inner->setPropagateTouchEvents(false);
    tap(240, 160);
    EXPECT_EQ(inner->seen, phases);
    EXPECT_TRUE(outer->seen.empty()) << "a parent that does not propagate keeps it";

    inner->seen.clear();
    // Now the chain is cut at its start, so not even the direct parent hears of the tap.
    button->setPropagateTouchEvents(false);
    tap(240, 160);
    EXPECT_TRUE(inner->seen.empty()) << "nothing leaves a child that does not propagate";

    tap(10, 10);
    EXPECT_TRUE(inner->seen.empty()) << "a touch beside the button";
}

} // namespace

// Calls interceptTouchEvent directly, as a child's propagation would, so neither a scene nor a
// real touch is needed and the touch argument can be null.
TEST(ListViewSelection, ATouchInsideAnItemSelectsItAndReportsStartAndEnd)
{
    using namespace cc::ui;
    cc::RefPtr<ListView> list(ListView::create());
    Widget* first = Widget::create();
    Widget* second = Widget::create();
    Widget* inside = Widget::create();
    list->pushBackCustomItem(first);
    list->pushBackCustomItem(second);
    second->addChild(inside);
    std::vector<ListView::EventType> seen;
    list->addEventListener([&seen](cc::Ref*, ListView::EventType type) { seen.push_back(type); });

    // The sender is a child of the second item, not an item itself, so the list has to look up
    // through its parents to arrive at index 1.
    list->interceptTouchEvent(Widget::TouchEventType::BEGAN, inside, nullptr);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    list->interceptTouchEvent(Widget::TouchEventType::ENDED, inside, nullptr);
    EXPECT_EQ(seen, (std::vector<ListView::EventType>{ListView::EventType::ON_SELECTED_ITEM_START,
                                                       ListView::EventType::ON_SELECTED_ITEM_END}));
    // The inner container holds the items but is none of them: no item is found, the index stays 1
    // and no third event is reported.
    list->interceptTouchEvent(Widget::TouchEventType::BEGAN, list->getInnerContainer(), nullptr);
    EXPECT_EQ(list->getCurSelectedIndex(), 1) << "a touch outside the items leaves the selection";
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ListViewExModel, RowsAreInsertedAndRemovedByIndexAndCount)
{
    using namespace cc::ui;
    cc::RefPtr<ListView> list(ListView::create());
    // Writes the kinds as one digit per row, so the expected strings read as row lists; this needs
    // kinds from 0 to 9, or -1 would blur the columns.
    auto kinds = [&list] {
        std::string out;
        for (int i = 0; i < list->getExModelCount(); ++i)
            out += std::to_string(list->getExModelKind(i));
        return out;
    };
    list->pushBackExModel(1);
    list->pushBackExModel(2);
    // The arguments start with index, kind and count: three rows of kind 7 go in before row 1,
    // turning "12" into "17772".
    list->insertExModel(1, 7, 3, false, true);
    EXPECT_EQ(kinds(), "17772");
    list->insertExModel(99, 5, 1, false, true);
    list->insertExModel(0, 9, 0, false, true);
    EXPECT_EQ(kinds(), "177725") << "past the end appends; a count of 0 inserts nothing";
    // Removes rows 2 and 3, both of kind 7, from "177725".
    list->removeExModel(2, 2, true);
    EXPECT_EQ(kinds(), "1725");
    // Row 3 is the last of four, so only that one goes although ten are asked for.
    list->removeExModel(3, 10, true);
    list->removeExModel(-1, 1, true);
    list->removeExModel(8, 1, true);
    EXPECT_EQ(kinds(), "172") << "the count stops at the end; indices outside remove nothing";
    // Three rows are left, 0 to 2; asking for the kind of a row that does not exist gives -1.
    EXPECT_EQ(list->getExModelKind(3), -1);
    list->clearExModel();
    EXPECT_EQ(list->getExModelCount(), 0);
}

TEST(ListViewExModel, RefreshesCallTheFillOfEachRowsKind)
{
    using namespace cc::ui;
    cc::RefPtr<ListView> list(ListView::create());
    std::string calls;
    // Builds a fill function that logs its tag and the row it was called for, so "b0" means the
    // fill of kind 5 ran on row 0.
    auto fill = [&calls](const char* tag) {
        return [&calls, tag](cc::Ref*, int row) { calls += std::string(tag) + std::to_string(row) + " "; };
    };
    Widget* model = Widget::create();
    // The return value is the number of the new kind, which rows then refer to; the first one is
    // 0.
    EXPECT_EQ(list->addExModelInfo(model, fill("a")), 0);
    // Sets kind 5 directly, leaving 1 to 4 without a model. The next added kind is therefore 6,
    // not 1.
    list->setExModel(Widget::create(), 5, fill("b"));
    EXPECT_EQ(list->addExModelPreload(cc::Vector<Widget*>{Widget::create()}, fill("c")), 6);
    EXPECT_EQ(list->getExModel(0), model);
    list->pushBackExModel(5);
    list->pushBackExModel(0);
    list->pushBackExModel(3); // no such kind
    list->pushBackExModel(6);
    // Rows 0 to 3 have kinds 5, 0, 3 and 6, giving b0, a1, nothing for row 2, and c3. The single
    // refresh of row 1 adds the second a1, and row 9 does not exist, so it adds nothing.
    list->refreshAllExModelItem();
    list->refreshExModelItem(1);
    list->refreshExModelItem(9);
    EXPECT_EQ(calls, "b0 a1 c3 a1 ");
    int ends = 0;
    list->setExModelPosEndFunc([&ends] { ++ends; });
    // The end function runs within this call, as the count is checked right after it.
    list->resetExModelPos();
    EXPECT_EQ(ends, 1);
}

// One index node per page in a row centred on the indicator, the current
// page's node in the selected colour and opacity; settings made before the
// indicator exists apply to it.
TEST(PageViewIndicator, MarksTheCurrentPageAmongOneNodePerPage)
{
    using namespace cc::ui;
    cc::RefPtr<PageView> view(PageView::create());
    view->setContentSize(cc::Size(100, 80));
    view->setIndicatorSpaceBetweenIndexNodes(20);
    view->setIndicatorSelectedIndexColor(cc::Color3B(255, 0, 0));
    view->setIndicatorIndexNodesOpacity(100);
    for (int i = 0; i < 3; ++i)
        view->addPage(Layout::create());
    view->setIndicatorEnabled(true);
    // Holds a reference of its own, so the indicator can still be asked for its parent after it
    // has been switched off.
    cc::RefPtr<PageViewIndicator> indicator(view->getIndicator());
    ASSERT_NE(indicator.get(), nullptr);
    // Describes each node as its x, then "sel" if it has the selected colour, then its opacity.
    auto marks = [&indicator] {
        std::string out;
        for (ssize_t i = 0; i < indicator->getIndexNodeCount(); ++i) {
            cc::Sprite* node = indicator->getIndexNode(i);
            out += std::to_string(static_cast<int>(node->getPositionX())) + ":" +
                   (node->getColor() == cc::Color3B(255, 0, 0) ? "sel" : "") + std::to_string(node->getOpacity()) + " ";
        }
        return out;
    };
    // Three nodes 20 apart and centred on 0 stand at -20, 0 and 20. The first page is current; its
    // node keeps opacity 255, while the others take the 100 set above.
    EXPECT_EQ(marks(), "-20:sel255 0:100 20:100 ");
    view->setCurrentPageIndex(2);
    // The current page moves from index 2 to 1 when page 0 goes. The two nodes left are centred
    // again, at -10 and 10, and the mark stays on the last one.
    view->removePageAtIndex(0);
    EXPECT_EQ(marks(), "-10:100 10:sel255 ") << "a node removed with its page; the current page follows";
    view->setIndicatorIndexNodesScale(0.5f);
    EXPECT_FLOAT_EQ(indicator->getIndexNode(0)->getScale(), 0.5f);
    // Switching off takes the indicator out of its parent.
    view->setIndicatorEnabled(false);
    EXPECT_EQ(indicator->getParent(), nullptr);
}
