-- List views: items after inserts and removals, their places in the
-- container, the item model cloned, jumps to items, current-view queries,
-- selection on touches, and the exact texts of the bindings. Frame
-- coordinates: y down, GL y = 320 - y; the view spans GL (190, 110) to
-- (290, 160).

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"

local function sized(name, width, height)
    local widget = ccui.Widget:create()
    widget:setContentSize({width = width, height = height})
    widget:setName(name)
    return widget
end

local function names(list)
    local out = {}
    for i, item in ipairs(list:getItems()) do
        out[i] = item:getName() .. "@" .. item:getPositionY()
    end
    return table.concat(out, " ")
end

local list = ccui.ListView:create()
list:setContentSize({width = 100, height = 50})
list:setPosition(190, 110)
scene:addChild(list)
expect_eq(#list:getItems(), 0, "no items at first")
expect_eq(list:getItem(0), nil, "no item 0")

-- The model is cloned: three copies, none of them the model.
local model = sized("row", 60, 20)
list:setItemModel(model)
list:setItemsMargin(5):setTopPadding(2):setBottomPadding(3)
list:pushBackDefaultItem()
list:pushBackDefaultItem()
list:insertDefaultItem(0)
expect_true(list:getItem(0) ~= model and list:getItem(1) ~= model, "items are clones")
expect_eq(tolua.type(list:getItem(2)), "ccui.Widget", "under the model's class")
for i, item in ipairs(list:getItems()) do item:setName("row" .. i) end
-- Column: 2 + 3 * 20 + 2 * 5 + 3 = 75 high, the first item's top at 73.
expect_eq(names(list), "row1@63 row2@38 row3@13", "a column from the top")
expect_eq(list:getInnerContainerSize().height, 75, "the container holds the items")
expect_eq(list:getInnerContainerPosition().y, -25, "the first item at the view's top")
expect_eq(list:getItem(1):getPositionX(), 50, "centred across by default")

-- Inserts and removals.
local extra = sized("extra", 40, 20)
list:insertCustomItem(extra, 1)
expect_eq(extra:getParent(), list:getInnerContainer(), "the item is in the container")
expect_eq(names(list), "row1@88 extra@63 row2@38 row3@13", "inserted second")
expect_eq(list:getIndex(extra), 1, "index of the new item")
list:insertCustomItem(sized("late", 60, 20), 99)
expect_eq(list:getItem(4):getName(), "late", "an index past the end appends")
list:removeItem(0)
list:removeLastItem()
list:removeItem(7)
expect_eq(names(list), "extra@63 row2@38 row3@13", "the first and the last removed; a wrong index ignored")
list:removeLastItem()
expect_eq(names(list), "extra@38 row2@13", "the last removed again")
expect_eq(list:getIndex(sized("stranger", 1, 1)), -1, "a widget that is no item")
expect_eq(list:getInnerContainerSize().height, 50, "the container is never smaller than the view")

-- Gravity (left 0, right 1, centre 2) and padding across the column.
list:setGravity(0):setLeftPadding(4)
expect_eq(extra:getPositionX(), 24, "left: padding plus half the width")
list:setGravity(1):setRightPadding(6)
expect_eq(extra:getPositionX(), 74, "right: the width minus padding and half the width")

-- Jumps to items and the items in view.
list:removeAllItems()
expect_eq(#list:getItems(), 0, "all removed")
list:setPadding(0, 0, 0, 0):setItemsMargin(0):setGravity(2)
for i = 1, 6 do list:pushBackCustomItem(sized("item" .. i, 100, 20)) end
expect_eq(list:getInnerContainerPosition().y, -70, "120 high, the top shown")
expect_eq(list:getTopmostItemInCurrentView():getName(), "item1", "topmost at the top")
list:jumpToItem(3, {x = 0, y = 1}, {x = 0, y = 1})
expect_eq(list:getInnerContainerPosition().y, -10, "item 4's top at the view's top")
expect_eq(list:getCenterItemInCurrentView():getName() .. " " .. list:getBottommostItemInCurrentView():getName(),
    "item5 item6", "the items now nearest the middle and the bottom")
list:jumpToItem(5, {x = 0, y = 1}, {x = 0, y = 1})
expect_eq(list:getInnerContainerPosition().y, 0, "kept in range")
list:scrollToItem(0, {x = 0, y = 1}, {x = 0, y = 1}, 0.1)
input.frames(10)
expect_eq(list:getInnerContainerPosition().y, -70, "scrolled back to the first item")
expect_eq(list:getClosestItemToPosition({x = 50, y = 55}, {x = 0.5, y = 0.5}):getName(), "item4",
    "closest to a container point")

-- Magnetic snapping: a released drag brings the item nearest the type's
-- point of the view to it (centre 1, top 5), past the range only if allowed.
local function drag(dy) -- the finger up by dy points
    input.touch("began", 1, 240, 180)
    input.touch("moved", 1, 240, 180 - dy)
    input.touch("ended", 1, 240, 180 - dy)
    input.frames(20)
    return list:getInnerContainerPosition().y
end
list:setScrollDuration(0.1):setMagneticType(1)
list:jumpToTop()
expect_eq(drag(17), -45, "item 3's centre at the middle")
list:setBounceEnabled(true)
list:jumpToTop()
expect_eq(drag(-10), -85, "item 1's centre at the middle, past the range")
list:setMagneticAllowedOutOfBoundary(false)
list:jumpToTop()
expect_eq(drag(-10), -70, "kept in range")
list:setMagneticType(5):jumpToBottom()
expect_eq(drag(-4), -10, "item 4's top at the view's top")
list:setMagneticType(0):setBounceEnabled(false)

-- The selected index: an item's index, or -1.
expect_eq(list:setCurSelectedIndex(2):getCurSelectedIndex(), 2, "item 3 selected")
expect_eq(list:setCurSelectedIndex(9):getCurSelectedIndex(), -1, "no item 10")

-- The texts of the bindings.
expect_error(function() list:scrollToItem(0, {x = 0, y = 0}, {x = 0, y = 0}, 1, 2) end,
    string.format(INSTANCE, "ccui.ListView:scrollToItem", 5, 3), "scrollToItem with five arguments")
expect_error(function() list:insertExModel(1) end,
    string.format(INSTANCE, "ccui.ListView:insertExModel", 1, 3), "insertExModel with one argument")
expect_error(function() list:insertExModel(1, 2, 3, false, true, 6) end,
    string.format(INSTANCE, "ccui.ListView:insertExModel", 6, 3), "insertExModel with six")
expect_error(function() list:removeExModel() end,
    string.format(INSTANCE, "ccui.ListView:removeExModel", 0, 2), "removeExModel without arguments")
expect_error(function() list:setItemAlignToBottom(1) end,
    "invalid arguments in function 'lua_cc_ui_ListView_setItemAlignToBottom'", "a number is no boolean")
expect_eq(list:setItemAlignToBottom(nil), list, "nil is false")
expect_eq(list:clearExModel(1, 2, 3), list, "extra arguments ignored")

-- Model kinds fill their rows through the script functions.
local rows = {}
local kind = list:addExModelInfo(sized("m", 10, 10), function(sender, row) rows[#rows + 1] = "a" .. row end)
list:setExModel(nil, 4, function(sender, row) rows[#rows + 1] = "b" .. row end)
expect_eq(list:addExModelPreload({sized("p", 1, 1)}, function(sender, row) rows[#rows + 1] = "c" .. row end), 5,
    "the next number after the highest")
list:pushBackExModel(4):pushBackExModel(kind):insertExModel(2, 5)
list:refreshAllExModelItem()
expect_eq(table.concat(rows, " "), "b0 a1 c2", "each row's kind called with its index")
local ended = 0
list:setExModelPosEndFunc(function() ended = ended + 1 end)
list:resetExModelPos()
expect_eq(ended, 1, "the position-end function")
expect_error(function() list:addExModelPreload({sized("p", 1, 1), 3}, function() end) end,
    "invalid input in function 'lua_cc_ListView_addExModelPreload'\n", "a number in the widgets")
expect_error(function() list:setExModel(nil, 1) end,
    "'setExModel' function of ListView has wrong number of arguments: 2, was expecting 3\n", "setExModel count")

list:removeFromParent()
test_done()
