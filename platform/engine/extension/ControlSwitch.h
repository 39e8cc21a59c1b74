// The on/off switch. Real: the on flag, the moved flag of the current touch,
// value-changed events, a tap toggling and a drag deciding by the side where
// it ends, the thumb following the state, and the on/off labels. Drawing:
// the on sprite, the off sprite and the thumb form a strip, the on sprite
// ending and the off sprite starting at the thumb's middle; the thumb stands
// at the track's right end when on, at its left end when off. The strip and
// the labels draw only where the mask sprite is more than half opaque; the
// mask itself is not shown.
#pragma once

#include "2d/ClippingNode.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/RefPtr.h"
#include "extension/Control.h"

namespace cc::extension {

class ControlSwitch : public Control {
public:
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    ~ControlSwitch() override;
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    // Sends a value-changed event.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    void setEnabled(bool enabled) override;

    // The touch in the switch's space.
    Vec2 locationFromTouch(Touch* touch);

    Sprite* getThumbSprite() const { return _thumbSprite; }
    Label* getOnLabel() const { return _onLabel; }
    Label* getOffLabel() const { return _offLabel; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    void layoutThumb();

    bool _on = false;
    bool _moved = false;
    float _initialTouchX = 0.0f;
    // Holds everything drawn, with the mask sprite as its stencil.
    RefPtr<ClippingNode> _clipper;
    RefPtr<Sprite> _maskSprite;
    RefPtr<Sprite> _onSprite;
    RefPtr<Sprite> _offSprite;
    RefPtr<Sprite> _thumbSprite;
    RefPtr<Label> _onLabel;
    RefPtr<Label> _offLabel;
};

} // namespace cc::extension
