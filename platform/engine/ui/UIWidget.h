// The widget base class of module ccui and the static widget utilities.
// Widgets keep their enabled, bright, highlighted and focus states, their size
// and position as absolute values or percents of the parent's size, and react
// to touches through a one-by-one touch listener of the event dispatcher:
// hit test against the content rectangle (clipping ancestors included),
// highlight while the touch stays inside, touch and click callbacks, swallow,
// and propagation of each phase to the parent widget.
// A flipped widget draws what it draws itself (its renderers: sprites,
// labels, bars; not its child widgets) mirrored about the centre of its
// content rectangle; one matrix product per renderer per frame while flipped.
#pragma once

#include "2d/ProtectedNode.h"
#include "base/Field.h"
#include "base/RefPtr.h"
#include "ui/UILayoutParameter.h"

#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <string>

namespace cc {

// Where a widget's image came from: its kind (a texture kind of the widget)
// and name; the property-list file is not tracked.
struct ResourceData {
    int type = 0;
    std::string file;
    std::string plist;
};

class Camera;
class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace ui {

class Widget : public ProtectedNode {
public:
    enum class FocusDirection { LEFT, RIGHT, UP, DOWN };
    enum class PositionType { ABSOLUTE, PERCENT };
    enum class SizeType { ABSOLUTE, PERCENT };
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL, PLIST };
    enum class BrightStyle { NONE = -1, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;

    static Widget* create();
    Widget();
    ~Widget() override;
    bool init() override;

    // A new autoreleased, initialised T; null when init fails.
    template <class T>
    static T* make()
    {
        auto* made = new (std::nothrow) T();
        if (made && made->init()) {
            made->autorelease();
            return made;
        }
        delete made;
        return nullptr;
    }

    // A copy of the widget of the same class, with its node and widget
    // properties and a clone of each child widget.
    Widget* clone();

    // States. Disabling also dims (bright off); enabling restores it.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    CC_FLAG(_unifySize, UnifySizeEnabled, false)
    CC_FLAG(_usingLayoutComponent, LayoutComponentEnabled, false)
    CC_FIELD(int, _actionTag, ActionTag, 0)
    CC_FIELD_REF(std::string, _callbackName, CallbackName, "")
    CC_FIELD_REF(std::string, _callbackType, CallbackType, "")

    // Touches: the listener exists while touch is enabled.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    CC_FLAG(_propagateTouchEvents, PropagateTouchEvents, true)
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventCallback = callback; }
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // True when the world point lies in the content rectangle; `p` (may be
    // null) receives the point in node space. The camera is not used: every
    // widget is seen through the default camera.
    virtual bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const;
    // False when a clipping ancestor's rectangle leaves the point out.
    bool isClippingParentContainsPoint(const Vec2& pt);
    // Hands a touch phase of `sender` to the parent widget's interceptTouchEvent.
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // A child widget's touch phase; passes it further up while propagation is on.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Size and position.
    void setContentSize(const Size& size) override;
    using ProtectedNode::setPosition;
    void setPosition(float x, float y) override;
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    const Size& getCustomSize() const { return _customSize; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    virtual Node* getVirtualRenderer() { return this; }
    // Recomputes size and position from the percents and the parent's size
    // (the given one, or the parent node's).
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    Vec2 getWorldPosition() const;
    // Mirrors the widget's own drawing across its vertical (X) or
    // horizontal (Y) centre line; touches hit the same rectangle.
    virtual void setFlippedX(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flipped);
    bool isFlippedY() const { return _flippedY; }

    // Layout parameters: one per layout type; the widget answers the one of
    // the last type set.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const;
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    // Focus: one focused widget at a time, process-wide.
    bool isFocused() const { return _focused; }
    void setFocused(bool focused);
    CC_FLAG(_focusEnabled, FocusEnabled, true)
    void requestFocus();
    // The nearest focus-enabled, visible and enabled sibling in the
    // direction (by world position); `current` when there is none.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    static Widget* getCurrentFocusedWidget();
    static void enableDpadNavigation(bool enable);
    static bool isDpadNavigationEnabled();

    void onEnter() override;
    void onExit() override;

    // The parent, when it is a widget.
    Widget* getWidgetParent() const;

protected:
    // Scale-9 rendering switched on fixes the size (the content-adapted
    // setting is kept); switched off, the kept setting comes back.
    void adaptSizeToScale9(bool enabled);
    // An empty widget of this widget's own class; every widget class
    // overrides it so that `clone` keeps the class.
    virtual Widget* createCloneInstance();
    virtual void copyProperties(Widget* from);
    // Copies what a subclass adds; called by clone after copyProperties.
    virtual void copySpecialProperties(Widget*) {}

    // Bright-style changes, for the classes that show their state.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void onSizeChanged() {}
    // Whether the widget cuts its children to its rectangle (layouts).
    virtual bool clipsChildren() const { return false; }
    Mat4 protectedChildTransform(const Node* child, const Mat4& own) const override;

    void pushDownEvent();
    void moveEvent();
    // The touch ended on the widget: the touch and click callbacks.
    virtual void releaseUpEvent();
    void cancelUpEvent();

    bool _enabled = true;
    bool _bright = true;
    bool _highlighted = false;
    bool _touchEnabled = false;
    bool _swallowTouches = true;
    bool _ignoreSize = false;
    // The size setting kept while scale-9 rendering holds the size fixed.
    bool _prevIgnoreSize = true;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _focused = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _hitted = false;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    std::map<LayoutParameter::Type, RefPtr<LayoutParameter>> _layoutParameters;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventCallback;

private:
    Size parentSize() const;
    bool ancestorsAllow() const;
};

class Helper {
public:
    // The `length` characters of a UTF-8 text from character `start` on;
    // empty when `start` lies past the end or the text is not valid UTF-8.
    static std::string getSubStringOfUTF8String(const std::string& text, std::size_t start, std::size_t length);
    // Depth-first search of `root` and its descendants; null when none matches.
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
    // The node's rectangle in frame coordinates (window pixels, y down).
    static Rect convertBoundingBoxToScreen(Node* node);
    // While off, doLayout does nothing.
    static void changeLayoutSystemActiveState(bool active);
    static bool isLayoutSystemActive();
    // Cap insets that fit a texture of the size: an axis whose insets reach
    // past the texture becomes a one-point band at its middle.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
    // Refreshes the layout component of each child of the node (see
    // UILayoutComponent.cpp).
    static void doLayout(Node* rootNode);
};

} // namespace ui
} // namespace cc
