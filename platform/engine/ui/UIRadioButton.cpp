/*
 * Implements a radio button and the group that coordinates a set of them. A click arrives in
 * releaseUpEvent: a button without a group selects itself and tells its listener, while a grouped
 * one hands the decision to the group. Clicks and the setSelectedButton calls all end in select,
 * which swaps the buttons and runs the listeners. Button and group point at each other, so adding,
 * removing and destroying must keep the button's _group and the group's list in step.
 */
#include "ui/UIRadioButton.h"

namespace cc {
namespace ui {

// ---- RadioButton

RadioButton* RadioButton::create() { return make<RadioButton>(); }

RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureResType texType)
{
    return createLoaded<RadioButton>(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    return create(backGround, "", cross, "", "", texType);
}

Ref* RadioButton::createInstance() { return create(); }

void RadioButton::releaseUpEvent()
{
    RefPtr<RadioButton> keep(this); // a listener may remove the button
    Widget::releaseUpEvent();
    // A click on the selected button does nothing unless its group allows no selection; a button
    // without a group therefore stays selected once clicked.
    if (_isSelected && !(_group && _group->isAllowedNoSelection()))
        return;
    if (_group) {
        // The group sets the state and dispatches the button's event itself, hence the return:
        // going on would select and report a second time.
        _group->onChangedRadioButtonSelected(this);
        return;
    }
    setSelected(true);
    dispatchSelectChangedEvent(true);
}

void RadioButton::dispatchSelectChangedEvent(bool selected)
{
    if (_radioButtonEventCallback)
        _radioButtonEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
}

Widget* RadioButton::createCloneInstance() { return create(); }

void RadioButton::copySpecialProperties(Widget* model)
{
    // _group is not copied, so a cloned button keeps the listener but belongs to no group.
    AbstractCheckButton::copySpecialProperties(model);
    if (auto* button = dynamic_cast<RadioButton*>(model))
        _radioButtonEventCallback = button->_radioButtonEventCallback;
}

// ---- RadioButtonGroup

RadioButtonGroup* RadioButtonGroup::create() { return make<RadioButtonGroup>(); }

RadioButtonGroup::~RadioButtonGroup()
{
    // The back pointer is a plain pointer, and a button referenced elsewhere can outlive the
    // group, so it has to be cleared here.
    for (RadioButton* button : _radioButtons)
        button->_group = nullptr;
}

void RadioButtonGroup::addRadioButton(RadioButton* button)
{
    if (!button || button->_group)
        return;
    // The group holds its buttons: one that holds the group is refused.
    if (!holdNode(button)) {
        log("RadioButtonGroup::addRadioButton - the button is the group itself or holds it: refused");
        return;
    }
    _radioButtons.pushBack(button);
    // Must come before setSelectedButton below, because select refuses a button whose _group is
    // not this group.
    button->_group = this;
    // A button that arrives selected becomes the selection if there is none and otherwise loses
    // its mark; neither case dispatches an event from here.
    if (button->isSelected()) {
        if (_selectedRadioButton)
            button->setSelected(false);
        else
            _selectedRadioButton = button;
    }
    if (!_allowedNoSelection && !_selectedRadioButton)
        setSelectedButton(button);
}

void RadioButtonGroup::removeRadioButton(RadioButton* button)
{
    if (!button || button->_group != this)
        return;
    // Leaving the group may drop the last reference, and the button is still used below.
    RefPtr<RadioButton> keep(button);
    button->_group = nullptr;
    letGoNode(button);
    _radioButtons.eraseObject(button);
    if (button == _selectedRadioButton) {
        // Cleared before the replacement is chosen, so select sees no previous button and sends no
        // unselect event for the removed one. With A (selected), B and C, removing A selects and
        // reports B; the literal 0 picks the int overload.
        _selectedRadioButton = nullptr;
        button->setSelected(false);
        if (!_allowedNoSelection && !_radioButtons.empty())
            setSelectedButton(0);
    }
}

// Unlike removeRadioButton, picks no replacement along the way, so the selection does not wander
// through buttons that are about to go.
void RadioButtonGroup::removeAllRadioButtons()
{
    while (!_radioButtons.empty()) {
        RadioButton* button = _radioButtons.back();
        RefPtr<RadioButton> keep(button);
        button->_group = nullptr;
        letGoNode(button);
        _radioButtons.popBack();
        if (button == _selectedRadioButton) {
            _selectedRadioButton = nullptr;
            button->setSelected(false);
        }
    }
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const { return _radioButtons.at(index); }

int RadioButtonGroup::getSelectedButtonIndex() const
{
    return _selectedRadioButton ? static_cast<int>(_radioButtons.getIndex(_selectedRadioButton)) : -1;
}

void RadioButtonGroup::setSelectedButton(int index)
{
    if (RadioButton* button = getRadioButtonByIndex(index))
        select(button, true);
}

void RadioButtonGroup::setSelectedButton(RadioButton* button) { select(button, true); }

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index)
{
    if (RadioButton* button = getRadioButtonByIndex(index))
        select(button, false);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* button) { select(button, false); }

// Forbidding an empty selection while nothing is selected selects the first button and reports it;
// allowing it leaves the current selection alone.
void RadioButtonGroup::setAllowedNoSelection(bool allowed)
{
    _allowedNoSelection = allowed;
    if (!allowed && !_selectedRadioButton && !_radioButtons.empty())
        setSelectedButton(0);
}

// The old selection is unselected (its listener told), the new one selected
// (its listener told), then the group's listener when reporting.
void RadioButtonGroup::select(RadioButton* button, bool report)
{
    if (button == _selectedRadioButton)
        return;
    // A button must belong to this group, and null, meaning unselect, passes only where no
    // selection is allowed.
    if (button ? button->_group != this : !_allowedNoSelection)
        return;
    // Listeners run below and may release the group or either button, so all three are held until
    // the end.
    RefPtr<RadioButtonGroup> keep(this);
    RefPtr<RadioButton> previous(_selectedRadioButton);
    RefPtr<RadioButton> next(button);
    // Set before a listener runs, so getSelectedButtonIndex already answers the new selection
    // inside the callbacks.
    _selectedRadioButton = button;
    if (previous) {
        previous->setSelected(false);
        previous->dispatchSelectChangedEvent(false);
    }
    if (next) {
        next->setSelected(true);
        next->dispatchSelectChangedEvent(true);
    }
    // An unselect reports a null button; the index is read here, after the button listeners have
    // run.
    if (report && _radioButtonGroupEventCallback)
        _radioButtonGroupEventCallback(next, getSelectedButtonIndex(), EventType::SELECT_CHANGED);
}

void RadioButtonGroup::onChangedRadioButtonSelected(RadioButton* button)
{
    // The selected button gets here only when no selection is allowed, since releaseUpEvent stops
    // that click otherwise; null then clears the selection.
    select(button == _selectedRadioButton ? nullptr : button, true);
}

Widget* RadioButtonGroup::createCloneInstance() { return create(); }

void RadioButtonGroup::copySpecialProperties(Widget* model)
{
    if (auto* group = dynamic_cast<RadioButtonGroup*>(model)) {
        // Takes over the rule and the listener; the buttons of the model are not added here.
        _allowedNoSelection = group->_allowedNoSelection;
        _radioButtonGroupEventCallback = group->_radioButtonGroupEventCallback;
    }
}

} // namespace ui
} // namespace cc
