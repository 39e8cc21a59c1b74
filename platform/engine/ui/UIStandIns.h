// Stand-in classes of module ccui that have no behaviour yet: each is its
// engine class with the base that scripts see, so that the module registers
// all of its classes; a family moves to its own header when it is built.
// Classes with event listeners have the engine's listener slot (and the edit
// box its script handler), which the hand-written bindings fill; their
// events come with the classes.
#pragma once

#include "2d/Sprite.h"
#include "base/Component.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILayout.h"
#include "ui/UILayoutComponent.h"
#include "ui/UILoadingBar.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UISlider.h"
#include "ui/UIWidget.h"

#include <functional>

namespace cc {
namespace ui {

// A widget class whose clones keep their class.
#define UI_STAND_IN_WIDGET(Class, Base)                                                                   \
    class Class : public Base {                                                                          \
    protected:                                                                                           \
        Widget* createCloneInstance() override { return make<Class>(); }                                 \
    };

class AbstractCheckButton : public Widget {};

class CheckBox : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<CheckBox>(); }
    ccCheckBoxCallback _checkBoxEventCallback;
};

UI_STAND_IN_WIDGET(TextAtlas, Widget)
UI_STAND_IN_WIDGET(TextBMFont, Widget)
class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<TextField>(); }
    ccTextFieldCallback _eventCallback;
};

class RichElement : public Ref {};
class RichElementCustomNode : public RichElement {};
class RadioButton;

class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECT_CHANGED };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;
    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<RadioButtonGroup>(); }
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
};

UI_STAND_IN_WIDGET(TabControl, Widget)
class ScrollView : public Layout {
public:
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;
    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<ScrollView>(); }
    ccScrollViewCallback _eventCallback;
};

class ListView : public ScrollView {
public:
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;
    using ScrollView::addEventListener;
    void addEventListener(const ccListViewCallback& callback) { _listViewEventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<ListView>(); }
    ccListViewCallback _listViewEventCallback;
};

UI_STAND_IN_WIDGET(TabHeader, AbstractCheckButton)
class RichElementNewLine : public RichElement {};
class RadioButton : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;
    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<RadioButton>(); }
    ccRadioButtonCallback _radioButtonEventCallback;
};

class RichElementText : public RichElement {};
class PageView : public ListView {
public:
    enum class EventType { TURNING };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;
    using ListView::addEventListener;
    void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }

protected:
    Widget* createCloneInstance() override { return make<PageView>(); }
    ccPageViewCallback _eventCallback;
};

// The edit box owns the script handler it is given: it releases it when it
// gets another, is told to unregister, or goes.
class EditBox : public Widget {
public:
    ~EditBox() override { unregisterScriptEditBoxHandler(); }
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

protected:
    Widget* createCloneInstance() override { return make<EditBox>(); }
    int _scriptEditBoxHandler = 0;
};

UI_STAND_IN_WIDGET(Text, Widget)
UI_STAND_IN_WIDGET(RichText, Widget)
class RichElementImage : public RichElement {};

#undef UI_STAND_IN_WIDGET

} // namespace ui
} // namespace cc
