/*
 * Draws a push button from a title node and a background sprite, with a title, colour, font and
 * background kept per state, and turns touches into control events. The setters only store values;
 * needsLayout is the one place that applies them, reading the current state and falling back on
 * the normal state's values. Touch handlers change the pushed flag and the highlight, which
 * recomputes the state and so leads back to needsLayout. Initialisation must be past its checks
 * before any layout takes effect.
 */
#include "extension/ControlButton.h"

#include "2d/Label.h"
#include "2d/SpriteFrame.h"
#include "base/Autoreleased.h"
#include "base/Touch.h"
#include "extension/NodeSupport.h"
#include "platform/FileUtils.h"

namespace cc::extension {

namespace {

// The sprite is autoreleased, so the caller must have it held before the pool drains.
ui::Scale9Sprite* emptyBackground()
{
    auto* sprite = new ui::Scale9Sprite();
    sprite->init();
    sprite->autorelease();
    return sprite;
}

// The font name getters return a reference; this gives them a lasting object to refer to when no
// name is set.
const std::string kEmpty;

} // namespace

ControlButton* ControlButton::create()
{
    auto* button = new ControlButton();
    return autoreleasedIf(button, button->init());
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite)
{
    auto* button = new ControlButton();
    return autoreleasedIf(button, button->initWithBackgroundSprite(sprite));
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite)
{
    return create(label, backgroundSprite, true);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjust)
{
    auto* button = new ControlButton();
    return autoreleasedIf(button, button->initWithLabelAndBackgroundSprite(label, backgroundSprite, adjust));
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize)
{
    auto* button = new ControlButton();
    return autoreleasedIf(button, button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize));
}

bool ControlButton::init()
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12), emptyBackground(), true);
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite)
{
    // Not adjusted to the title: while the preferred size is zero, the button takes the sprite's
    // own content size.
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite, false);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize)
{
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize), emptyBackground(),
                                            true);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjust)
{
    if (!label || !backgroundSprite || !Control::init())
        return false;
    // Opens needsLayout, which returns at once until this is set; the setters called below rely on
    // it.
    _parentInited = true;
    _isPushed = false;
    _doesAdjustBackgroundImage = adjust;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Read before the first layout, which writes the stored title and colour back to the label:
    // without these entries its text would become empty and its colour white.
    if (auto* text = dynamic_cast<Label*>(label)) {
        _titles[State::NORMAL] = text->getString();
        _titleColors[State::NORMAL] = text->getColor();
    }
    keepForState(_titleLabels, State::NORMAL, label, "initWithLabelAndBackgroundSprite");
    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    keepForState(_backgrounds, State::NORMAL, backgroundSprite, "initWithLabelAndBackgroundSprite");
    // The layout inside setBackgroundSprite ran before the background was kept for a state, so it
    // could not size or place it; this one does.
    needsLayout();
    return true;
}

// The button holds the title and background of every state, shown or not:
// a node that holds the button is refused.
template <typename T>
bool ControlButton::keepForState(std::map<State, RefPtr<T>>& nodes, State state, T* node, const char* call)
{
    // The new node is held before the old entry is touched, so a refusal leaves the state as it
    // was. A null node skips this and just clears the entry, after which the state falls back on
    // the normal one.
    if (node && !holdNode(node)) {
        log("ControlButton::%s - the node is the button itself or holds it: refused", call);
        return false;
    }
    const auto found = nodes.find(state);
    if (found != nodes.end()) {
        letGoNode(found->second);
        nodes.erase(found);
    }
    if (node)
        nodes[state] = node;
    return true;
}

template <typename T>
const T* ControlButton::forState(const std::map<State, T>& values, State state)
{
    // A state without an entry uses the normal state's: with titles only for NORMAL and SELECTED,
    // HIGH_LIGHTED gets the NORMAL one. Null means neither exists. The result points into the map,
    // so it must not be used after that entry is erased.
    auto it = values.find(state);
    if (it == values.end())
        it = values.find(State::NORMAL);
    return it == values.end() ? nullptr : &it->second;
}

std::string ControlButton::getTitleForState(State state)
{
    const std::string* title = forState(_titles, state);
    return title ? *title : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state)
{
    _titles[state] = title;
    // A change to the normal state may show in any state that falls back on it, so it lays out
    // again too; a change to another state not shown now waits until that state is entered.
    if (_state == state || state == State::NORMAL)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    const Color3B* color = forState(_titleColors, state);
    return color ? *color : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    _titleColors[state] = color;
    if (_state == state || state == State::NORMAL)
        needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state)
{
    const RefPtr<Node>* label = forState(_titleLabels, state);
    return label ? static_cast<Node*>(*label) : nullptr;
}

void ControlButton::setTitleLabelForState(Node* label, State state)
{
    if (keepForState(_titleLabels, state, label, "setTitleLabelForState"))
        needsLayout();
}

// A state's TrueType and bitmap fonts replace each other.
void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    _ttfNames[state] = fontName;
    // showStateFont looks at the bitmap font first, so an entry left here would hide the new
    // TrueType name.
    _bmFonts.erase(state);
    if (_state == state || state == State::NORMAL)
        needsLayout();
}

const std::string& ControlButton::getTitleTTFForState(State state)
{
    const std::string* name = forState(_ttfNames, state);
    return name ? *name : kEmpty;
}

void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    _ttfSizes[state] = size;
    if (_state == state || state == State::NORMAL)
        needsLayout();
}

float ControlButton::getTitleTTFSizeForState(State state)
{
    // Zero stands for no size set; showStateFont likewise takes a size of zero or less as absent
    // and uses the label's own.
    const float* size = forState(_ttfSizes, state);
    return size ? *size : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    _bmFonts[state] = fntFile;
    _ttfNames.erase(state);
    if (_state == state || state == State::NORMAL)
        needsLayout();
}

const std::string& ControlButton::getTitleBMFontForState(State state)
{
    const std::string* name = forState(_bmFonts, state);
    return name ? *name : kEmpty;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state)
{
    const RefPtr<ui::Scale9Sprite>* sprite = forState(_backgrounds, state);
    return sprite ? static_cast<ui::Scale9Sprite*>(*sprite) : nullptr;
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state)
{
    if (keepForState(_backgrounds, state, sprite, "setBackgroundSpriteForState"))
        needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    // A null frame leaves the state's background as it is, whereas a null sprite given to
    // setBackgroundSpriteForState clears it.
    if (!spriteFrame)
        return;
    auto* sprite = emptyBackground();
    sprite->setSpriteFrame(spriteFrame);
    setBackgroundSpriteForState(sprite, state);
}

void ControlButton::setTitleLabel(Node* label)
{
    replaceChild<Node>(this, _titleLabel, label, 1);
    // Must come before the layout, which may put a state's font on the label: the font recorded
    // here is the one to return to when no state font applies.
    keepTitleFont();
    needsLayout();
}

void ControlButton::keepTitleFont()
{
    auto* text = dynamic_cast<Label*>(static_cast<Node*>(_titleLabel));
    // A title node that is not a Label has no font to record; showStateFont skips such a node as
    // well.
    if (!text)
        return;
    _titleKind = text->getKind();
    _titleTTF = text->getTTFConfig();
    switch (_titleKind) {
    case Label::Kind::SYSTEM:
        _titleFontName = text->getSystemFontName();
        _titleFontSize = text->getSystemFontSize();
        break;
    case Label::Kind::TTF:
        _titleFontName = _titleTTF.fontFilePath;
        _titleFontSize = _titleTTF.fontSize;
        break;
    case Label::Kind::BMFONT:
        _titleFontName = text->getBMFontFilePath();
        _titleFontSize = text->getBMFontSize();
        break;
    // Nothing to record: showStateFont leaves a label of this kind alone.
    case Label::Kind::CHARMAP:
        break;
    }
}

// Puts a font on the label, changing only what differs, because it runs on each layout that has
// state fonts, including every change of highlight.
void ControlButton::showFont(Label* text, Label::Kind kind, const std::string& name, float size)
{
    if (kind == Label::Kind::BMFONT) {
        if (text->getKind() != kind || text->getBMFontFilePath() != name)
            text->setBMFontFilePath(name);
        // The kind is read again, so that the size is set only if the label really shows a bitmap
        // font after the call above. A size of 0 leaves the bitmap size alone.
        if (text->getKind() == kind && size > 0 && text->getBMFontSize() != size)
            text->setBMFontSize(size);
        return;
    }
    if (kind == Label::Kind::TTF && !FileUtils::getInstance()->fullPathForFilename(name).empty()) {
        // Starts from the label's present TrueType settings, or from those recorded with the title
        // when it shows another kind, so that only the file and size change.
        TTFConfig config = text->getKind() == kind ? text->getTTFConfig() : _titleTTF;
        config.fontFilePath = name;
        config.fontSize = size;
        const TTFConfig& now = text->getTTFConfig();
        if (text->getKind() == kind && now.fontFilePath == name && now.fontSize == size)
            return;
        // When the font does not load, control falls through to the system font below.
        if (text->setTTFConfig(config))
            return;
    }
    // A name that is no font file that loads: a system font of that name.
    if (text->getKind() != Label::Kind::SYSTEM) {
        text->useSystemFont(name, size);
        return;
    }
    if (text->getSystemFontName() != name)
        text->setSystemFontName(name);
    if (text->getSystemFontSize() != size)
        text->setSystemFontSize(size);
}

void ControlButton::showStateFont()
{
    auto* text = dynamic_cast<Label*>(static_cast<Node*>(_titleLabel));
    // With no font or size set for any state, the label's font is left untouched, even if it was
    // changed directly on the label.
    if (!text || _titleKind == Label::Kind::CHARMAP || (_ttfNames.empty() && _ttfSizes.empty() && _bmFonts.empty()))
        return;
    // The state's own font, else the normal state's, else the label's own.
    const State from = _ttfNames.count(_state) || _bmFonts.count(_state) ? _state : State::NORMAL;
    // An entry with an empty name still counts as the state's own: it selects that state, matches
    // neither branch below and so gives the label's recorded font, not the normal state's.
    const auto bm = _bmFonts.find(from);
    const auto ttf = _ttfNames.find(from);
    // The size falls back separately from the name: with a font set only for NORMAL and size 20
    // only for HIGH_LIGHTED, a highlighted button shows the normal font at 20.
    const float* stateSize = forState(_ttfSizes, _state);
    const float size = stateSize && *stateSize > 0 ? *stateSize : _titleFontSize;
    if (bm != _bmFonts.end() && !bm->second.empty())
        showFont(text, Label::Kind::BMFONT, bm->second, 0.0f);
    else if (ttf != _ttfNames.end() && !ttf->second.empty())
        showFont(text, Label::Kind::TTF, ttf->second, size > 0 ? size : 12.0f);
    else
        showFont(text, _titleKind, _titleFontName, _titleKind == Label::Kind::BMFONT ? _titleFontSize : size);
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite)
{
    replaceChild<ui::Scale9Sprite>(this, _backgroundSprite, sprite);
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust)
{
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setPreferredSize(const Size& size)
{
    // Only a size of zero both ways returns to fitting the title; 100 by 0 is a fixed size and is
    // used as given. The earlier preferred size stays stored but unused while adjusting.
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        _preferredSize = size;
    }
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchor)
{
    // Stored as well as applied, since each layout sets the label's anchor again from this field.
    _labelAnchorPoint = anchor;
    if (_titleLabel)
        _titleLabel->setAnchorPoint(anchor);
}

void ControlButton::setMargins(int marginH, int marginV)
{
    _marginH = marginH;
    _marginV = marginV;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) { Control::setEnabled(enabled); }

void ControlButton::setSelected(bool selected) { Control::setSelected(selected); }

void ControlButton::setHighlighted(bool highlighted)
{
    Control::setHighlighted(highlighted);
    // Zooms only for a highlight made by a touch, so the touch handlers set or clear _isPushed
    // before calling this. Any other call puts the scale back to 1, replacing a scale set from
    // outside.
    if (_zoomOnTouchDown && _parentInited)
        setScale(highlighted && _isPushed ? _scaleRatio : 1.0f);
}

void ControlButton::needsLayout()
{
    if (!_parentInited)
        return;
    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);
    if (auto* text = dynamic_cast<Label*>(static_cast<Node*>(_titleLabel))) {
        // Font and text go first, because the label's box measured below depends on both.
        showStateFont();
        text->setString(_currentTitle);
        text->setColor(_currentTitleColor);
    }
    Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    // A title of 80 by 20 with margins 8 and 2 makes a button of 96 by 24: each margin counts on
    // both sides.
    Size size = _doesAdjustBackgroundImage ? Size(titleSize.width + 2.0f * _marginH, titleSize.height + 2.0f * _marginV)
                                           : _preferredSize;
    if (!_doesAdjustBackgroundImage && size.width == 0 && size.height == 0 && _backgroundSprite)
        size = _backgroundSprite->getContentSize();
    setContentSize(size);
    const Vec2 middle(size.width / 2, size.height / 2);
    if (_titleLabel) {
        _titleLabel->setAnchorPoint(_labelAnchorPoint);
        _titleLabel->setPosition(middle);
    }
    // All are hidden before one is shown, so a sprite kept for several states still ends up
    // visible when one of them is current.
    for (auto& entry : _backgrounds)
        if (entry.second)
            entry.second->setVisible(false);
    if (ui::Scale9Sprite* current = getBackgroundSpriteForState(_state)) {
        // This test ends a recursion: setBackgroundSprite lays out again, and that inner pass
        // finds the sprite already in place.
        if (current != _backgroundSprite)
            setBackgroundSprite(current);
        current->setVisible(true);
        current->setContentSize(size);
        current->setPosition(middle);
    }
}

bool ControlButton::onTouchBegan(Touch* touch, Event*)
{
    // A button already pushed refuses a second finger, so one touch at a time drives the flags.
    if (!acceptsTouch(touch) || _isPushed)
        return false;
    _isPushed = true;
    setHighlighted(true);
    // Sent last: a handler may release the button, and nothing of it is used afterwards.
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*)
{
    // A button disabled or selected in the middle of a touch loses its highlight and sends no drag
    // events, though the end of the touch is still reported.
    if (!_enabled || !_isPushed || _selected) {
        if (_highlighted)
            setHighlighted(false);
        return;
    }
    // The highlight remembers whether the last move was inside. A finger that slides out, moves
    // on, comes back and moves again sends DRAG_EXIT, DRAG_OUTSIDE, DRAG_ENTER and DRAG_INSIDE, in
    // that order.
    const bool inside = isTouchInside(touch);
    if (inside && !_highlighted) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (_highlighted) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*)
{
    _isPushed = false;
    setHighlighted(false);
    // Tested after the highlight is cleared: with zoom on, the scale is back to 1, so the release
    // is judged against the unzoomed box.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*)
{
    // Cleared as at a normal end, or acceptance in onTouchBegan would stay blocked; the place of
    // the touch does not matter here.
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

} // namespace cc::extension
