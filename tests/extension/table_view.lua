-- The table view with a Lua data source: created through the hand-written
-- create, asked for counts, sizes and cells, recycling cells through
-- dequeueCell, inserting, removing and updating, and its delegate handlers.
local SCROLL, CELL_TOUCHED, HIGHLIGHT, UNHIGHLIGHT, RECYCLE, CELL_SIZE, CELL_AT, COUNT = 0, 2, 3, 4, 5, 6, 7, 8
local TOP_DOWN = 0

local view = cc.TableView:create({width = 100, height = 100})
expect_eq(tolua.type(view), "cc.TableView", "hand-written create")
expect_eq(ext.user_keys(view), "TableViewDataSource", "the user object holds the data source")
expect_eq(ext.cells(view), 0, "no handler yet: no cells")

local count, made, asked = 20, 0, 0
view:registerScriptHandler(function(table) return count end, COUNT)
view:registerScriptHandler(function(table, idx) return 100, 20 end, CELL_SIZE)
view:registerScriptHandler(function(table, idx)
  asked = asked + 1
  local cell = table:dequeueCell()
  if not cell then
    cell = cc.TableViewCell:new()
    made = made + 1
  end
  cell:setTag(idx)
  return cell
end, CELL_AT)
view:setDelegate()
expect_eq(ext.user_keys(view), "TableViewDataSource,TableViewDelegate", "the delegate joins the data source")
local recycled, scrolls = 0, {}
view:registerScriptHandler(function(table, cell) recycled = recycled + 1 end, RECYCLE)
view:registerScriptHandler(function(table) scrolls[#scrolls + 1] = table end, SCROLL)
view:setVerticalFillOrder(TOP_DOWN)
view:setPosition({x = 100, y = 100})
scene:addChild(view)
view:reloadData()

-- Twenty cells of 20 points in a view of 100: five in view, from the top.
local used, freed = ext.cells(view)
expect_eq(used, 5, "cells in view")
expect_eq(made, 5, "cells made")
expect_eq(view:cellAtIndex(0):getIdx(), 0, "first cell at the top")
expect_eq(view:cellAtIndex(5), nil, "no cell out of view")
expect_eq(view:getContainer():getContentSize().height, 400, "content height from the cell sizes")
expect_true(scrolls[#scrolls] == view, "the table's scroll handler receives the view")

-- Scrolling to the next five recycles the first five and reuses them.
view:setContentOffset({x = 0, y = -200})
used, freed = ext.cells(view)
expect_eq(used, 5, "cells in view after scrolling")
expect_eq(freed, 0, "every recycled cell was reused")
expect_eq(made, 5, "no new cell made")
expect_eq(recycled, 5, "recycle handler per cell leaving the view")
expect_eq(view:cellAtIndex(0), nil, "the first cell left")
expect_eq(view:cellAtIndex(7):getTag(), 7, "cell 7 asked for its index")

-- Insert at 6: the new cell is asked for, the later ones move down one.
count = 21
view:insertCellAtIndex(6)
expect_eq(view:cellAtIndex(6):getTag(), 6, "the inserted cell")
expect_eq(view:cellAtIndex(7):getTag(), 6, "the former cell 6 is now cell 7")
expect_eq(view:cellAtIndex(9):getIdx(), 9, "indices stay in order")
-- Remove it again: the former cell 6 comes back to index 6.
count = 20
view:removeCellAtIndex(6)
expect_eq(view:cellAtIndex(6):getIdx(), 6, "index after removal")
expect_eq(view:cellAtIndex(6):getTag(), 6, "the former cell back at 6")
-- Update asks the data source for that index once more.
local before = asked
view:updateCellAtIndex(8)
expect_eq(asked, before + 1, "update asks for one cell")
view:updateCellAtIndex(count)
expect_eq(asked, before + 1, "an index past the last cell asks for nothing")

-- Touches: highlight on touch, then unhighlight and touched on release.
local touched, lit = {}, {}
view:registerScriptHandler(function(table, cell) touched[#touched + 1] = cell:getIdx() end, CELL_TOUCHED)
view:registerScriptHandler(function(table, cell) lit[#lit + 1] = "on" .. cell:getIdx() end, HIGHLIGHT)
view:registerScriptHandler(function(table, cell) lit[#lit + 1] = "off" .. cell:getIdx() end, UNHIGHLIGHT)
input.touch("began", 1, 150, 125) -- GL (150, 195): the top cell in view
input.touch("ended", 1, 150, 125)
expect_eq(table.concat(touched, ","), "5", "touched the top cell in view")
expect_eq(table.concat(lit, ","), "on5,off5", "highlighted then unhighlighted")

-- Handler kinds outside the table's events are not filed.
view:registerScriptHandler(function() end, 20)
expect_eq(ext.handler(view, 41), 0, "type 20 is no table event")

-- A data source answer that is not a cell is not taken; one number is the height.
local other = cc.TableView:create({width = 100, height = 100})
other:registerScriptHandler(function() return 10 end, COUNT)
other:registerScriptHandler(function() return 30 end, CELL_SIZE)
other:registerScriptHandler(function() return cc.Node:create() end, CELL_AT)
other:reloadData()
expect_eq(ext.cells(other), 0, "nodes are not cells")
expect_eq(other:getContainer():getContentSize().height, 300, "one number: the height")
expect_eq(other:dequeueCell(), nil, "nothing to dequeue")

-- new makes a view without initialising it; the script does.
local raw = cc.TableView:new()
expect_true(raw:initWithViewSize({width = 10, height = 10}), "initWithViewSize after new")

expect_error(function() cc.TableView:create() end,
  "'create' function of TableView wrong number of arguments: 0, was expecting 1\n", "create count")
expect_error(function() view:registerScriptHandler(function() end) end,
  "cc.TableView:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n", "register count")
expect_error(function() view:setDataSource(1) end,
  "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n", "setDataSource count")
test_done()
