/*
 * Gives a widget its size and position rules, its pressed and disabled looks, touch handling,
 * layout parameters and focus, and adds helpers for searching trees and cutting text. A touch
 * accepted by onTouchBegan goes on to the moved, ended or cancelled handler; these set the
 * highlight, tell the ancestors and run the callbacks through methods such as releaseUpEvent. Size
 * and position are held both as values and as shares of the parent, and onEnter brings the two
 * into line. One pointer, shared by all widgets, names the focused one.
 */
#include "ui/UIWidget.h"

#include "2d/Director.h"
#include "2d/EventDispatcher.h"
#include "2d/GLView.h"
#include "base/EventFocus.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "base/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace cc {
namespace ui {

namespace {

// Does not own the widget: setFocused sets it, and the destructor clears it so that it cannot
// dangle.
Widget* s_focusedWidget = nullptr;
bool s_dpadNavigation = false;
bool s_layoutSystemActive = true;

// a / b per axis; 0 on an axis where b is 0.
Vec2 ratio(const Size& a, const Size& b)
{
    return Vec2(b.width != 0 ? a.width / b.width : 0.0f, b.height != 0 ? a.height / b.height : 0.0f);
}

} // namespace

Widget* Widget::create() { return make<Widget>(); }

Widget::Widget() = default;

Widget::~Widget()
{
    if (s_focusedWidget == this)
        s_focusedWidget = nullptr;
    // The listener's callbacks hold a plain pointer to this widget, so it has to leave the
    // dispatcher before the widget is gone.
    if (_touchListener && _eventDispatcher)
        _eventDispatcher->removeEventListener(_touchListener);
}

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setBright(true);
    return true;
}

Widget* Widget::createCloneInstance() { return make<Widget>(); }

void Widget::copyProperties(Widget* from)
{
    setName(from->getName());
    setTag(from->getTag());
    setVisible(from->isVisible());
    setLocalZOrder(from->getLocalZOrder());
    _ignoreSize = from->_ignoreSize;
    _sizeType = from->_sizeType;
    _sizePercent = from->_sizePercent;
    _positionType = from->_positionType;
    _positionPercent = from->_positionPercent;
    _unifySize = from->_unifySize;
    _usingLayoutComponent = from->_usingLayoutComponent;
    // The custom size is copied, not the content size, which may come from the renderer while
    // _ignoreSize is on. That flag is copied first because setContentSize reads it. A copy without
    // a parent, as in clone, keeps the percents assigned above, since setContentSize and
    // setPosition derive them only when there is a parent.
    setContentSize(from->_customSize);
    setAnchorPoint(from->getAnchorPoint());
    setPosition(from->getPosition());
    setScaleX(from->getScaleX());
    setScaleY(from->getScaleY());
    setRotation(from->getRotation());
    setFlippedX(from->_flippedX);
    setFlippedY(from->_flippedY);
    setColor(from->getColor());
    setOpacity(from->getOpacity());
    setEnabled(from->_enabled);
    // Has to follow setEnabled, which sets the brightness too; otherwise an enabled widget with
    // its brightness off would be copied as bright.
    setBright(from->_bright);
    setHighlighted(from->_highlighted);
    setTouchEnabled(from->_touchEnabled);
    setSwallowTouches(from->_swallowTouches);
    _propagateTouchEvents = from->_propagateTouchEvents;
    _focusEnabled = from->_focusEnabled;
    _actionTag = from->_actionTag;
    _callbackName = from->_callbackName;
    _callbackType = from->_callbackType;
    _touchEventCallback = from->_touchEventCallback;
    _clickEventCallback = from->_clickEventCallback;
    // Each parameter is cloned so that the two widgets do not share one and a later change stays
    // with its own widget.
    for (const auto& entry : from->_layoutParameters)
        _layoutParameters[entry.first] = entry.second->clone();
    _layoutParameterType = from->_layoutParameterType;
}

Widget* Widget::clone()
{
    // The virtual-style factory decides the copy's type, as TextField shows by returning a
    // TextField; the common properties are then copied before those of the type.
    Widget* copy = createCloneInstance();
    if (!copy)
        return nullptr;
    copy->copyProperties(this);
    copy->copySpecialProperties(this);
    // Children are cloned recursively, but only those that are widgets. A plain node is left out
    // together with whatever hangs below it.
    for (Node* child : getChildren())
        if (auto* widget = dynamic_cast<Widget*>(child))
            if (Widget* childCopy = widget->clone())
                copy->addChild(childCopy);
    return copy;
}

// States.

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
    // The look follows the enabled state, but not the reverse: setBright alone changes the look
    // and leaves touches working, since onTouchBegan asks isEnabled.
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (bright) {
        // Disabling leaves _brightStyle as it was, so without this reset setBrightStyle would see
        // no change on enabling and the disabled look would stay.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(_highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    if (style == BrightStyle::NORMAL)
        onPressStateChangedToNormal();
    else if (style == BrightStyle::HIGHLIGHT)
        onPressStateChangedToPressed();
}

void Widget::setHighlighted(bool highlighted)
{
    // onTouchMoved calls this for each move; the check lets the look change only when the touch
    // crosses the widget's edge.
    if (highlighted == _highlighted)
        return;
    _highlighted = highlighted;
    // A widget that is not bright keeps its disabled look, yet _highlighted is still recorded
    // because onTouchEnded relies on it.
    if (_bright)
        setBrightStyle(highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

// Touches.

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled)
        return;
    _touchEnabled = enabled;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->setSwallowTouches(_swallowTouches);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        if (_eventDispatcher)
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        if (_touchListener && _eventDispatcher)
            _eventDispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    _swallowTouches = swallow;
    // There is no listener while touches are off; the stored flag is then handed over when
    // setTouchEnabled makes one.
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& pt, const Camera*, Vec3* p) const
{
    // Testing in the widget's own space lets one upright rectangle serve for any position, scale
    // or rotation.
    const Vec2 local = convertToNodeSpace(pt);
    if (p)
        *p = Vec3(local.x, local.y, 0);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt)
{
    // Every ancestor, through plain nodes between widgets too.
    for (Node* node = getParent(); node; node = node->getParent()) {
        auto* parent = dynamic_cast<Widget*>(node);
        // A part of the widget reaching outside a clipping ancestor is cut off from view, so a
        // point there is no hit.
        if (parent && parent->clipsChildren() && !parent->hitTest(pt, nullptr, nullptr))
            return false;
    }
    return true;
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Only a direct parent that is a widget is told. It passes the event on through
    // interceptTouchEvent if its own propagation is on, so a plain node or a widget with
    // propagation off ends the chain.
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(event, sender, touch);
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    if (_propagateTouchEvents)
        propagateTouchEvent(event, sender, touch);
}

bool Widget::ancestorsAllow() const
{
    for (Node* node = getParent(); node; node = node->getParent()) {
        // Visibility is asked of plain nodes too, the enabled state only of widgets. A button in a
        // disabled panel thus takes no touch although its own flag is still true.
        if (!node->isVisible())
            return false;
        if (auto* widget = dynamic_cast<Widget*>(node); widget && !widget->isEnabled())
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    _hitted = false;
    if (isVisible() && isEnabled() && ancestorsAllow()) {
        _touchBeganPosition = touch->getLocation();
        _hitted = hitTest(_touchBeganPosition, nullptr, nullptr) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    // Returning false declines the touch, so the moved and ended handlers do not follow for it.
    if (!_hitted)
        return false;
    // Ancestors and callbacks run below and may remove the widget; the reference keeps it alive
    // until the handler returns. The other touch handlers do the same.
    RefPtr<Widget> keep(this);
    setHighlighted(true);
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    RefPtr<Widget> keep(this);
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it. onTouchEnded reads
    // this flag to tell a click from a release outside.
    setHighlighted(hitTest(_touchMovePosition, nullptr, nullptr));
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    RefPtr<Widget> keep(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the ancestors were told, so one that cleared the highlight turns the click into a
    // cancel, and before the next line clears it. The end position itself is not tested again.
    const bool inside = _highlighted;
    setHighlighted(false);
    if (inside)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event*)
{
    RefPtr<Widget> keep(this);
    setHighlighted(false);
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    cancelUpEvent();
}

void Widget::pushDownEvent()
{
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent()
{
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent()
{
    // The touch callback comes before the click callback. It may drop the widget, which is why the
    // caller must hold a reference across this method, as onTouchEnded does.
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::ENDED);
    if (_clickEventCallback)
        _clickEventCallback(this);
}

void Widget::cancelUpEvent()
{
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::CANCELED);
}

// Size and position.

Widget* Widget::getWidgetParent() const { return dynamic_cast<Widget*>(getParent()); }

Size Widget::parentSize() const { return _parent ? _parent->getContentSize() : Size(); }

void Widget::setContentSize(const Size& size)
{
    // Remembers the size asked for even while _ignoreSize makes the renderer's size the real one,
    // so that ignoreContentAdaptWithSize can return to it.
    _customSize = size;
    ProtectedNode::setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // Without a parent there is nothing to measure against, so the old share stays. In a parent
    // 200 wide, a width of 50 gives 0.25.
    if (_parent)
        _sizePercent = ratio(size, parentSize());
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent)
{
    _sizePercent = percent;
    // Without a parent the size stays as it is and the percent waits for updateSizeAndPosition. It
    // is used there only with SizeType::PERCENT; otherwise it is computed again from the custom
    // size.
    Size size = _customSize;
    if (_parent)
        size = Size(parentSize().width * percent.x, parentSize().height * percent.y);
    _customSize = size;
    // The base setter is called because this class's own would overwrite _customSize with the size
    // passed in, and derive the percent again.
    ProtectedNode::setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    onSizeChanged();
}

void Widget::setPosition(float x, float y)
{
    ProtectedNode::setPosition(x, y);
    if (_parent)
        _positionPercent = ratio(Size(x, y), parentSize());
}

void Widget::setPositionPercent(const Vec2& percent)
{
    _positionPercent = percent;
    if (_parent)
        ProtectedNode::setPosition(parentSize().width * percent.x, parentSize().height * percent.y);
}

void Widget::adaptSizeToScale9(bool enabled)
{
    if (enabled) {
        _prevIgnoreSize = _ignoreSize;
        // Takes the present size as the custom one, so the widget does not jump when it stops
        // following the renderer. Disabling puts back the flag saved above.
        if (_ignoreSize)
            _customSize = _contentSize;
        Widget::ignoreContentAdaptWithSize(false);
    } else {
        Widget::ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // With a unified size the ignore flag is left alone, and the size last asked for is applied
    // again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (ignore == _ignoreSize)
        return;
    _ignoreSize = ignore;
    ProtectedNode::setContentSize(ignore ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::updateSizeAndPosition() { updateSizeAndPosition(parentSize()); }

void Widget::updateSizeAndPosition(const Size& parent)
{
    // The size type decides which side is the source. In a parent 200 wide, a share of 0.5 gives a
    // width of 100, while a fixed width of 50 gives a share of 0.25. The position below follows
    // its own type in the same way.
    if (_sizeType == SizeType::PERCENT)
        _customSize = Size(parent.width * _sizePercent.x, parent.height * _sizePercent.y);
    else
        _sizePercent = ratio(_customSize, parent);
    ProtectedNode::setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
    if (_positionType == PositionType::PERCENT)
        ProtectedNode::setPosition(parent.width * _positionPercent.x, parent.height * _positionPercent.y);
    else
        _positionPercent = ratio(Size(_position.x, _position.y), parent);
}

// The position is where the anchor sits: at x 100 with width 40 and anchor 0.5, the left edge is
// 80 and the right edge 120. Scale is not counted.
float Widget::getLeftBoundary() const { return _position.x - _anchorPoint.x * _contentSize.width; }
float Widget::getBottomBoundary() const { return _position.y - _anchorPoint.y * _contentSize.height; }
float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }
float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

Vec2 Widget::getWorldPosition() const { return convertToWorldSpace(getAnchorPointInPoints()); }

void Widget::setFlippedX(bool flipped) { _flippedX = flipped; }
void Widget::setFlippedY(bool flipped) { _flippedY = flipped; }

Mat4 Widget::protectedChildTransform(const Node* child, const Mat4& own) const
{
    // Child widgets (a scroll view's container, a tab's pages) keep their
    // own flips: they take touches at where they are drawn.
    if ((!_flippedX && !_flippedY) || dynamic_cast<const Widget*>(child))
        return own;
    Mat4 mirror = Mat4::IDENTITY;
    if (_flippedX) {
        mirror.m[0] = -1.0f;
        // Negating x alone would mirror about the left edge and put the part outside the widget;
        // the added width brings it back. With width 100, x 30 lands at 70. The height does the
        // same for y.
        mirror.m[12] = _contentSize.width;
    }
    if (_flippedY) {
        mirror.m[5] = -1.0f;
        mirror.m[13] = _contentSize.height;
    }
    return own * mirror;
}

void Widget::onEnter()
{
    // Percents and sizes set before the widget had a parent could not be related to it, so they
    // are settled on entering, ahead of the base call.
    if (_parent)
        updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    // A widget taken away in the middle of a press would otherwise still look pressed when it
    // comes back.
    if (_highlighted)
        setHighlighted(false);
    ProtectedNode::onExit();
}

// Layout parameters.

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter)
        return;
    // One parameter is kept for each layout type. A new one replaces that of its type and becomes
    // the answer of getLayoutParameter without an argument.
    _layoutParameters[parameter->getLayoutType()] = parameter;
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const { return getLayoutParameter(_layoutParameterType); }

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const
{
    auto found = _layoutParameters.find(type);
    return found == _layoutParameters.end() ? nullptr : static_cast<LayoutParameter*>(found->second);
}

// Focus.

void Widget::setFocused(bool focused)
{
    _focused = focused;
    if (focused)
        s_focusedWidget = this;
    else if (s_focusedWidget == this)
        s_focusedWidget = nullptr;
}

void Widget::requestFocus()
{
    if (this != s_focusedWidget)
        dispatchFocusEvent(s_focusedWidget, this);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A caller may name a widget that does not have the focus; the one that has it is then used
    // instead.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused())
        widgetLoseFocus = s_focusedWidget;
    if (widgetGetFocus == widgetLoseFocus)
        return;
    // The focus hooks and the event's listeners may drop either widget, while the event still
    // refers to both.
    RefPtr<Widget> lose(widgetLoseFocus);
    RefPtr<Widget> get(widgetGetFocus);
    // The flags and the shared pointer change before the event goes out, so listeners already find
    // the new focus in place.
    onFocusChange(widgetLoseFocus, widgetGetFocus);
    EventFocus event(widgetLoseFocus, widgetGetFocus);
    if (_eventDispatcher)
        _eventDispatcher->dispatchEvent(&event);
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    if (widgetLostFocus)
        widgetLostFocus->setFocused(false);
    if (widgetGetFocus)
        widgetGetFocus->setFocused(true);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    if (!current || !current->getParent())
        return current;
    const Vec2 from = current->getWorldPosition();
    Widget* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    // Only siblings are considered, and those hidden, disabled or not focusable are passed over.
    for (Node* node : current->getParent()->getChildren()) {
        auto* candidate = dynamic_cast<Widget*>(node);
        if (!candidate || candidate == current || !candidate->isFocusEnabled() || !candidate->isVisible() ||
            !candidate->isEnabled())
            continue;
        const Vec2 d = candidate->getWorldPosition() - from;
        const bool ahead = (direction == FocusDirection::LEFT && d.x < 0) || (direction == FocusDirection::RIGHT && d.x > 0) ||
                           (direction == FocusDirection::UP && d.y > 0) || (direction == FocusDirection::DOWN && d.y < 0);
        // Squared distances order the candidates just as well without a root. Moving right from
        // (0, 0), a widget at (40, 0) with 1600 beats one at (10, 50) with 2600. On a tie the
        // earlier child stays.
        const float distance = d.x * d.x + d.y * d.y;
        if (ahead && distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // With nothing ahead the current widget comes back, so a caller can see that the focus does
    // not move.
    return best ? best : current;
}

Widget* Widget::getCurrentFocusedWidget() { return s_focusedWidget; }
void Widget::enableDpadNavigation(bool enable) { s_dpadNavigation = enable; }
bool Widget::isDpadNavigationEnabled() { return s_dpadNavigation; }

namespace {

// Offsets of the first byte of every character, plus the text's size; empty
// when the text is not well-formed UTF-8.
std::vector<std::size_t> characterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    char32_t ignored;
    while (i < text.size()) {
        starts.push_back(i);
        if (utf8::next(text.data(), text.size(), i, ignored) != utf8::Step::Character)
            return {};
    }
    // The closing entry gives n characters n + 1 offsets: a one-byte and a three-byte character
    // give 0, 1, 4. An empty text gives a single 0, which keeps it apart from the empty result for
    // malformed text.
    starts.push_back(text.size());
    return starts;
}

Widget* seek(Widget* root, const std::function<bool(Widget*)>& matches)
{
    if (!root)
        return nullptr;
    // The root is tested before its children and each branch is searched to its end before the
    // next, so with duplicates the first in that order wins.
    if (matches(root))
        return root;
    // A plain node becomes null in the cast and ends the search there, so widgets below it are not
    // found.
    for (Node* child : root->getChildren())
        if (auto* found = seek(dynamic_cast<Widget*>(child), matches))
            return found;
    return nullptr;
}

} // namespace

std::string Helper::getSubStringOfUTF8String(const std::string& text, std::size_t start, std::size_t length)
{
    const std::vector<std::size_t> starts = characterStarts(text);
    // The last entry is the text's size, so the number of characters is one less than the number
    // of entries. A start at or past that number gives an empty string.
    if (starts.empty() || start >= starts.size() - 1)
        return {};
    const std::size_t end = std::min(start + length, starts.size() - 1);
    // Character positions become byte offsets here. In a text of one two-byte character between
    // one-byte ones, with offsets 0, 1, 3, 4, start 1 and length 2 take the 3 bytes from 1 to 4.
    return text.substr(starts[start], starts[end] - starts[start]);
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    return seek(root, [&](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seek(root, [&](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seek(root, [&](Widget* w) { return w->getActionTag() == tag; });
}

Rect Helper::convertBoundingBoxToScreen(Node* node)
{
    if (!node)
        return Rect();
    const Size& size = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2());
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(size.width, size.height));
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // Without a view there is no frame to map to, so the box stays in world coordinates.
    if (!view)
        return Rect(leftBottom.x, leftBottom.y, rightTop.x - leftBottom.x, rightTop.y - leftBottom.y);
    const Size frame = view->getFrameSize();
    const Size& win = director->getWinSize();
    // Measured from the centres, so the middle of the design area falls on the middle of the frame
    // even when their proportions differ.
    const float left = frame.width / 2 + (leftBottom.x - win.width / 2) * view->getScaleX();
    // Screen y grows downwards, so the top comes from the upper corner and is subtracted. With a
    // height of 640, scale 2 and a frame 1280 high, y 640 gives 640 - 320 * 2 = 0.
    const float top = frame.height / 2 - (rightTop.y - win.height / 2) * view->getScaleY();
    return Rect(left, top, (rightTop.x - leftBottom.x) * view->getScaleX(),
                (rightTop.y - leftBottom.y) * view->getScaleY());
}

void Helper::changeLayoutSystemActiveState(bool active) { s_layoutSystemActive = active; }
bool Helper::isLayoutSystemActive() { return s_layoutSystemActive; }

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    Rect result = capInsets;
    // An inset reaching past the texture becomes a strip of 1 at the middle, or 0 for a texture
    // without width. With width 20, an inset at 15 of width 10 ends at 25 and so becomes 10 and 1.
    // The height is judged separately, so one axis may change while the other is kept.
    if (capInsets.origin.x + capInsets.size.width > textureSize.width) {
        result.origin.x = textureSize.width / 2;
        result.size.width = textureSize.width > 0 ? 1.0f : 0.0f;
    }
    if (capInsets.origin.y + capInsets.size.height > textureSize.height) {
        result.origin.y = textureSize.height / 2;
        result.size.height = textureSize.height > 0 ? 1.0f : 0.0f;
    }
    return result;
}

} // namespace ui
} // namespace cc
