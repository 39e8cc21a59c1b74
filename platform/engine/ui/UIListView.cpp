/*
 * Arranges widgets in a row or column inside a scroll view's inner container. _items holds their
 * order; changing it, the gravity, the margin or the paddings runs doLayout, which sizes the
 * container and positions the items. Jumping, scrolling, nearest-item searches and magnetic
 * snapping work from those positions and the container's own, so they depend on a layout that is
 * up to date. Touches on items set the selected index and reach the list's callback. The ex-model
 * list is kept apart: it maps indices to kinds, and kinds to a model and a fill callback, without
 * touching _items.
 */
#include "ui/UIListView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cc {
namespace ui {

ListView* ListView::create() { return make<ListView>(); }

Ref* ListView::createInstance() { return create(); }

// ---- Items

// The list holds its model: one that holds the list is refused.
void ListView::setItemModel(Widget* model)
{
    if (_model == model)
        return;
    // The new model is taken hold of before the old one is let go, so a refusal leaves the old
    // model in place. Passing null clears it.
    if (model && !holdNode(model)) {
        log("ListView::setItemModel - the model is the list itself or holds it: refused");
        return;
    }
    letGoNode(_model);
    _model = model;
}

void ListView::pushBackDefaultItem() { insertDefaultItem(_items.size()); }

void ListView::insertDefaultItem(ssize_t index)
{
    // The list receives a clone, so the model itself never becomes an item this way. Without a
    // model nothing is added.
    if (_model)
        insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, _items.size()); }

void ListView::insertCustomItem(Widget* item, ssize_t index)
{
    // A widget can be in the list only once, so a repeated insert is ignored rather than treated
    // as a move. An index past the end is cut to the size: 10 in a list of three appends at 3.
    if (!item || index < 0 || _items.getIndex(item) >= 0)
        return;
    _items.insert(std::min(index, _items.size()), item);
    // A widget that sits under another parent is detached before it is added; one already in the
    // inner container only needs its entry in _items.
    if (item->getParent() != getInnerContainer()) {
        if (item->getParent())
            item->removeFromParent();
        addChild(item);
    }
    doLayout();
}

// For an empty list this passes -1, and removeItem counts on at answering null for an index
// without an item.
void ListView::removeLastItem() { removeItem(_items.size() - 1); }

void ListView::removeItem(ssize_t index)
{
    Widget* item = _items.at(index);
    if (!item)
        return;
    // Holds a reference so that the item outlives its erasure from _items until removeChild has
    // finished with it.
    RefPtr<Widget> keep(item);
    _items.erase(_items.begin() + index);
    getInnerContainer()->removeChild(item, true);
    // The selection is an index, so it is cleared once it points past the end: with three items
    // and index 2 selected, removing one leaves size 2 and resets it to -1.
    if (_curSelectedIndex >= _items.size())
        _curSelectedIndex = -1;
    doLayout();
}

void ListView::removeAllItems()
{
    // Items go from the back, each kept alive until it has left the container, and a single layout
    // follows the loop instead of one per item.
    while (!_items.empty()) {
        RefPtr<Widget> keep(_items.back());
        _items.popBack();
        getInnerContainer()->removeChild(keep.get(), true);
    }
    _curSelectedIndex = -1;
    doLayout();
}

Widget* ListView::getItem(ssize_t index) const { return _items.at(index); }

ssize_t ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

// ---- Layout

void ListView::setGravity(Gravity gravity)
{
    _gravity = gravity;
    doLayout();
}

void ListView::setItemsMargin(float margin)
{
    _itemsMargin = margin;
    doLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom)
{
    _leftPadding = left;
    _topPadding = top;
    _rightPadding = right;
    _bottomPadding = bottom;
    doLayout();
}

void ListView::setLeftPadding(float padding) { setPadding(padding, _topPadding, _rightPadding, _bottomPadding); }
void ListView::setTopPadding(float padding) { setPadding(_leftPadding, padding, _rightPadding, _bottomPadding); }
void ListView::setRightPadding(float padding) { setPadding(_leftPadding, _topPadding, padding, _bottomPadding); }
void ListView::setBottomPadding(float padding) { setPadding(_leftPadding, _topPadding, _rightPadding, padding); }

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The container's cross size and the items' alignment follow the view, so the base class
    // handles the new size first and the items are then placed again.
    doLayout();
}

// Vertical: from the top down (or, aligned to the bottom and shorter than
// the view, ending at the bottom); horizontal: from the left.
void ListView::doLayout()
{
    const bool column = vertical();
    // Length is the space wanted along the scroll direction. Three items of height 40 with margin
    // 10 and paddings of 5 need 10 + 120 + 20 = 150.
    float length = column ? _topPadding + _bottomPadding : _leftPadding + _rightPadding;
    for (Widget* item : _items)
        length += column ? item->getContentSize().height : item->getContentSize().width;
    // Margins lie only between items; without this test an empty list would subtract one.
    if (_items.size() > 1)
        length += _itemsMargin * static_cast<float>(_items.size() - 1);

    const Size view = getContentSize();
    setInnerContainerSize(column ? Size(view.width, length) : Size(length, view.height));
    // Read back rather than assumed, since the container can end up longer than the length asked
    // for; the bottom alignment below depends on that difference.
    const Size inner = getInnerContainerSize();

    // The y axis points up, so a column starts at the container's top and the cursor falls, while
    // a row's cursor grows from the left.
    float cursor = column ? inner.height - _topPadding : _leftPadding;
    // Continuing the example in a container of height 300, the cursor starts at 145; the items
    // span 145 to 105, 95 to 55 and 45 to 5, which leaves exactly the bottom padding.
    if (column && _itemAlignToBottom && length < inner.height)
        cursor = length - _topPadding;
    for (Widget* item : _items) {
        const Size size = item->getContentSize();
        const Vec2 anchor = item->getAnchorPoint();
        Vec2 at;
        if (column) {
            // The cursor marks the item's top edge, and the position must name its anchor point:
            // at cursor 145, a height of 40 with anchor 0.5 gives y 125.
            at.y = cursor - (1.0f - anchor.y) * size.height;
            cursor -= size.height + _itemsMargin;
            switch (_gravity) {
            case Gravity::LEFT: at.x = _leftPadding + anchor.x * size.width; break;
            case Gravity::RIGHT: at.x = inner.width - _rightPadding - (1.0f - anchor.x) * size.width; break;
            // Gravities meant for the other direction end up here too and centre the item. The
            // paddings do not shift this centre: width 50 with anchor 0 in a container of 200 goes
            // to 75.
            default: at.x = inner.width / 2 + (anchor.x - 0.5f) * size.width; break;
            }
        } else {
            at.x = cursor + anchor.x * size.width;
            cursor += size.width + _itemsMargin;
            switch (_gravity) {
            case Gravity::TOP: at.y = inner.height - _topPadding - (1.0f - anchor.y) * size.height; break;
            case Gravity::BOTTOM: at.y = _bottomPadding + anchor.y * size.height; break;
            default: at.y = inner.height / 2 + (anchor.y - 0.5f) * size.height; break;
            }
        }
        item->setPosition(at);
    }
}

// ---- Moving to items

namespace {

// The container point of a widget's point at `anchor` (ratios of its size).
Vec2 pointOf(const Widget* item, const Vec2& anchor)
{
    const Size size = item->getContentSize();
    // A position names the widget's own anchor point, so the lower left corner is worked out
    // first. Position (100, 80), size (40, 20) and anchor (0.5, 0.5) give the corner (80, 70); the
    // point at (1, 1) is then (120, 90).
    const Vec2 origin = item->getPosition() - Vec2(item->getAnchorPoint().x * size.width, item->getAnchorPoint().y * size.height);
    return origin + Vec2(anchor.x * size.width, anchor.y * size.height);
}

} // namespace

// Finds the container position that brings a chosen point of the item onto a chosen point of the
// view. An index without an item yields the current position, so a jump there moves nothing.
// Scrolling in a single direction keeps the other coordinate.
Vec2 ListView::positionFor(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                           bool inRange) const
{
    const Widget* item = _items.at(itemIndex);
    const Vec2 now = getInnerContainerPosition();
    if (!item)
        return now;
    const Size view = getContentSize();
    const Size inner = getInnerContainerSize();
    const Vec2 viewPoint(positionRatioInView.x * view.width, positionRatioInView.y * view.height);
    // A point appears in the view at the container's position plus its own, so the difference is
    // the answer: for a view of height 300 at ratio 0.5 and an item point at y 400, it is 150 -
    // 400 = -250.
    Vec2 target = viewPoint - pointOf(item, itemAnchorPoint);
    if (inRange) {
        // The container may move from view minus inner up to 0, for example from -700 to 0 for a
        // view of 300 and a container of 1000. For a container smaller than the view, min turns
        // the lower bound into 0, because clamp needs its bounds in order.
        target.x = std::clamp(target.x, std::min(0.0f, view.width - inner.width), 0.0f);
        target.y = std::clamp(target.y, std::min(0.0f, view.height - inner.height), 0.0f);
    }
    // Only along the scroll direction.
    if (getDirection() == Direction::VERTICAL)
        target.x = now.x;
    else if (getDirection() == Direction::HORIZONTAL)
        target.y = now.y;
    return target;
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    setInnerContainerPosition(positionFor(itemIndex, positionRatioInView, itemAnchorPoint));
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    // Checked here as well, so that an index without an item does not start a scroll towards the
    // current position.
    if (_items.at(itemIndex))
        startAutoScroll(positionFor(itemIndex, positionRatioInView, itemAnchorPoint), timeInSec, true);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    Widget* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (Widget* item : _items) {
        const float distance = pointOf(item, itemAnchorPoint).distance(targetPosition);
        // The strict comparison lets the earlier item win a tie. An empty list returns null.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = item;
        }
    }
    return best;
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    const Size view = getContentSize();
    // Taking away the container's position turns a view point into a container point, the reverse
    // of positionFor: view y 150 with the container at -250 is 400.
    const Vec2 inContainer =
        Vec2(positionRatioInView.x * view.width, positionRatioInView.y * view.height) - getInnerContainerPosition();
    return getClosestItemToPosition(inContainer, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const
{
    // Ratios run from the lower left, so y 1 is the top edge in the functions below. Each compares
    // item centres with one point of the view, and the closest item may still lie partly outside
    // it.
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}
Widget* ListView::getLeftmostItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(0.0f, 0.5f), Vec2(0.5f, 0.5f));
}
Widget* ListView::getRightmostItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(1.0f, 0.5f), Vec2(0.5f, 0.5f));
}
Widget* ListView::getTopmostItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 1.0f), Vec2(0.5f, 0.5f));
}
Widget* ListView::getBottommostItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.5f));
}

// ---- Magnetic snapping

void ListView::settleAfterDrag()
{
    // An empty list has no item to snap to, so it settles like a plain scroll view.
    if (_magneticType == MagneticType::NONE || _items.empty()) {
        ScrollView::settleAfterDrag();
        return;
    }
    // One point serves as both the view ratio and the item's anchor, so like is matched with like:
    // snapping left compares left edges, snapping to the centre compares centres.
    auto nearest = [this](const Vec2& point) { return getIndex(getClosestItemToPositionInCurrentView(point, point)); };
    auto target = [this](ssize_t index, const Vec2& point) {
        return positionFor(index, point, point, !_magneticAllowedOutOfBoundary);
    };
    const bool column = vertical();
    // The centre is the starting value, and types without a case of their own keep it.
    Vec2 point(0.5f, 0.5f);
    switch (_magneticType) {
    case MagneticType::LEFT: point = Vec2(0.0f, 0.5f); break;
    case MagneticType::RIGHT: point = Vec2(1.0f, 0.5f); break;
    case MagneticType::TOP: point = Vec2(0.5f, 1.0f); break;
    case MagneticType::BOTTOM: point = Vec2(0.5f, 0.0f); break;
    case MagneticType::BOTH_END: {
        // The start end (top or left) or the far one, whichever moves less.
        const Vec2 start = column ? Vec2(0.5f, 1.0f) : Vec2(0.0f, 0.5f);
        const Vec2 end = column ? Vec2(0.5f, 0.0f) : Vec2(1.0f, 0.5f);
        const Vec2 now = getInnerContainerPosition();
        // The distances are measured to the targets after any clamping, so they are the real
        // moves. If the start needs 30 and the end 20, the end wins; a tie goes to the start.
        point = target(nearest(start), start).distance(now) <= target(nearest(end), end).distance(now) ? start : end;
        break;
    }
    default: break;
    }
    startAutoScroll(target(nearest(point), point), getScrollDuration(), true);
}

// ---- Selection

void ListView::setCurSelectedIndex(int index) { _curSelectedIndex = _items.at(index) ? index : -1; }

void ListView::selectedItemEvent(TouchEventType event)
{
    if (!_listViewEventCallback)
        return;
    // Only the beginning and the end of a touch are reported; other touch events pass without a
    // callback.
    if (event == TouchEventType::BEGAN)
        _listViewEventCallback(this, EventType::ON_SELECTED_ITEM_START);
    else if (event == TouchEventType::ENDED)
        _listViewEventCallback(this, EventType::ON_SELECTED_ITEM_END);
}

// A touch on an item (or inside one) selects it.
void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    ScrollView::interceptTouchEvent(event, sender, touch);
    // The sender may be a widget deep inside an item, so the walk climbs until it meets an entry
    // of _items and gives up at the list itself.
    for (Node* node = sender; node && node != this; node = node->getParent()) {
        const ssize_t index = _items.getIndex(dynamic_cast<Widget*>(node));
        if (index >= 0) {
            // The index is stored before the callback runs, so a listener that asks for the
            // selection already gets the touched item.
            if (event == TouchEventType::BEGAN)
                _curSelectedIndex = index;
            selectedItemEvent(event);
            return;
        }
    }
}

// ---- Ex-model list

void ListView::pushBackExModel(int kind) { _exModels.push_back(kind); }

void ListView::insertExModel(int index, int kind, int count, bool, bool)
{
    if (count <= 0)
        return;
    // An index out of range is moved to the nearest end: 9 in a list of three inserts at 3, and a
    // negative one at 0.
    const long at = std::clamp<long>(index, 0, static_cast<long>(_exModels.size()));
    _exModels.insert(_exModels.begin() + at, static_cast<size_t>(count), kind);
}

void ListView::removeExModel(int index, int count, bool)
{
    if (index < 0 || count <= 0 || static_cast<size_t>(index) >= _exModels.size())
        return;
    // The count is cut at the end of the list: index 3 with count 10 in a list of five removes two
    // entries. Unlike insertion, a start index out of range is refused above.
    const long end = std::min(static_cast<long>(_exModels.size()), static_cast<long>(index) + count);
    _exModels.erase(_exModels.begin() + index, _exModels.begin() + end);
}

int ListView::getExModelKind(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < _exModels.size() ? _exModels[static_cast<size_t>(index)] : -1;
}

void ListView::clearExModel() { _exModels.clear(); }

void ListView::refreshExModelItem(int index)
{
    // An index out of range becomes kind -1, which finds an entry only if one was set under that
    // number. The fill callback is optional.
    const auto kind = _exModelKinds.find(getExModelKind(index));
    if (kind != _exModelKinds.end() && kind->second.fill)
        kind->second.fill(this, index);
}

void ListView::refreshAllExModelItem()
{
    // The count is asked for again on each round, so a fill callback that changes it also changes
    // where the loop stops.
    for (int index = 0; index < getExModelCount(); ++index)
        refreshExModelItem(index);
}

void ListView::resetExModelPos()
{
    jumpToTop();
    if (_exModelPosEnd)
        _exModelPosEnd();
}

void ListView::setExModel(Widget* model, int kind, const ccExModelCallback& callback)
{
    // Setting a kind again replaces both its model and its callback.
    _exModelKinds[kind] = ExModelKind{model, callback};
}

int ListView::addExModelInfo(Widget* model, const ccExModelCallback& callback)
{
    // The map is ordered by kind, so its last entry has the largest number: after kinds 0 and 4
    // the next is 5, and gaps are not reused.
    const int kind = _exModelKinds.empty() ? 0 : _exModelKinds.rbegin()->first + 1;
    setExModel(model, kind, callback);
    return kind;
}

int ListView::addExModelPreload(const Vector<Widget*>& widgets, const ccExModelCallback& callback)
{
    return addExModelInfo(widgets.front(), callback);
}

Widget* ListView::getExModel(int kind) const
{
    const auto found = _exModelKinds.find(kind);
    return found == _exModelKinds.end() ? nullptr : found->second.model.get();
}

// ---- Clone

void ListView::copySpecialProperties(Widget* model)
{
    ScrollView::copySpecialProperties(model);
    auto* from = dynamic_cast<ListView*>(model);
    if (!from)
        return;
    // Both lists share the same model widget, not a clone, and the check in setItemModel applies
    // here too.
    setItemModel(from->_model);
    // These are written directly instead of through the setters, so no layout runs at this point;
    // they take effect at the next doLayout.
    _gravity = from->_gravity;
    _itemsMargin = from->_itemsMargin;
    _leftPadding = from->_leftPadding;
    _topPadding = from->_topPadding;
    _rightPadding = from->_rightPadding;
    _bottomPadding = from->_bottomPadding;
    _scrollTime = from->_scrollTime;
    _magneticType = from->_magneticType;
    _magneticAllowedOutOfBoundary = from->_magneticAllowedOutOfBoundary;
    _itemAlignToBottom = from->_itemAlignToBottom;
    _listViewEventCallback = from->_listViewEventCallback;
}

} // namespace ui
} // namespace cc
