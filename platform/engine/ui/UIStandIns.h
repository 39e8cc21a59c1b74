// Stand-in classes of module ccui that have no behaviour yet: each is its
// engine class with the base that scripts see, so that the module registers
// all of its classes; a family moves to its own header when it is built.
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

namespace cc {
namespace ui {

// A widget class whose clones keep their class.
#define UI_STAND_IN_WIDGET(Class, Base)                                                                   \
    class Class : public Base {                                                                          \
    protected:                                                                                           \
        Widget* createCloneInstance() override { return make<Class>(); }                                 \
    };

class AbstractCheckButton : public Widget {};
UI_STAND_IN_WIDGET(CheckBox, AbstractCheckButton)
UI_STAND_IN_WIDGET(TextAtlas, Widget)
UI_STAND_IN_WIDGET(TextBMFont, Widget)
UI_STAND_IN_WIDGET(TextField, Widget)
class RichElement : public Ref {};
class RichElementCustomNode : public RichElement {};
UI_STAND_IN_WIDGET(RadioButtonGroup, Widget)
UI_STAND_IN_WIDGET(TabControl, Widget)
UI_STAND_IN_WIDGET(ScrollView, Layout)
UI_STAND_IN_WIDGET(ListView, ScrollView)
UI_STAND_IN_WIDGET(TabHeader, AbstractCheckButton)
class RichElementNewLine : public RichElement {};
UI_STAND_IN_WIDGET(RadioButton, AbstractCheckButton)
class RichElementText : public RichElement {};
UI_STAND_IN_WIDGET(PageView, ListView)
UI_STAND_IN_WIDGET(EditBox, Widget)
UI_STAND_IN_WIDGET(Text, Widget)
UI_STAND_IN_WIDGET(RichText, Widget)
class RichElementImage : public RichElement {};

#undef UI_STAND_IN_WIDGET

} // namespace ui
} // namespace cc
