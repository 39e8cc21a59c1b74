// The slider. Real: minimum, maximum and the allowed range inside them, the
// value clamped to the allowed range, value-changed events, the thumb
// following the value, and touches that set the value from their position
// along the track (the selected thumb shown while dragging).
#pragma once

#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "extension/Control.h"

namespace cc::extension {

class ControlSlider : public Control {
public:
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                 const char* selectedThumbSpriteFile);

    ~ControlSlider() override;
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    // Clamped to the allowed range; a change sends a value-changed event.
    virtual void setValue(float value);
    float getValue() const { return _value; }
    virtual void setMinimumValue(float value);
    float getMinimumValue() const { return _minimumValue; }
    virtual void setMaximumValue(float value);
    float getMaximumValue() const { return _maximumValue; }
    void setMinimumAllowedValue(float value);
    float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    void setMaximumAllowedValue(float value);
    float getMaximumAllowedValue() const { return _maximumAllowedValue; }

    Sprite* getThumbSprite() const { return _thumbSprite; }
    void setThumbSprite(Sprite* sprite);
    Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    void setSelectedThumbSprite(Sprite* sprite);
    Sprite* getProgressSprite() const { return _progressSprite; }
    void setProgressSprite(Sprite* sprite);
    Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    void setBackgroundSprite(Sprite* sprite);

    // The touch in the slider's space, its x kept on the track.
    Vec2 locationFromTouch(Touch* touch);

    void setEnabled(bool enabled) override;
    void needsLayout() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

private:
    float valueForLocation(const Vec2& location) const;
    void sliderMoved(const Vec2& location);

    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 1.0f;
    float _minimumAllowedValue = 0.0f;
    float _maximumAllowedValue = 1.0f;
    RefPtr<Sprite> _thumbSprite;
    RefPtr<Sprite> _selectedThumbSprite;
    RefPtr<Sprite> _progressSprite;
    RefPtr<Sprite> _backgroundSprite;
};

} // namespace cc::extension
