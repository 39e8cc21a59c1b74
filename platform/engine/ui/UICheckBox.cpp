/*
 * Runs a button with an on and an off state, drawn by five stacked sprites. init makes the sprites
 * and has to come before an image is loaded, since loadImage hands the slot's sprite straight to
 * the loader. A successful load records the file in _images, and showState later reads that record
 * to choose between a pressed image and a zoom. Press changes and setSelected both end in
 * showState, which works out the visible sprites afresh from the state flags. CheckBox adds the
 * toggle on a click and one listener that is told of it.
 */
#include "ui/UICheckBox.h"

#include "ui/UIImageLoad.h"

namespace cc {
namespace ui {

// ---- AbstractCheckButton

bool AbstractCheckButton::init()
{
    // Empty names load nothing, so this makes the five sprites and leaves them without an image
    // until a load call.
    return init("", "", "", "", "", TextureResType::LOCAL);
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType)
{
    if (!Widget::init())
        return false;
    // A second init keeps the sprites it finds, so they are not made and added as children again.
    if (!_backGroundBoxRenderer) {
        // The order has to match the enum from BACK to CROSS_DISABLED, because the index picks the
        // depth: -1 for the two crosses and -2 for the three backgrounds, so a cross is drawn over
        // its box.
        RefPtr<Sprite>* sprites[] = {&_backGroundBoxRenderer, &_backGroundSelectedBoxRenderer, &_frontCrossRenderer,
                                     &_backGroundBoxDisabledRenderer, &_frontCrossDisabledRenderer};
        for (int i = 0; i < IMAGE_COUNT; ++i) {
            *sprites[i] = Sprite::create();
            addProtectedChild(*sprites[i], i == CROSS || i == CROSS_DISABLED ? -1 : -2);
        }
    }
    // Set before the images load, so that loadImage takes the button's size from the background
    // image.
    _ignoreSize = true;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    setTouchEnabled(true);
    return true;
}

Sprite* AbstractCheckButton::renderer(int which) const
{
    switch (which) {
    case BACK: return _backGroundBoxRenderer;
    case BACK_SELECTED: return _backGroundSelectedBoxRenderer;
    case CROSS: return _frontCrossRenderer;
    case BACK_DISABLED: return _backGroundBoxDisabledRenderer;
    default: return _frontCrossDisabledRenderer;
    }
}

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType)
{
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void AbstractCheckButton::loadImage(int which, const std::string& name, TextureResType texType)
{
    // The ui:: is needed, as the plain name would find this member instead of the free function.
    // An empty name or a failed load returns before _images changes, so the slot keeps its earlier
    // record.
    if (name.empty() || !ui::loadImage(renderer(which), name, texType))
        return;
    _images[which] = Image{name, texType};
    // Only the normal background sets the size; a larger cross or pressed image leaves it alone.
    if (which == BACK && _ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    // Runs for every slot that loaded, so the sprites are centred even when the size was not taken
    // from the image.
    onSizeChanged();
}

void AbstractCheckButton::loadTextureBackGround(const std::string& name, TextureResType texType)
{
    loadImage(BACK, name, texType);
}
void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& name, TextureResType texType)
{
    loadImage(BACK_SELECTED, name, texType);
}
void AbstractCheckButton::loadTextureFrontCross(const std::string& name, TextureResType texType)
{
    loadImage(CROSS, name, texType);
}
void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType)
{
    loadImage(BACK_DISABLED, name, texType);
}
void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType)
{
    loadImage(CROSS_DISABLED, name, texType);
}

void AbstractCheckButton::setSelected(bool selected)
{
    _isSelected = selected;
    // Passing the current press state on keeps the pressed look when the selection changes in mid
    // press.
    showState(_highlighted);
}

// Which images show: the background (the selected background while
// pressed, the disabled one when disabled) and the cross when selected.
void AbstractCheckButton::showState(bool pressed)
{
    if (!_backGroundBoxRenderer)
        return;
    const bool disabled = !_bright;
    // The normal background gives way to the pressed one only if a pressed image was loaded;
    // otherwise it stays visible and is zoomed below.
    _backGroundBoxRenderer->setVisible(!disabled && !(pressed && !_images[BACK_SELECTED].file.empty()));
    _backGroundSelectedBoxRenderer->setVisible(!disabled && pressed);
    _backGroundBoxDisabledRenderer->setVisible(disabled);
    _frontCrossRenderer->setVisible(_isSelected && !disabled);
    _frontCrossDisabledRenderer->setVisible(_isSelected && disabled);
    // With the default zoom scale of 0.1, a press without a pressed image gives 1.0 + 0.1 = 1.1;
    // in the other cases the scale returns to 1. The cross gets the same scale, so it keeps its
    // proportion to the box.
    const float zoom = pressed && _images[BACK_SELECTED].file.empty() ? 1.0f + _zoomScale : 1.0f;
    _backGroundBoxRenderer->setScale(zoom);
    _frontCrossRenderer->setScale(zoom);
}

void AbstractCheckButton::onPressStateChangedToNormal() { showState(false); }
void AbstractCheckButton::onPressStateChangedToPressed() { showState(true); }
// False, because disabled is not a press: showState takes the disabled look from _bright, which
// must already be cleared here.
void AbstractCheckButton::onPressStateChangedToDisabled() { showState(false); }

Size AbstractCheckButton::getVirtualRendererSize() const
{
    return _backGroundBoxRenderer ? _backGroundBoxRenderer->getContentSize() : Size();
}

void AbstractCheckButton::onSizeChanged()
{
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    for (int i = 0; i < IMAGE_COUNT; ++i)
        if (Sprite* sprite = renderer(i))
            sprite->setPosition(centre);
}

ResourceData AbstractCheckButton::getBackNormalFile() { return resourceOf(_images[BACK].file, _images[BACK].kind); }
ResourceData AbstractCheckButton::getBackPressedFile()
{
    return resourceOf(_images[BACK_SELECTED].file, _images[BACK_SELECTED].kind);
}
ResourceData AbstractCheckButton::getBackDisabledFile()
{
    return resourceOf(_images[BACK_DISABLED].file, _images[BACK_DISABLED].kind);
}
ResourceData AbstractCheckButton::getCrossNormalFile() { return resourceOf(_images[CROSS].file, _images[CROSS].kind); }
ResourceData AbstractCheckButton::getCrossDisabledFile()
{
    return resourceOf(_images[CROSS_DISABLED].file, _images[CROSS_DISABLED].kind);
}

void AbstractCheckButton::copySpecialProperties(Widget* model)
{
    auto* button = dynamic_cast<AbstractCheckButton*>(model);
    if (!button)
        return;
    // A slot the model never loaded has an empty name, which loadImage skips. The selection is
    // copied last and without an event.
    for (int i = 0; i < IMAGE_COUNT; ++i)
        loadImage(i, button->_images[i].file, button->_images[i].kind);
    setZoomScale(button->_zoomScale);
    setSelected(button->_isSelected);
}

// ---- CheckBox

CheckBox* CheckBox::create() { return make<CheckBox>(); }

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
{
    return createLoaded<CheckBox>(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType)
{
    // With no pressed image a press zooms the box and its cross.
    return create(backGround, "", cross, "", "", texType);
}

Ref* CheckBox::createInstance() { return create(); }

void CheckBox::releaseUpEvent()
{
    Widget::releaseUpEvent();
    // Toggled before the event goes out, so a listener that calls isSelected() gets the state the
    // event names: a box that was off reports SELECTED.
    setSelected(!_isSelected);
    dispatchSelectChangedEvent(_isSelected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected)
{
    RefPtr<CheckBox> keep(this); // a listener may remove the box
    if (_checkBoxEventCallback)
        _checkBoxEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
}

Widget* CheckBox::createCloneInstance() { return create(); }

void CheckBox::copySpecialProperties(Widget* model)
{
    AbstractCheckButton::copySpecialProperties(model);
    // The clone gets its own copy of the callback, but whatever that captured by pointer or
    // reference is shared by both boxes.
    if (auto* box = dynamic_cast<CheckBox*>(model))
        _checkBoxEventCallback = box->_checkBoxEventCallback;
}

} // namespace ui
} // namespace cc
