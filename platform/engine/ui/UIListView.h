// The list view: a scroll view whose items (widgets in the inner container)
// stand in one column (vertical) or one row (horizontal), in item order,
// with the padding around them and the margin between them; the cross axis
// follows the gravity. The container grows to hold the items. Each change of
// the items lays them out at once.
//
// The ex-model list: an ordered list of rows, each naming a model kind (an
// integer), kept for the scripts' own item pools (contract in
// docs/ui-module.md).
#pragma once

#include "ui/UIScrollView.h"

#include <functional>
#include <map>
#include <vector>

namespace cc {
namespace ui {

class ListView : public ScrollView {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    enum class MagneticType { NONE, CENTER, BOTH_END, LEFT, RIGHT, TOP, BOTTOM };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static Ref* createInstance();

    using ScrollView::addEventListener;
    void addEventListener(const ccListViewCallback& callback) { _listViewEventCallback = callback; }

    // The model cloned by the default-item functions (held).
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    // An index past the end appends; a negative one is refused.
    void insertCustomItem(Widget* item, ssize_t index);
    void removeLastItem();
    void removeItem(ssize_t index);
    void removeAllItems();
    // Null for an index out of range.
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 for a widget that is no item.
    ssize_t getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setPadding(float left, float top, float right, float bottom);
    void setLeftPadding(float padding);
    void setTopPadding(float padding);
    void setRightPadding(float padding);
    void setBottomPadding(float padding);
    float getLeftPadding() const { return _leftPadding; }
    float getTopPadding() const { return _topPadding; }
    float getRightPadding() const { return _rightPadding; }
    float getBottomPadding() const { return _bottomPadding; }
    void setScrollDuration(float seconds) { _scrollTime = std::max(0.0f, seconds); }
    float getScrollDuration() const { return _scrollTime; }
    void setMagneticType(MagneticType type) { _magneticType = type; }
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }

    // Places the items and sizes the container.
    virtual void doLayout();

    // Moves the container so that the item's point at `itemAnchorPoint`
    // lands at `positionRatioInView` of the view (ratios 0 .. 1 from the
    // bottom left), within the container's range.
    void jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec);

    // The item whose point at `itemAnchorPoint` is nearest to the container
    // position given; null without items.
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    Widget* getLeftmostItemInCurrentView() const;
    Widget* getRightmostItemInCurrentView() const;
    Widget* getTopmostItemInCurrentView() const;
    Widget* getBottommostItemInCurrentView() const;

    // The item last touched (-1: none); set from a script too.
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void setCurSelectedIndex(int index);

    // The ex-model list.
    void pushBackExModel(int kind);
    void insertExModel(int index, int kind, int count, bool keepPosition, bool refresh);
    void removeExModel(int index, int count, bool refresh);
    void clearExModel();
    void refreshExModelItem(int index);
    void refreshAllExModelItem();
    void resetExModelPos();
    // Row kinds: each a model widget (held) and the callback that fills a
    // row of the kind, called with (list view, row index) when the row is
    // refreshed. setExModel files a kind under the number given;
    // addExModelInfo and addExModelPreload under the next free number,
    // which they return (the preload's first widget is the model).
    using ccExModelCallback = std::function<void(Ref*, int)>;
    void setExModel(Widget* model, int kind, const ccExModelCallback& callback);
    int addExModelInfo(Widget* model, const ccExModelCallback& callback);
    int addExModelPreload(const Vector<Widget*>& widgets, const ccExModelCallback& callback);
    Widget* getExModel(int kind) const;
    // Called after resetExModelPos has moved the container.
    void setExModelPosEndFunc(const std::function<void()>& callback) { _exModelPosEnd = callback; }
    int getExModelCount() const { return static_cast<int>(_exModels.size()); }
    // The kind of a row; -1 for an index out of range.
    int getExModelKind(int index) const;
    void setItemAlignToBottom(bool alignToBottom) { _itemAlignToBottom = alignToBottom; }
    bool isItemAlignToBottom() const { return _itemAlignToBottom; }

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    Widget* createCloneInstance() override { return create(); }
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void selectedItemEvent(TouchEventType event);
    // With a magnetic type, a released drag scrolls the item nearest the
    // type's point of the view (its middle, an edge's middle, or the nearer
    // end) to that point, past the container's range only if allowed.
    void settleAfterDrag() override;
    // The container position that brings the item's anchor point to the
    // view's point, kept in the container's range unless told otherwise.
    Vec2 positionFor(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                     bool inRange = true) const;

    ccListViewCallback _listViewEventCallback;

private:
    bool vertical() const { return getDirection() != Direction::HORIZONTAL; }

    RefPtr<Widget> _model;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;
    float _leftPadding = 0.0f;
    float _topPadding = 0.0f;
    float _rightPadding = 0.0f;
    float _bottomPadding = 0.0f;
    float _scrollTime = 1.0f;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    ssize_t _curSelectedIndex = -1;
    bool _itemAlignToBottom = false;

    std::vector<int> _exModels; // the kind of each row
    struct ExModelKind {
        RefPtr<Widget> model;
        ccExModelCallback fill;
    };
    std::map<int, ExModelKind> _exModelKinds;
    std::function<void()> _exModelPosEnd;
};

} // namespace ui
} // namespace cc
