/*
 * Creates, clones and copies the parameter objects that carry a widget's margins, gravity or
 * relative alignment. clone relies on two virtual calls, one to make an object of the right class
 * and one to fill it, so a subclass with its own fields has to override both.
 */
#include "ui/UILayoutParameter.h"

#include "base/Autoreleased.h"

namespace cc {
namespace ui {

LayoutParameter* LayoutParameter::create() { return autoreleasedIf(new LayoutParameter(), true); }
LinearLayoutParameter* LinearLayoutParameter::create() { return autoreleasedIf(new LinearLayoutParameter(), true); }
RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return autoreleasedIf(new RelativeLayoutParameter(), true);
}

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return create(); }

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    if (model)
        _margin = model->_margin;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    // The base copies the margin from any kind of parameter; the gravity follows only if the model
    // is linear too, and otherwise keeps its value.
    LayoutParameter::copyProperties(model);
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A null model or one of another class fails the cast, leaving alignment and names untouched.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

} // namespace ui
} // namespace cc
