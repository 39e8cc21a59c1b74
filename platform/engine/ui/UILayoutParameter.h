// Layout parameters: what a widget tells its parent layout about its
// placement. Every parameter has margins; the linear form adds a gravity
// (the alignment across the layout's direction), the relative form an
// alignment to the parent or to a named sibling.
#pragma once

#include "base/Field.h"
#include "base/Ref.h"

#include <string>

namespace cc {
namespace ui {

struct Margin {
    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool equals(const Margin& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }

    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

class LayoutParameter : public Ref {
public:
    enum class Type { NONE, LINEAR, RELATIVE };

    static LayoutParameter* create();
    LayoutParameter() = default;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A new autoreleased parameter of the same class and properties.
    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    // Where a child sits across the layout's direction.
    enum class LinearGravity { NONE, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };

    static LinearLayoutParameter* create();
    LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }

    CC_FIELD(LinearGravity, _linearGravity, Gravity, LinearGravity::NONE)

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    // Nine places in the parent, then twelve beside a named sibling (above,
    // left of, right of, below; each aligned at one edge or the centre).
    enum class RelativeAlign {
        NONE,
        PARENT_TOP_LEFT,
        PARENT_TOP_CENTER_HORIZONTAL,
        PARENT_TOP_RIGHT,
        PARENT_LEFT_CENTER_VERTICAL,
        CENTER_IN_PARENT,
        PARENT_RIGHT_CENTER_VERTICAL,
        PARENT_LEFT_BOTTOM,
        PARENT_BOTTOM_CENTER_HORIZONTAL,
        PARENT_RIGHT_BOTTOM,
        LOCATION_ABOVE_LEFTALIGN,
        LOCATION_ABOVE_CENTER,
        LOCATION_ABOVE_RIGHTALIGN,
        LOCATION_LEFT_OF_TOPALIGN,
        LOCATION_LEFT_OF_CENTER,
        LOCATION_LEFT_OF_BOTTOMALIGN,
        LOCATION_RIGHT_OF_TOPALIGN,
        LOCATION_RIGHT_OF_CENTER,
        LOCATION_RIGHT_OF_BOTTOMALIGN,
        LOCATION_BELOW_LEFTALIGN,
        LOCATION_BELOW_CENTER,
        LOCATION_BELOW_RIGHTALIGN,
    };

    static RelativeLayoutParameter* create();
    RelativeLayoutParameter() { _layoutParameterType = Type::RELATIVE; }

    CC_FIELD(RelativeAlign, _relativeAlign, Align, RelativeAlign::NONE)
    // The sibling this widget is placed against, and this widget's own name
    // among its siblings.
    CC_FIELD_REF(std::string, _relativeWidgetName, RelativeToWidgetName, "")
    CC_FIELD_REF(std::string, _relativeLayoutName, RelativeName, "")

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;
};

} // namespace ui
} // namespace cc
