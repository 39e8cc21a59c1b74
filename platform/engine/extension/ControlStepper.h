// The stepper: a minus and a plus part. Real: the double-precision value
// between minimum and maximum, the step, wrapping past either end, value-
// changed events, touches on the left half stepping down and on the right
// half up, and the auto-repeat that keeps stepping while a touch is held
// (continuous steppers send an event per step, others one when released).
#pragma once

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "extension/Control.h"

namespace cc::extension {

class ControlStepper : public Control {
public:
    enum class Part { MINUS, PLUS, NONE };

    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    ~ControlStepper() override;
    virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    virtual void setWraps(bool wraps) { _wraps = wraps; }
    virtual void setMinimumValue(double minimum);
    virtual void setMaximumValue(double maximum);
    virtual void setValue(double value) { setValueWithSendingEvent(value, true); }
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double value);
    // Out-of-range values wrap to the other end when wrapping, else clamp.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    void setContinuous(bool continuous) { _continuous = continuous; }
    void updateLayoutUsingTouchLocation(Vec2 location);

    // Steps once a short delay after the call, then every tenth of a second.
    void startAutorepeat();
    void stopAutorepeat();
    bool isAutorepeating() const { return _autorepeat; }

    Sprite* getMinusSprite() const { return _minusSprite; }
    void setMinusSprite(Sprite* sprite);
    Sprite* getPlusSprite() const { return _plusSprite; }
    void setPlusSprite(Sprite* sprite);
    Label* getMinusLabel() const { return _minusLabel; }
    void setMinusLabel(Label* label);
    Label* getPlusLabel() const { return _plusLabel; }
    void setPlusLabel(Label* label);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

private:
    void step();

    double _value = 0.0;
    double _minimumValue = 0.0;
    double _maximumValue = 100.0;
    double _stepValue = 1.0;
    bool _wraps = false;
    bool _continuous = true;
    bool _autorepeat = false;
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::NONE;
    int _autorepeatCount = 0;
    RefPtr<Sprite> _minusSprite;
    RefPtr<Sprite> _plusSprite;
    RefPtr<Label> _minusLabel;
    RefPtr<Label> _plusLabel;
};

} // namespace cc::extension
