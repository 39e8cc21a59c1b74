/*
 * Lays the data source's cells along one axis of a scrolling container and keeps node objects just
 * for the stretch in view. Running sums of the cell extents give each cell's origin, the content
 * length and the search from a point back to an index. The table is its own scroll delegate, so a
 * scroll reported to it recycles cells that left the visible range and then asks the data source
 * for the ones that entered. The positions must be rebuilt before the content size, and both
 * before cells are placed. The used list and the index set describe the same cells and have to
 * change together.
 */
#include "extension/TableView.h"

#include <algorithm>

#include "base/Autoreleased.h"
#include "base/Touch.h"

namespace cc::extension {

namespace {

// A data source cannot make the view hold more positions than this.
constexpr ssize_t kMaxCells = 1 << 20;

} // namespace

TableViewCell* TableViewCell::create()
{
    auto* cell = new TableViewCell();
    return autoreleasedIf(cell, cell->init());
}

Size TableViewDataSource::cellSizeForIndex(TableView* table, ssize_t) { return cellSizeForTable(table); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size) { return create(dataSource, size, nullptr); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container)
{
    auto* table = new TableView();
    if (!table->initWithViewSize(size, container)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* source)
{
    // The holder stays null when the source is not a Ref; such a source has to outlive the table,
    // which keeps a plain pointer to it.
    _dataSourceHolder = dynamic_cast<Ref*>(source);
    _dataSource = source;
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    _tableViewDelegateHolder = dynamic_cast<Ref*>(delegate);
    _tableViewDelegate = delegate;
}

bool TableView::initWithViewSize(Size size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    // The qualified call reaches the base setter, which this class hides with its own; the user's
    // delegate is stored separately and gets scroll and zoom events forwarded.
    ScrollView::setDelegate(this);
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    return true;
}

// Just stores the value: sums, content size and placed cells keep the old axis until reloadData or
// another rebuild.
void TableView::setDirection(Direction direction) { ScrollView::setDirection(direction); }

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_vordering == order)
        return;
    _vordering = order;
    if (!_cellsUsed.empty())
        reloadData();
}

ssize_t TableView::cellCount()
{
    if (!_dataSource)
        return 0;
    // A negative count from the data source is treated as zero.
    return std::clamp<ssize_t>(_dataSource->numberOfCells(this), 0, kMaxCells);
}

void TableView::updateCellPositions()
{
    const ssize_t count = cellCount();
    // One entry more than there are cells: extents 40, 60 and 50 give 0, 40, 100, 150, so cell i
    // spans entries i to i + 1 and the last entry is the total. Negative extents count as zero,
    // which keeps the list sorted for the binary search.
    _cellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    for (ssize_t i = 0; i < count; ++i) {
        const Size size = _dataSource->cellSizeForIndex(this, i);
        const float extent = _direction == Direction::HORIZONTAL ? size.width : size.height;
        _cellsPositions[static_cast<size_t>(i) + 1] = _cellsPositions[static_cast<size_t>(i)] + std::max(0.0f, extent);
    }
}

void TableView::_updateContentSize()
{
    const float length = _cellsPositions.empty() ? 0.0f : _cellsPositions.back();
    const Size size =
        _direction == Direction::HORIZONTAL ? Size(length, _viewSize.height) : Size(_viewSize.width, length);
    setContentSize(size);
    // The offset is reset just when the direction differs from the last one laid out, so inserting
    // or removing a cell does not throw away the scroll position.
    if (_oldDirection != _direction) {
        if (_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2::ZERO);
        else
            setContentOffset(Vec2(0.0f, minContainerOffset().y));
        _oldDirection = _direction;
    }
}

Vec2 TableView::offsetFromIndex(ssize_t index)
{
    if (index < 0 || static_cast<size_t>(index) + 1 >= _cellsPositions.size())
        return Vec2::ZERO;
    const float start = _cellsPositions[static_cast<size_t>(index)];
    if (_direction == Direction::HORIZONTAL)
        return Vec2(start, 0.0f);
    // Top-down filling measures from the container's top edge while y grows upwards. With extents
    // 40, 60 and 50, cell 1 sits at 150 - 40 - 60 = 50; bottom-up it sits at 40.
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        const float extent = _cellsPositions[static_cast<size_t>(index) + 1] - start;
        return Vec2(0.0f, getContentSize().height - start - extent);
    }
    return Vec2(0.0f, start);
}

float TableView::fillDistance(Vec2 point)
{
    if (_direction == Direction::HORIZONTAL)
        return point.x;
    return _vordering == VerticalFillOrder::TOP_DOWN ? getContentSize().height - point.y : point.y;
}

ssize_t TableView::indexFromDistance(float distance)
{
    if (_cellsPositions.size() < 2 || distance < 0 || distance >= _cellsPositions.back())
        return -1;
    // Finds the first boundary beyond the distance; the cell starts one entry before it. With 0,
    // 40, 100, 150, a distance of 40 stops at entry 2 and gives cell 1, so a shared edge belongs
    // to the later cell, and cells of zero extent are skipped.
    auto it = std::upper_bound(_cellsPositions.begin(), _cellsPositions.end(), distance);
    return static_cast<ssize_t>(it - _cellsPositions.begin()) - 1;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx)
{
    // The index set answers a miss without walking the used cells.
    if (_indices.count(idx) == 0)
        return nullptr;
    for (TableViewCell* cell : _cellsUsed)
        if (cell->getIdx() == idx)
            return cell;
    return nullptr;
}

TableViewCell* TableView::dequeueCell()
{
    TableViewCell* cell = _cellsFreed.front();
    if (!cell)
        return nullptr;
    // Leaving the queue may drop the last reference, so the cell is retained first and handed out
    // autoreleased; a caller that wants to keep it must retain it or add it to a parent.
    cell->retain();
    dropFreed(cell);
    cell->autorelease();
    return cell;
}

// The view holds the cells queued for reuse: a cell that holds the view is
// not queued (the two would keep each other).
void TableView::dropFreed(TableViewCell* cell)
{
    if (!_cellsFreed.contains(cell))
        return;
    letGoNode(cell);
    _cellsFreed.eraseObject(cell);
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (_tableViewDelegate)
        _tableViewDelegate->onCellWillRecycle(this, cell);
    if (cell == _touchedCell)
        _touchedCell = nullptr;
    // Keeps the cell alive until the end, even when it cannot be queued and both the used list and
    // the container let go of it.
    cell->retain();
    if (holdNode(cell))
        _cellsFreed.pushBack(cell);
    else
        log("TableView - a cell that holds the view is not queued for reuse");
    _cellsUsed.eraseObject(cell);
    // Must run before reset, which wipes the index needed here.
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, true);
    cell->release();
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx)
{
    if (!cell)
        return;
    // A data source may return a cell already in use elsewhere; its former index is freed so that
    // a later scroll can fill that place again.
    if (_cellsUsed.contains(cell))
        _indices.erase(cell->getIdx());
    dropFreed(cell);
    cell->setAnchorPoint(Vec2::ZERO);
    cell->setPosition(offsetFromIndex(idx));
    cell->setIdx(idx);
    // The retain carries the cell across the change of parent, where the old parent may hold the
    // last reference.
    if (cell->getParent() != _container) {
        cell->retain();
        if (cell->getParent())
            cell->removeFromParentAndCleanup(true);
        _container->addChild(cell);
        cell->release();
    }
    if (!_cellsUsed.contains(cell))
        _cellsUsed.pushBack(cell);
    _indices.insert(idx);
}

void TableView::updateCellAtIndex(ssize_t idx)
{
    if (idx < 0 || !_dataSource || idx >= cellCount() || static_cast<size_t>(idx) + 1 >= _cellsPositions.size())
        return;
    // The old cell is queued before the data source is asked, so dequeueCell can hand that same
    // cell back. A null answer leaves the index unfilled, and the next scroll asks again.
    if (TableViewCell* old = cellAtIndex(idx))
        moveCellOutOfSight(old);
    placeCell(_dataSource->cellAtIndex(this, idx), idx);
}

void TableView::shiftIndices(ssize_t from, ssize_t by)
{
    // The set is rebuilt from the cells, since shifting entries in place could collide with
    // neighbours. Inserting at 2 turns used indices 1, 2, 3 into 1, 3, 4.
    _indices.clear();
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() >= from)
            cell->setIdx(cell->getIdx() + by);
        _indices.insert(cell->getIdx());
    }
}

void TableView::insertCellAtIndex(ssize_t idx)
{
    // The data source must already count the new cell, so appending to four cells means index 4
    // with a count of 5.
    if (idx < 0 || !_dataSource || idx >= cellCount())
        return;
    shiftIndices(idx, 1);
    updateCellPositions();
    _updateContentSize();
    for (TableViewCell* cell : _cellsUsed)
        cell->setPosition(offsetFromIndex(cell->getIdx()));
    // The cell is placed even if it lies out of view; the scroll pass that follows recycles it in
    // that case.
    placeCell(_dataSource->cellAtIndex(this, idx), idx);
    scrollViewDidScroll(this);
}

// The data source already counts the cells without the removed one.
void TableView::removeCellAtIndex(ssize_t idx)
{
    // An index equal to the count is allowed, because removing the last of five cells arrives as
    // index 4 with a count of 4.
    if (idx < 0 || !_dataSource || idx > cellCount())
        return;
    if (TableViewCell* cell = cellAtIndex(idx))
        moveCellOutOfSight(cell);
    shiftIndices(idx + 1, -1);
    updateCellPositions();
    _updateContentSize();
    for (TableViewCell* cell : _cellsUsed)
        cell->setPosition(offsetFromIndex(cell->getIdx()));
    scrollViewDidScroll(this);
}

void TableView::reloadData()
{
    // Forces _updateContentSize to move the offset back to its starting position, so a reload
    // loses the scroll position.
    _oldDirection = Direction::NONE;
    _touchedCell = nullptr;
    // Iterates over a copy because moveCellOutOfSight erases from _cellsUsed.
    Vector<TableViewCell*> used = _cellsUsed;
    for (TableViewCell* cell : used)
        moveCellOutOfSight(cell);
    _indices.clear();
    _cellsUsed.clear();
    updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0)
        scrollViewDidScroll(this);
}

void TableView::scrollViewDidScroll(ScrollView*)
{
    // The data source's count may have changed since the sums were built; the smaller number keeps
    // lookups inside them, and with no sums yet nothing is laid out.
    const ssize_t count = std::min<ssize_t>(cellCount(), static_cast<ssize_t>(_cellsPositions.size()) - 1);
    if (count > 0 && _container) {
        const float scale = getZoomScale() > 0 ? getZoomScale() : 1.0f;
        const Vec2 offset = getContentOffset();
        // The visible part of the container, in its own coordinates.
        const Vec2 low(-offset.x / scale, -offset.y / scale);
        const Vec2 high(low.x + _viewSize.width / scale, low.y + _viewSize.height / scale);
        float from = fillDistance(low), to = fillDistance(high);
        // Top-down filling reverses the ends. For a length of 150, a view 60 high and an offset of
        // -50, low and high are 50 and 110, which become distances 100 and 40.
        if (from > to)
            std::swap(from, to);
        const float total = _cellsPositions[static_cast<size_t>(count)];
        ssize_t start = indexFromDistance(std::clamp(from, 0.0f, total));
        // The small step back leaves out a cell that merely begins at the far edge: a range of 40
        // to 100 over the sums 0, 40, 100, 150 yields cell 1 alone.
        ssize_t end = indexFromDistance(std::clamp(to, 0.0f, total) - 0.001f);
        if (start < 0)
            start = from >= total ? count : 0;
        if (end < 0)
            end = to <= 0 ? -1 : count - 1;
        Vector<TableViewCell*> used = _cellsUsed;
        // Recycling comes before filling, so the cells just freed can serve the indices that need
        // one.
        for (TableViewCell* cell : used)
            if (cell->getIdx() < start || cell->getIdx() > end || cell->getIdx() >= count)
                moveCellOutOfSight(cell);
        for (ssize_t i = start; i <= end && i < count; ++i)
            if (_indices.count(i) == 0)
                updateCellAtIndex(i);
    }
    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidScroll(this);
}

void TableView::scrollViewDidZoom(ScrollView*)
{
    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidZoom(this);
}

TableViewCell* TableView::cellAtTouch(Touch* touch)
{
    if (!touch || !_container)
        return nullptr;
    // Converting to container space accounts for scroll and zoom; a point outside the cells
    // becomes index -1, which finds no cell.
    return cellAtIndex(indexFromDistance(fillDistance(_container->convertToNodeSpace(touch->getLocation()))));
}

void TableView::unhighlightTouchedCell()
{
    if (_touchedCell && _tableViewDelegate)
        _tableViewDelegate->onCellUnhighlight(this, _touchedCell);
    _touchedCell = nullptr;
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!isVisible())
        return false;
    const bool taken = ScrollView::onTouchBegan(touch, event);
    // The base call has updated the touch list by now. One finger highlights the cell under it; a
    // further finger ends the highlight, so a pinch does not count as a tap.
    if (_touches.size() == 1) {
        _touchedCell = cellAtTouch(touch);
        if (_touchedCell && _tableViewDelegate)
            _tableViewDelegate->onCellHighlight(this, _touchedCell);
    } else if (_touchedCell) {
        unhighlightTouchedCell();
    }
    return taken;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell && isTouchMoved())
        unhighlightTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (!isVisible())
        return;
    // A tap needs the release to be on the cell first touched and inside the view. Moving far
    // enough to count as a drag has already cleared _touchedCell in onTouchMoved.
    if (_touchedCell && touch && cellAtTouch(touch) == _touchedCell &&
        getViewRect().containsPoint(touch->getLocation())) {
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        if (_tableViewDelegate) {
            // The delegate may reload or remove cells from these callbacks, so the cell is held
            // until both have returned.
            cell->retain();
            _tableViewDelegate->onCellUnhighlight(this, cell);
            _tableViewDelegate->onCellTouched(this, cell);
            cell->release();
        }
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

} // namespace cc::extension
