-- cc.CCBProxy from Lua: the type names a script sees and the callbacks it
-- files on menu items and controls, reached through their own events.
local proxy = cc.CCBProxy:create()
expect_eq(tolua.type(proxy), "cc.CCBProxy", "proxy class")
expect_cases("type names", {
  {cc.LayerGradient:create(), "cc.LayerGradient"},
  {cc.MenuItemImage:create(), "cc.MenuItemImage"},
  {cc.Sprite:create(), "cc.Sprite"},
  {cc.Node:create(), "No Support"},
  {proxy, "cc.Layer"},
}, function(node) return proxy:getNodeTypeName(node) end)
expect_eq(proxy:getNodeTypeName(nil), nil, "no node, no name")

-- A menu item: kind 1 whatever the mask.
local taps = 0
local item = cc.MenuItemImage:create()
proxy:setCallback(item, function() taps = taps + 1 end, 0)
item:activate()
expect_eq(taps, 1, "the menu item's callback")

-- A control: the function per set bit; replacing one bit's function
-- leaves the other bit's callable.
local control = cc.Control:create()
local calls = {}
proxy:setCallback(control, function(_, event) calls[#calls + 1] = "first" .. event end, 5)
control:sendActionsForControlEvents(4)
control:sendActionsForControlEvents(1)
proxy:setCallback(control, function(_, event) calls[#calls + 1] = "second" .. event end, 1)
control:sendActionsForControlEvents(1)
control:sendActionsForControlEvents(4)
control:sendActionsForControlEvents(2)
expect_eq(table.concat(calls, ","), "first4,first1,second1,first4", "control callbacks by bit")
proxy:setCallback(control, function() calls[#calls + 1] = "bit9" end, 512)
control:sendActionsForControlEvents(512)
expect_eq(#calls, 4, "bit 9 files nothing")
proxy:setCallback(cc.Sprite:create(), function() error("never") end)

-- readCCBFromFile: no reader or an empty name reads nothing.
local reader = proxy:createCCBReader()
expect_eq(proxy:readCCBFromFile("", reader), nil, "an empty file name")
expect_eq(proxy:readCCBFromFile("files/menu.ccbi", nil), nil, "no reader")
local root = proxy:readCCBFromFile("files/menu.ccbi", reader, false)
expect_eq(root:getName() .. #reader:getOwnerOutletNames(), "root0", "without the owner flag no owner variables")
test_done()
