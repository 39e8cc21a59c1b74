// The potentiometer (a dial). Real: minimum, maximum and a value clamped to
// them, value-changed events, the progress timer showing the value as a
// percentage, and touches on the dial that turn the value by the angle they
// sweep around its centre (a full turn crosses the whole range).
#pragma once

#include "2d/ProgressTimer.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "extension/Control.h"

namespace cc::extension {

class ControlPotentiometer : public Control {
public:
    static ControlPotentiometer* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);

    ~ControlPotentiometer() override;
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);

    void setValue(float value);
    float getValue() const { return _value; }
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    Sprite* getThumbSprite() const { return _thumbSprite; }
    // The thumb and the timer are held: one that holds the control is refused.
    void setThumbSprite(Sprite* sprite);
    ProgressTimer* getProgressTimer() const { return _progressTimer; }
    void setProgressTimer(ProgressTimer* timer);
    Vec2 getPreviousLocation() const { return _previousLocation; }
    void setPreviousLocation(Vec2 location) { _previousLocation = location; }

    float distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2);
    // The signed angle in degrees from the line (1, 2) to the line (3, 4).
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA, Vec2 endLineA,
                                                                             Vec2 beginLineB, Vec2 endLineB);
    void potentiometerBegan(Vec2 location);
    void potentiometerMoved(Vec2 location);
    void potentiometerEnded(Vec2 location);

    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

private:
    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 1.0f;
    Vec2 _previousLocation;
    RefPtr<Sprite> _thumbSprite;
    RefPtr<ProgressTimer> _progressTimer;
};

} // namespace cc::extension
