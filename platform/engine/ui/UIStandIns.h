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
#include "ui/UIEditBox.h"
#include "ui/UIImageView.h"
#include "ui/UIRadioButton.h"
#include "ui/UIRichText.h"
#include "ui/UILayout.h"
#include "ui/UILayoutComponent.h"
#include "ui/UIListView.h"
#include "ui/UILoadingBar.h"
#include "ui/UIScale9Sprite.h"
#include "ui/UIScrollView.h"
#include "ui/UISlider.h"
#include "ui/UITabControl.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"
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

#undef UI_STAND_IN_WIDGET

} // namespace ui
} // namespace cc
