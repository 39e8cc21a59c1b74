// Radio buttons and the group that keeps at most one of them selected.
#pragma once

#include "base/Vector.h"
#include "ui/UICheckBox.h"

#include <functional>

namespace cc {
namespace ui {

class RadioButtonGroup;

// A click selects an unselected button; a click on the selected one
// unselects it only in a group that allows no selection.
class RadioButton : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    static RadioButton* create();
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    RadioButtonGroup* getGroup() const { return _group; }

protected:
    void releaseUpEvent() override;
    void dispatchSelectChangedEvent(bool selected) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    ccRadioButtonCallback _radioButtonEventCallback;

private:
    friend class RadioButtonGroup;
    RadioButtonGroup* _group = nullptr; // the group holds the button
};

// Holds its buttons. Without "allowed no selection" a group with buttons
// always has one selected: the first added, or the first left after the
// selected one is removed.
class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECT_CHANGED };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    static RadioButtonGroup* create();
    ~RadioButtonGroup() override;

    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

    // A button already in a group (this or another) is refused.
    void addRadioButton(RadioButton* button);
    void removeRadioButton(RadioButton* button);
    void removeAllRadioButtons();
    ssize_t getNumberOfRadioButtons() const { return _radioButtons.size(); }
    // Null for an index out of range.
    RadioButton* getRadioButtonByIndex(int index) const;

    // -1 when none is selected.
    int getSelectedButtonIndex() const;
    // Selects the button (one of the group's; null unselects where allowed)
    // and reports the change; an index out of range is ignored.
    void setSelectedButton(int index);
    void setSelectedButton(RadioButton* button);
    void setSelectedButtonWithoutEvent(int index);
    void setSelectedButtonWithoutEvent(RadioButton* button);

    void setAllowedNoSelection(bool allowed);
    bool isAllowedNoSelection() const { return _allowedNoSelection; }

protected:
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;

private:
    friend class RadioButton;
    void select(RadioButton* button, bool report);
    // A button of the group was clicked into (or out of) the selection.
    void onChangedRadioButtonSelected(RadioButton* button);

    Vector<RadioButton*> _radioButtons;
    RadioButton* _selectedRadioButton = nullptr;
    bool _allowedNoSelection = false;
};

} // namespace ui
} // namespace cc
