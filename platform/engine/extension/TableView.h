// The table view: a scroll view whose container holds the cells of a data
// source in one column or row. Real: the data source asked for the number
// of cells, each cell's size and the cell at an index; only the cells in
// view are kept, the others recycled into a queue that dequeueCell hands
// out again; insertion, removal and update of single cells shift the
// others' indices; top-down or bottom-up filling; the delegate told of
// touched, highlighted, unhighlighted and recycled cells.
#pragma once

#include <set>
#include <vector>

#include "2d/Node.h"
#include "base/Vector.h"
#include "extension/ScrollView.h"

namespace cc::extension {

class TableView;

class TableViewCell : public Node {
public:
    static TableViewCell* create();

    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // Back to no index.
    void reset() { _idx = CC_INVALID_INDEX; }

    static constexpr ssize_t CC_INVALID_INDEX = -1;

private:
    ssize_t _idx = CC_INVALID_INDEX;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // Defaults to cellSizeForTable.
    virtual Size cellSizeForIndex(TableView* table, ssize_t idx);
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    virtual TableViewCell* cellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCells(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void onCellTouched(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void onCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void onCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void onCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    // A data source or delegate that is a Ref is retained.
    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    TableView() = default;
    ~TableView() override;
    bool initWithViewSize(Size size, Node* container = nullptr) override;

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source);
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate);

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    // Asks the data source for a new cell at the index.
    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    // Recycles every cell and asks the data source again.
    void reloadData();
    // A recycled cell, or null.
    TableViewCell* dequeueCell();
    // The cell in use at the index, or null.
    TableViewCell* cellAtIndex(ssize_t idx);

    void _updateContentSize();
    void setDirection(Direction direction) override;

    // As the scroll view's own delegate: lay out the cells in view.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Cells in use and in the queue (for tests and tools).
    const Vector<TableViewCell*>& getCellsUsed() const { return _cellsUsed; }
    const Vector<TableViewCell*>& getCellsFreed() const { return _cellsFreed; }

private:
    ssize_t cellCount();
    void updateCellPositions();
    // The cell's origin in the container.
    Vec2 offsetFromIndex(ssize_t index);
    // The distance along the filling axis from where filling starts to the
    // container point; the index of the cell there, -1 when none.
    float fillDistance(Vec2 point);
    ssize_t indexFromDistance(float distance);
    void shiftIndices(ssize_t from, ssize_t by);
    void moveCellOutOfSight(TableViewCell* cell);
    void placeCell(TableViewCell* cell, ssize_t idx);
    TableViewCell* cellAtTouch(Touch* touch);
    void unhighlightTouchedCell();

    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    RefPtr<Ref> _dataSourceHolder;
    RefPtr<Ref> _tableViewDelegateHolder;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
    std::vector<float> _cellsPositions;
    std::set<ssize_t> _indices;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed; // held (Node::holdNode)
    void dropFreed(TableViewCell* cell);
    TableViewCell* _touchedCell = nullptr;
};

} // namespace cc::extension
