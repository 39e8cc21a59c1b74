-- Page views on injected touches and frames: pages sized to the view, turns
-- by drags and by scrollToPage reported to the listener, jumps without a
-- report, pages added and removed around the current one, the indicator's
-- settings, and the exact texts of the bindings. Frame coordinates: y down,
-- GL y = 320 - y; the view spans GL (190, 110) to (290, 190).

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local TURNING = 0

local function x_of(view) return view:getInnerContainerPosition().x end

local function page(name)
    local layout = ccui.Layout:create()
    layout:setName(name)
    return layout
end

local view = ccui.PageView:create()
view:setContentSize({width = 100, height = 80})
view:setPosition(190, 110)
scene:addChild(view)
expect_eq(view:getDirection(), 2, "horizontal by default")
expect_eq(view:getCurrentPageIndex(), -1, "no page, no current page")
for i = 1, 3 do view:addPage(page("p" .. i)) end
expect_eq(#view:getItems(), 3, "three pages")
local second = view:getItem(1)
expect_eq(second:getContentSize().width .. "x" .. second:getContentSize().height, "100x80", "a page takes the view's size")
expect_eq(second:getPositionX(), 100, "pages stand side by side")
expect_eq(view:getCurrentPageIndex() .. " " .. x_of(view), "0 0", "the first page is current and shown")

local turns = {}
view:addEventListener(function(sender, code)
    turns[#turns + 1] = (sender == view and code == TURNING) and sender:getCurrentPageIndex() or "?"
end)

-- {drag from, drag to (frame x), "current page after: turns reported"}
expect_cases("drags", {
    {240, 210, "1: 1"},  -- a third of the view to the left: the next page
    {240, 230, "1: 1"},  -- a tenth: back to the same page, still reported
    {210, 250, "0: 0"},  -- to the right: the previous page
    {240, 290, "0: 0"},  -- past the first page: it stays (no bounce)
    {280, 200, "1: 1"},  -- most of the view: the page nearest the middle
}, function(from, to)
    turns = {}
    input.touch("began", 1, from, 170)
    input.touch("moved", 1, (from + to) / 2, 170)
    input.touch("moved", 1, to, 170)
    input.touch("ended", 1, to, 170)
    expect_eq(#turns, 0, "no turn before the scroll ends")
    input.frames(30)
    expect_eq(x_of(view), -100 * view:getCurrentPageIndex(), "the current page is shown")
    return view:getCurrentPageIndex() .. ": " .. table.concat(turns, " ")
end)

-- scrollToPage turns over frames, reporting once; a jump reports nothing.
turns = {}
view:scrollToPage(2)
expect_eq(view:getCurrentPageIndex(), 2, "current at once")
expect_true(view:isAutoScrolling(), "scrolling there")
input.frames(30)
expect_eq(x_of(view) .. " " .. table.concat(turns, " "), "-200 2", "on the last page; one turn")
view:scrollToItem(0, 0)
input.frames(1)
expect_eq(x_of(view) .. " " .. table.concat(turns, " "), "0 2 0", "scrollToItem with no time: there next frame")
turns = {}
view:setCurrentPageIndex(1)
input.frames(5)
expect_eq(x_of(view) .. " " .. #turns, "-100 0", "a jump, unreported")
view:scrollToPage(3)
view:setCurrentPageIndex(-1)
expect_eq(view:getCurrentPageIndex() .. " " .. tostring(view:isAutoScrolling()), "1 false", "indexes out of range ignored")

-- Pages added and removed keep a valid current page.
view:insertPage(page("first"), 0)
expect_eq(view:getItem(0):getName() .. " " .. view:getIndex(second), "first 2", "inserted in front")
view:removePage(view:getItem(0))
view:setCurrentPageIndex(2)
view:removePageAtIndex(2)
expect_eq(view:getCurrentPageIndex() .. " " .. x_of(view), "1 -100", "the last page removed: current moves back")
view:removeAllPages()
expect_eq(#view:getItems() .. " " .. view:getCurrentPageIndex(), "0 -1", "no pages left")
view:addPage(page("again"))
expect_eq(view:getCurrentPageIndex(), 0, "a first page becomes current")

-- A column: dragging up brings the next page.
local column = ccui.PageView:create()
column:setContentSize({width = 100, height = 80})
column:setPosition(190, 110)
column:setDirection(1)
scene:addChild(column)
for i = 1, 2 do column:addPage(page("c" .. i)) end
expect_eq(column:getItem(0):getPositionY(), 80, "the first page on top")
input.touch("began", 1, 240, 170)
input.touch("moved", 1, 240, 140)
input.touch("ended", 1, 240, 140)
input.frames(30)
expect_eq(column:getCurrentPageIndex() .. " " .. column:getInnerContainerPosition().y, "1 0", "dragged up: the second page")
column:removeFromParent()

-- The indicator: settings held with or without it.
expect_eq(view:getIndicatorEnabled(), false, "no indicator at first")
expect_eq(view:setIndicatorEnabled(true), view, "setters return the view")
expect_eq(view:getIndicatorEnabled(), true, "enabled")
local pos = view:getIndicatorPosition()
expect_eq(pos.x .. "," .. pos.y, "50,8", "at the middle, a tenth up")
view:setIndicatorPositionAsAnchorPoint({x = 0.25, y = 0.5})
pos = view:getIndicatorPosition()
expect_eq(pos.x .. "," .. pos.y, "25,40", "moved by share")
view:setIndicatorPosition({x = 80, y = 20})
pos = view:getIndicatorPositionAsAnchorPoint()
expect_eq(string.format("%.2f,%.2f", pos.x, pos.y), "0.80,0.25", "the share follows the position")
view:setIndicatorEnabled(false)
expect_cases("indicator settings", {
    {"setIndicatorSpaceBetweenIndexNodes", "getIndicatorSpaceBetweenIndexNodes", 30, 30},
    {"setIndicatorIndexNodesScale", "getIndicatorIndexNodesScale", 0.5, 0.5},
    {"setIndicatorIndexNodesOpacity", "getIndicatorIndexNodesOpacity", 300, 44},
    {"setIndicatorSelectedIndexOpacity", "getIndicatorSelectedIndexOpacity", 128, 128},
}, function(setter, getter, value)
    expect_eq(view[setter](view, value), view, setter)
    return view[getter](view)
end)
view:setIndicatorSelectedIndexColor({r = 1, g = 2, b = 3}):setIndicatorIndexNodesColor({r = 4, g = 5, b = 6})
local c = view:getIndicatorSelectedIndexColor()
local n = view:getIndicatorIndexNodesColor()
expect_eq(string.format("%d %d %d / %d %d %d", c.r, c.g, c.b, n.r, n.g, n.b), "1 2 3 / 4 5 6", "colours")
expect_eq(view:setIndicatorIndexNodesTexture("missing.png"), view, "a missing image keeps the plain node")
view:setAutoScrollStopEpsilon(0.5)

-- A clone is a page view with the same settings.
local copy = view:clone()
expect_eq(tolua.type(copy), "ccui.PageView", "clone class")
expect_eq(copy:getIndicatorSpaceBetweenIndexNodes() .. " " .. copy:getIndicatorSelectedIndexOpacity(), "30 128",
    "clone settings")

-- Exact texts.
expect_error(function() view:scrollToPage(0, 1, 2) end, string.format(INSTANCE, "ccui.PageView:scrollToPage", 3, 1),
    "scrollToPage with three arguments")
expect_error(function() view:scrollToItem() end, string.format(INSTANCE, "ccui.PageView:scrollToItem", 0, 1),
    "scrollToItem without arguments")
expect_error(function() view:setIndicatorIndexNodesTexture() end,
    string.format(INSTANCE, "ccui.PageView:setIndicatorIndexNodesTexture", 0, 1), "texture without a name")
expect_error(function() view:insertPage(page("x")) end, string.format(INSTANCE, "ccui.PageView:insertPage", 1, 2),
    "insertPage needs an index")
expect_error(function() view:insertPage(page("x"), "one") end,
    "invalid arguments in function 'lua_cc_ui_PageView_insertPage'", "a string is no index")
expect_error(function() view:addEventListener() end,
    "'addEventListener' function of PageView has wrong number of arguments: 0, was expecting 1\n",
    "addEventListener needs its function")
expect_error(function() ccui.PageView:new(1) end, string.format(INSTANCE, "ccui.PageView:PageView", 1, 0),
    "new takes no argument")

view:removeFromParent()
test_done()
