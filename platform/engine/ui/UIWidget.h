// The widget base class of module ccui and the static widget utilities.
// Widgets keep their enabled, bright, touch and focus states and the names a
// layout editor stores; the rest of their behaviour is added family by family.
#pragma once

#include "2d/ProtectedNode.h"
#include "base/Field.h"

#include <cstddef>
#include <new>
#include <string>

namespace cc {
namespace ui {

class Widget : public ProtectedNode {
public:
    static Widget* create();

    // A new autoreleased, initialised T; null when init fails.
    template <class T>
    static T* make()
    {
        auto* made = new (std::nothrow) T();
        if (made && made->init()) {
            made->autorelease();
            return made;
        }
        delete made;
        return nullptr;
    }

    // A copy of the widget of the same class, with its node and widget
    // properties and a clone of each child widget.
    Widget* clone();

    CC_VIRTUAL_FLAG(_enabled, Enabled, true)
    CC_VIRTUAL_FLAG(_bright, Bright, true)
    CC_VIRTUAL_FLAG(_touchEnabled, TouchEnabled, false)
    CC_VIRTUAL_FLAG(_swallowTouches, SwallowTouches, true)
    CC_VIRTUAL_FLAG(_propagateTouchEvents, PropagateTouchEvents, true)
    CC_VIRTUAL_FLAG(_highlighted, Highlighted, false)
    CC_VIRTUAL_FLAG(_focusEnabled, FocusEnabled, true)
    CC_FIELD(int, _actionTag, ActionTag, 0)
    CC_FIELD_REF(std::string, _callbackName, CallbackName, "")
    CC_FIELD_REF(std::string, _callbackType, CallbackType, "")

protected:
    // An empty widget of this widget's own class; every widget class
    // overrides it so that `clone` keeps the class.
    virtual Widget* createCloneInstance();
    virtual void copyProperties(Widget* from);
};

class Helper {
public:
    // The `length` characters of a UTF-8 text from character `start` on;
    // empty when `start` lies past the end or the text is not valid UTF-8.
    static std::string getSubStringOfUTF8String(const std::string& text, std::size_t start, std::size_t length);
    // Depth-first search of `root` and its descendants; null when none matches.
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
};

} // namespace ui
} // namespace cc
