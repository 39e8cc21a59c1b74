// The push button. Real: a title, title colour, title label, TrueType font
// and size, bitmap font and background per state (the normal state's
// values serve states without their own), the current title, colour and
// font following the state (a state's font is put on the title label: a
// bitmap font, else a font file or, when no file has that name, a system
// font of it; with none set, the label's own font at the state's size), the preferred size and margins setting the content
// size, and the touch cycle (down, drag inside/outside with enter/exit, up
// inside/outside, cancel) with the pushed flag and the highlight.
// Simplified: the zoom on touch down only scales the node.
#pragma once

#include <map>
#include <string>

#include "2d/Label.h"
#include "2d/SpriteFrame.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "extension/Control.h"
#include "ui/UIWidgets.h"

namespace cc::extension {

class ControlButton : public Control {
public:
    static ControlButton* create();
    static ControlButton* create(ui::Scale9Sprite* sprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackGroundSize);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);

    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                  bool adjustBackGroundSize);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    bool isPushed() const { return _isPushed; }

    // Per-state values; a state without its own gives the normal state's.
    virtual std::string getTitleForState(State state);
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    const std::string& getCurrentTitle() const { return _currentTitle; }
    const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }

    Node* getTitleLabel() const { return _titleLabel; }
    void setTitleLabel(Node* label);
    ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    void setBackgroundSprite(ui::Scale9Sprite* sprite);

    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _preferredSize; }
    void setLabelAnchorPoint(const Vec2& anchor);
    const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    void setMargins(int marginH, int marginV);
    int getHorizontalOrigin() const { return _marginH; }
    int getVerticalMargin() const { return _marginV; }
    CC_FIELD(float, _scaleRatio, ScaleRatio, 1.1f)
    CC_FIELD(bool, _zoomOnTouchDown, ZoomOnTouchDown, true)

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    template <typename T>
    static const T* forState(const std::map<State, T>& values, State state);
    // Puts node (null: none) for the state, held; false (logged) when the
    // node would hold the button.
    template <typename T>
    bool keepForState(std::map<State, RefPtr<T>>& nodes, State state, T* node, const char* call);

    // The title label's own font, taken when it becomes the title, and the
    // state's font put on it (or that one back).
    void keepTitleFont();
    void showStateFont();
    void showFont(Label* text, Label::Kind kind, const std::string& name, float size);
    Label::Kind _titleKind = Label::Kind::SYSTEM;
    TTFConfig _titleTTF;
    std::string _titleFontName;
    float _titleFontSize = 0.0f;

    bool _isPushed = false;
    bool _doesAdjustBackgroundImage = false;
    bool _parentInited = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    RefPtr<Node> _titleLabel;
    RefPtr<ui::Scale9Sprite> _backgroundSprite;
    Size _preferredSize;
    Vec2 _labelAnchorPoint = Vec2(0.5f, 0.5f);
    int _marginH = 24;
    int _marginV = 12;
    std::map<State, std::string> _titles;
    std::map<State, Color3B> _titleColors;
    std::map<State, RefPtr<Node>> _titleLabels;
    std::map<State, RefPtr<ui::Scale9Sprite>> _backgrounds;
    std::map<State, std::string> _ttfNames;
    std::map<State, float> _ttfSizes;
    std::map<State, std::string> _bmFonts;
};

} // namespace cc::extension
