// The colour pickers. Real: the hue picker's hue (degrees) and percentage
// with value-changed events, the saturation-and-brightness picker's two
// values, touches on either picker setting its values from the position
// relative to its start position, and the colour picker that joins both and
// keeps its colour (HSV made RGB) in the node's colour, with a
// value-changed event whenever a picker moves it.
// Simplified: the pickers' sprites are plain placeholders unless scripts
// set their own.
#pragma once

#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "extension/Control.h"

namespace cc::extension {

class ControlHuePicker : public Control {
public:
    static ControlHuePicker* create(Node* target, Vec2 pos);

    ~ControlHuePicker() override;
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);

    float getHue() const { return _hue; }
    virtual void setHue(float hueValue);
    float getHuePercentage() const { return _huePercentage; }
    // Clamped to 0..1; sends a value-changed event.
    virtual void setHuePercentage(float hueValueInPercent);
    Vec2 getStartPos() const { return _startPos; }
    // The background and slider are held: one that holds the picker is
    // refused.
    Sprite* getBackground() const { return _background; }
    void setBackground(Sprite* sprite);
    Sprite* getSlider() const { return _slider; }
    void setSlider(Sprite* sprite);

    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

private:
    void updateFromLocation(Vec2 location);

    float _hue = 0.0f;
    float _huePercentage = 0.0f;
    Vec2 _startPos;
    RefPtr<Sprite> _background;
    RefPtr<Sprite> _slider;
};

class ControlSaturationBrightnessPicker : public Control {
public:
    // The picker's square side in points.
    static constexpr float kSide = 150.0f;

    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);

    ~ControlSaturationBrightnessPicker() override;
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);

    float getSaturation() const { return _saturation; }
    float getBrightness() const { return _brightness; }
    void setValues(float saturation, float brightness);
    Vec2 getStartPos() const { return _startPos; }
    Sprite* getBackground() const { return _background; }
    Sprite* getOverlay() const { return _overlay; }
    Sprite* getShadow() const { return _shadow; }
    Sprite* getSlider() const { return _slider; }

    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

private:
    void updateFromLocation(Vec2 location);

    float _saturation = 0.0f;
    float _brightness = 0.0f;
    Vec2 _startPos;
    RefPtr<Sprite> _background;
    RefPtr<Sprite> _overlay;
    RefPtr<Sprite> _shadow;
    RefPtr<Sprite> _slider;
};

class ControlColourPicker : public Control {
public:
    static ControlColourPicker* create();

    ~ControlColourPicker() override;
    bool init() override;

    // Sets the pickers from the colour (sends no event).
    void setColor(const Color3B& colorValue) override;
    void setEnabled(bool enabled) override;

    // The pickers are held and tell this picker of their changes; one that
    // is replaced tells it nothing more.
    ControlHuePicker* getHuePicker() const { return _huePicker; }
    void setHuePicker(ControlHuePicker* picker);
    ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    Sprite* getBackground() const { return _background; }
    void setBackground(Sprite* sprite);

    // The pickers' value-changed events: the colour follows them.
    void hueSliderValueChanged(Ref* sender, Control::EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, Control::EventType controlEvent);

    float getHue() const { return _hue; }
    float getSaturation() const { return _saturation; }
    float getBrightness() const { return _brightness; }

private:
    void applyHsv();
    // Holds the picker in the field and hears its changes; the one it held
    // before is no longer heard.
    template <class Picker>
    void listenTo(RefPtr<Picker>& field, Picker* picker,
                  void (ControlColourPicker::*changed)(Ref*, Control::EventType));

    float _hue = 0.0f;
    float _saturation = 0.0f;
    float _brightness = 0.0f;
    RefPtr<ControlHuePicker> _huePicker;
    RefPtr<ControlSaturationBrightnessPicker> _colourPicker;
    RefPtr<Sprite> _background;
};

} // namespace cc::extension
