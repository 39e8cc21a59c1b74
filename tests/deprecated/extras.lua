-- The array forms of cc.Animation, cc.Sequence, cc.Menu and
-- cc.LayerMultiplex. menu_item() and layer() make engine objects.
local function err(name, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
    name, position, found, expected)
end
local function array_of(...)
  local arr = CCArray:create()
  for _, object in ipairs({...}) do arr:addObject(object) end
  return arr
end

-- Sequence: the array form keeps the actions, the other forms reach the
-- create it replaced.
local a1, a2, node = cc.DelayTime:create(1), cc.DelayTime:create(2), cc.Node:create()
local seq = cc.Sequence:create(array_of(a1, node, a2))
expect_eq(tolua.type(seq), "cc.Sequence", "sequence of an array")
expect_eq(seq:getDuration(), 3, "two actions, the node dropped")
expect_eq(cc.Sequence:create(a1, a2):getDuration(), 3, "arguments reach the earlier create")
expect_eq(cc.Sequence:create({a1, a2}):getDuration(), 3, "a table reaches the earlier create")
local two = cc.Sequence:createWithTwoActions(a1, a2)
expect_eq(two:getDuration(), 3, "createWithTwoActions")
expect_error(function() cc.Sequence:createWithTwoActions(a1, node) end,
  err("createWithTwoActions", 3, "cc.Node", "cc.FiniteTimeAction"), "a node is no action")

-- Animation: delay 0 or the given delay; a table reaches the generated binding.
local f1, f2 = cc.SpriteFrame:new(), cc.SpriteFrame:new()
local anim = cc.Animation:createWithSpriteFrames(array_of(f1, node, f2))
expect_eq(tolua.type(anim), "cc.Animation", "animation of an array")
expect_eq(#anim:getFrames(), 2, "two frames, the node dropped")
expect_eq(anim:getDelayPerUnit(), 0, "delay 0")
expect_eq(anim:getLoops(), 1, "one loop")
local timed = cc.Animation:createWithSpriteFrames(array_of(f1, f2), 0.5)
expect_eq(timed:getDelayPerUnit(), 0.5, "delay given")
local fromTable = cc.Animation:createWithSpriteFrames({f1, f2}, 0.25)
expect_eq(tolua.type(fromTable), "cc.Animation", "a table reaches the generated binding")
expect_eq(fromTable:getDelayPerUnit(), 0.25, "its delay")

-- Menu: only the menu items, in order.
local i1, i2, i3, i4, i5 = menu_item(), menu_item(), menu_item(), menu_item(), menu_item()
local menu = cc.Menu:createWithArray(array_of(i1, node, i2, i3, i4, i5))
expect_eq(tolua.type(menu), "cc.Menu", "menu of an array")
local children = menu:getChildren()
expect_eq(#children, 5, "the items only")
expect_true(rawequal(children[1], i1) and rawequal(children[2], i2) and rawequal(children[5], i5), "in order")
-- Columns 3 and 2 given as strings, with a node between them that is dropped.
menu:alignItemsInColumnsWithArray(array_of(CCString:create("3"), node, CCString:create("2")))
local y1, y3, y4, y5 = i1:getPositionY(), i3:getPositionY(), i4:getPositionY(), i5:getPositionY()
expect_true(y1 == y3 and y4 == y5 and y1 ~= y4, "rows of three and two")
menu:alignItemsInRowsWithArray(array_of(CCString:create("2"), CCString:create("3")))
local x1, x2, x3, x5 = i1:getPositionX(), i2:getPositionX(), i3:getPositionX(), i5:getPositionX()
expect_true(x1 == x2 and x3 == x5 and x1 ~= x3, "columns of two and three")
expect_error(function() menu.alignItemsInRowsWithArray(nil, CCArray:create()) end,
  "invalid 'self' in function 'alignItemsInRowsWithArray'", "nil self")
expect_error(function() menu:alignItemsInColumnsWithArray({3, 2}) end,
  err("alignItemsInColumnsWithArray", 2, "table", "CCArray"), "a table is no CCArray")
expect_error(function() cc.Menu:createWithArray(i1) end, err("createWithArray", 2, "cc.MenuItem", "CCArray"),
  "an item is no CCArray")

-- LayerMultiplex: the layers, the first one shown.
local l1, l2 = layer(), layer()
local multiplex = cc.LayerMultiplex:createWithArray(array_of(l1, node, l2))
expect_eq(tolua.type(multiplex), "cc.LayerMultiplex", "multiplex of an array")
expect_true(rawequal(multiplex:getChildren()[1], l1), "the first layer shown")
expect_error(function() cc.LayerMultiplex:createWithArray(array_of(l1), 1) end,
  err("createWithArray", 3, "number", "[no object]"), "too many")
test_done()
