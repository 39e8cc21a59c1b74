-- Constructors with lists of arguments: actions, menus, layers and curves.
dofile("common.lua")

local function line(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n", name, given, expected)
end
local function delay(d) return cc.DelayTime:create(d) end
local node = stage()

-- Sequences and spawns: a table or arguments; nil, non-objects and objects
-- of other classes are skipped.
local cases = {
  {"a table with a number", function() return cc.Sequence:create({delay(1), 5, delay(2)}) end, "cc.Sequence", 3},
  {"one action", function() return cc.Sequence:create(delay(1.5)) end, "cc.Sequence", 1.5},
  {"arguments with a node", function() return cc.Sequence:create(delay(1), node, delay(1)) end, "cc.Sequence", 2},
  {"a spawn with a nil", function() return cc.Spawn:create(delay(1), nil, delay(3)) end, "cc.Spawn", 3},
  {"a spawn from a table", function() return cc.Spawn:create({delay(2), "x", delay(1)}) end, "cc.Spawn", 2},
  {"a speed is no finite-time action", function() return cc.Sequence:create(delay(1), cc.Speed:create(delay(5), 1)) end,
   "cc.Sequence", 1},
}
for _, case in ipairs(cases) do
  local action = case[2]()
  expect_eq(tolua.type(action), case[3], case[1])
  near(action:getDuration(), case[4], case[1] .. ": duration")
end
expect_eq(cc.Sequence:create({}), nil, "an empty table makes no sequence")
expect_error(function() cc.Sequence:create() end, line("cc.Sequence:create", 0, 1), "Sequence without arguments")
expect_error(function() cc.Spawn:create() end, line("cc.Spawn:create", 0, 1), "Spawn without arguments")

-- Menus keep their items in argument order.
local empty = cc.Menu:create()
expect_eq(tolua.type(empty), "cc.Menu", "an empty menu")
expect_eq(empty:getChildrenCount(), 0, "without items")
local first, second = cc.MenuItemFont:create("one"), cc.MenuItemFont:create(2)
local menu = cc.Menu:create(first, nil, node, second)
expect_eq(menu:getChildrenCount(), 2, "nil and the plain node are skipped")
expect_true(rawequal(menu:getChildren()[1], first) and rawequal(menu:getChildren()[2], second), "items in order")
expect_error(function() cc.Menu.create() end, "create wrong number of arguments: -1, was expecting 0\n",
             "Menu.create without the class")

-- Layouts: 3 items per row, then 2; the rows 5 apart, items spread evenly.
-- A font item of two letters is 32 by 32 in the default size.
local items = {}
for i = 1, 5 do items[i] = cc.MenuItemFont:create("ab") end
local grid = cc.Menu:create(items[1], items[2], items[3], items[4], items[5])
expect_eq(grid:alignItemsInColumns(3, 2), nil, "alignItemsInColumns returns nothing")
local width = cc.Director:getInstance():getWinSize().width
near(items[1]:getPositionX(), width / 4 - width / 2, "first row, first column")
near(items[3]:getPositionX(), 3 * width / 4 - width / 2, "first row, third column")
near(items[4]:getPositionX(), width / 3 - width / 2, "second row, first of two")
near(items[1]:getPositionY(), 34.5 - 16, "first row height")
near(items[4]:getPositionY(), 34.5 - 37 - 16, "second row below it")
local x3 = items[3]:getPositionX()
grid:alignItemsInColumns(2, 0, 9)
expect_eq(items[3]:getPositionX(), x3, "a count below 1 ends the layout")
grid:alignItemsInRows(2, 3)
near(items[1]:getPositionX(), items[2]:getPositionX(), "alignItemsInRows: a column shares its x")
expect_true(items[3]:getPositionX() > items[1]:getPositionX(), "the second column to the right")
expect_error(function() grid:alignItemsInColumns() end,
  "'alignItemsInColumns' has wrong number of arguments in tolua_cc_Menu_alignItemsInColumns: 0, was expecting 1\n",
  "alignItemsInColumns without counts")
expect_error(function() grid:alignItemsInRows() end,
  "'alignItemsInRows' has wrong number of arguments in tolua_cc_Menu_alignItemsInRows: 0, was expecting 1\n",
  "alignItemsInRows without counts")

-- Menu items.
expect_eq(tolua.type(cc.MenuItemFont:create({})), "cc.MenuItemFont", "a font item from a table has an empty text")
expect_error(function() cc.MenuItemFont:create() end, line("cc.MenuItemFont:create", 0, 1), "font item count")
expect_eq(tolua.type(cc.MenuItemImage:create("a.png", "b.png")), "cc.MenuItemImage", "an image item of two")
expect_eq(tolua.type(cc.MenuItemImage:create("a.png", "b.png", "c.png")), "cc.MenuItemImage", "of three")
expect_error(function() cc.MenuItemImage:create("a.png") end, line("cc.MenuItemImage:create", 1, 0), "image item count")
local label = cc.Node:create()
local labelItem = cc.MenuItemLabel:create(label)
expect_true(rawequal(label:getParent(), labelItem), "the label item shows its label")
expect_eq(tolua.type(cc.MenuItemLabel:create(delay(1))), "cc.MenuItemLabel", "an action is no label: none is used")
local shown = cc.MenuItemLabel:create(node)
expect_true(rawequal(node:getParent(), test_scene), "a node shown elsewhere stays where it is")
expect_eq(shown:getChildrenCount(), 0, "and is not the item's label")
expect_error(function() cc.MenuItemLabel:create() end, line("cc.MenuItemLabel:create", 0, 1), "label item count")
local normal, selected = cc.Node:create(), cc.Node:create()
local spriteItem = cc.MenuItemSprite:create(normal, selected)
expect_true(rawequal(normal:getParent(), spriteItem), "the sprite item shows its images")
expect_error(function() cc.MenuItemSprite:create(normal) end, line("cc.MenuItemSprite:create", 1, 3), "sprite count")
local a, b = cc.MenuItemFont:create("a"), cc.MenuItemFont:create("b")
local toggle = cc.MenuItemToggle:create(a, node, b)
expect_eq(tolua.type(toggle), "cc.MenuItemToggle", "a toggle item")
expect_true(rawequal(a:getParent(), toggle), "a toggle of a and b shows a")
expect_eq(b:getParent(), nil, "and not b")
expect_error(function() cc.MenuItemToggle:create() end, line("cc.MenuItemToggle:create", 0, 1), "toggle count")

-- The multiplexing layer.
local multiplex = cc.LayerMultiplex:create(cc.Menu:create(), 7, cc.Menu:create())
expect_eq(tolua.type(multiplex), "cc.LayerMultiplex", "a multiplex of two layers")
expect_eq(multiplex:getChildrenCount(), 1, "showing one")
expect_error(function() cc.LayerMultiplex:create(io.stdout) end, "error in tolua_cc_LayerMultiplex_create \n",
             "a userdata that is no engine object")
expect_error(function() cc.LayerMultiplex:create() end, line("cc.LayerMultiplex:create", 0, 1), "multiplex count")

-- Curves from point tables.
node:setPosition(100, 100)
node:runAction(cc.BezierBy:create(0.5, {{x = 0, y = 50}, {x = 50, y = 50}, {x = 60, y = 0}, {x = 999, y = 999}}))
frames(3)
near(node:getPositionX(), 100 + 3 * 0.4 * 0.36 * 0 + 3 * 0.16 * 0.6 * 50 + 0.064 * 60, "BezierBy on the curve x")
near(node:getPositionY(), 100 + 3 * 0.4 * 0.36 * 50 + 3 * 0.16 * 0.6 * 50, "BezierBy on the curve y")
frames(4)
near(node:getPositionX(), 160, "BezierBy ends at the third point; the fourth is ignored")
near(node:getPositionY(), 100, "BezierBy end y")
node:runAction(cc.BezierTo:create(0.2, {{x = 0, y = 0}, {x = 0, y = 0}, {x = 5, y = 6}}))
frames(4)
near(node:getPositionX(), 5, "BezierTo ends on its point")
expect_eq(cc.BezierBy:create(1, {{x = 0, y = 0}, {x = 1, y = 1}}), nil, "fewer than 3 points: no result")
expect_eq(cc.BezierBy:create("x", {}), nil, "no duration: no result")
expect_error(function() cc.BezierTo:create(1) end, line("cc.BezierTo:create", 1, 2), "Bezier count")

node:setPosition(0, 0)
node:runAction(cc.CatmullRomTo:create(0.4, {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}))
frames(3)
near(node:getPositionX(), 10, "CatmullRomTo passes its middle point x")
near(node:getPositionY(), 0, "CatmullRomTo passes its middle point y")
frames(3)
near(node:getPositionY(), 10, "CatmullRomTo ends on its last point")
node:runAction(cc.CatmullRomBy:create(0.4, {{x = 0, y = 0}, {x = 5, y = 5}}))
frames(6)
near(node:getPositionX(), 15, "CatmullRomBy moves relative to the start")
node:runAction(cc.CardinalSplineBy:create(0.4, {{x = 3, y = 4}}, 1))
frames(6)
near(node:getPositionX(), 18, "a spline of one point stays on it")
near(node:getPositionY(), 19, "a spline of one point stays on it, y")
expect_error(function() cc.CatmullRomTo:create(1, {}) end, line("cc.CatmullRomTo:create", 2, 2), "no points")
expect_error(function() cc.CatmullRomBy:create(1) end, line("cc.CatmullRomBy:create", 1, 2), "Catmull-Rom count")
expect_error(function() cc.CardinalSplineBy:create(1, {{x = 0, y = 0}}) end,
             line("cc.CardinalSplineBy:create", 2, 3), "cardinal spline count")
expect_eq(cc.CardinalSplineBy:create(1, {{x = 0, y = 0}}, "x"), nil, "no tension: no result")
node:removeFromParent()
test_done()
