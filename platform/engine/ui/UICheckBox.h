// The two-state buttons: a background and a cross drawn over it when
// selected, each with its disabled image, and the background shown while
// pressed. The check box toggles on a click; the radio button only selects
// (a group unselects the others).
#pragma once

#include "2d/Sprite.h"
#include "ui/UIWidget.h"

#include <functional>
#include <string>

namespace cc {
namespace ui {

// Base of the buttons that carry a cross; its protected constructor leaves creation to derived
// classes. The sprites and the _images entries are kept in step by the enum below, and showState
// alone decides which sprites are visible.
class AbstractCheckButton : public Widget {
public:
    bool init() override;
    // Fails only when Widget::init does. A name that cannot be loaded leaves its slot's record
    // unchanged, and the result is still true.
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);

    // An empty name keeps what the slot already has, so one image can be changed by leaving the
    // other names empty; no name clears a slot.
    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

    bool isSelected() const { return _isSelected; }
    // Shows or hides the cross; fires no event.
    void setSelected(bool selected);

    // The background's zoom while pressed is 1 + the zoom scale.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // These getters lend the sprites, which the button goes on holding; they give null until init
    // has run.
    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

    // These five tell the last name that loaded in each slot, not the last one asked for.
    ResourceData getBackNormalFile();
    ResourceData getBackPressedFile();
    ResourceData getBackDisabledFile();
    ResourceData getCrossNormalFile();
    ResourceData getCrossDisabledFile();

    // The size of the normal background alone, or an empty size before init has made that sprite.
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override { return _backGroundBoxRenderer; }

protected:
    AbstractCheckButton() = default;
    // A new T with the five images loaded.
    template <class T>
    static T* createLoaded(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType)
    {
        // The images come after make, so T needs no constructor or init of its own for them. A
        // null from make is handed on, while an image that fails to load does not make the result
        // null.
        T* button = make<T>();
        if (button)
            button->loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                                 texType);
        return button;
    }
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void copySpecialProperties(Widget* model) override;
    // Fires the class's selection events.
    virtual void dispatchSelectChangedEvent(bool) {}

    // One image of the button: its renderer and where it came from.
    struct Image {
        // Empty until the slot's first successful load. For BACK_SELECTED, that emptiness is what
        // makes a press zoom the box.
        std::string file;
        TextureResType kind = TextureResType::LOCAL;
    };
    // Indexes _images and, in the same order, the sprite list in init. IMAGE_COUNT has to stay
    // last, as it sizes the array and ends the loops.
    enum { BACK, BACK_SELECTED, CROSS, BACK_DISABLED, CROSS_DISABLED, IMAGE_COUNT };
    void loadImage(int which, const std::string& name, TextureResType texType);
    // The caller says whether the button is pressed; disabled and selected are read from the
    // members.
    void showState(bool pressed);

    RefPtr<Sprite> _backGroundBoxRenderer; // protected children, held
    RefPtr<Sprite> _backGroundSelectedBoxRenderer;
    RefPtr<Sprite> _frontCrossRenderer;
    RefPtr<Sprite> _backGroundBoxDisabledRenderer;
    RefPtr<Sprite> _frontCrossDisabledRenderer;
    Image _images[IMAGE_COUNT];
    // Change it through setSelected while running: a bare write leaves the cross drawn as before.
    bool _isSelected = false;
    float _zoomScale = 0.1f;

private:
    // A value that matches no named case gives the disabled cross, so callers have to keep which
    // from 0 to IMAGE_COUNT - 1.
    Sprite* renderer(int which) const;
};

// Adds to the base only what a click does: the toggle and the report of it. Calling setSelected
// from code stays silent.
class CheckBox : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    // Holds one listener: a second call replaces the first, and an empty function turns the events
    // off.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

protected:
    // A click toggles the selection.
    void releaseUpEvent() override;
    // Only reports the state it is given; the caller has to store that state first.
    void dispatchSelectChangedEvent(bool selected) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    ccCheckBoxCallback _checkBoxEventCallback;
};

} // namespace ui
} // namespace cc
