-- The other scene-graph nodes: clipping, clipping rectangle, grid, parallax
-- and protected nodes, their several-signature creators and errors. The
-- fixture hands over the running `scene`; input.frames(n) draws n frames.
local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-4, string.format("%s: expected %g, got %g", label, expected, actual))
end

local function clipping()
  local stencil = cc.Node:create()
  local node = cc.ClippingNode:create(stencil)
  expect_eq(tolua.type(node), "cc.ClippingNode", "create with a stencil")
  expect_true(rawequal(node:getStencil(), stencil), "stencil")
  expect_eq(node:getAlphaThreshold(), 1, "threshold")
  node:setAlphaThreshold(0.5)
  node:setInverted(true)
  expect_eq(node:getAlphaThreshold(), 0.5, "threshold set")
  expect_eq(node:isInverted(), true, "inverted")
  expect_eq(node:hasContent(), false, "no children")
  node:addChild(cc.Node:create())
  expect_eq(node:hasContent(), true, "a child")
  scene:addChild(node)
  expect_eq(stencil:isRunning(), true, "the stencil enters with the node")
  local other = cc.Node:create()
  node:setStencil(other)
  expect_eq(stencil:isRunning(), false, "the old stencil exits")
  expect_eq(other:isRunning(), true, "the new stencil enters")
  node:removeFromParent()
  expect_eq(other:isRunning(), false, "and exits with the node")
  expect_eq(cc.ClippingNode:create(nil):getStencil(), nil, "nil takes the stencil signature")
  expect_eq(cc.ClippingNode:create():getStencil(), nil, "no stencil")
  expect_eq(node:init(), true, "init")
end

local function clipping_rectangle()
  local node = cc.ClippingRectangleNode:create({x = 0, y = 0, width = 10, height = 10})
  local region = node:getClippingRegion()
  expect_eq(region.width .. "x" .. region.height, "10x10", "clipping region")
  expect_eq(node:isClippingEnabled(), true, "enabled")
  node:setClippingEnabled(false)
  node:setClippingRegion({x = 1, y = 2, width = 3, height = 4})
  expect_eq(node:isClippingEnabled(), false, "disabled")
  expect_eq(node:getClippingRegion().y, 2, "region set")
  expect_eq(cc.ClippingRectangleNode:create():getClippingRegion().width, 0, "empty region")
end

local function grid()
  expect_eq(tolua.type(cc.NodeGrid:create()), "cc.NodeGrid", "create")
  local node = cc.NodeGrid:create({x = 0, y = 0, width = 4, height = 4})
  expect_eq(node:getGridRect().width, 4, "grid rectangle")
  node:setGridRect({x = 1, y = 1, width = 2, height = 2})
  expect_eq(node:getGridRect().x, 1, "grid rectangle set")
  expect_eq(node:getGrid(), nil, "no grid")
  expect_true(rawequal(node:setTarget(cc.Node:create()), node), "target")
  expect_true(rawequal(node:setGrid(nil), node), "null grid")
  expect_eq(tolua.type(cc.NodeGrid:new()), "cc.NodeGrid", "new")
end

-- Children move by their ratio of the parallax node's absolute position.
local function parallax()
  local holder = cc.Node:create()
  local parallax = cc.ParallaxNode:create()
  local near_child, far_child = cc.Node:create(), cc.Node:create()
  parallax:addChild(near_child, 1, {x = 1, y = 1}, {x = 0, y = 0})
  parallax:addChild(far_child, 2, {x = 0.5, y = 0}, {x = 10, y = 20})
  holder:addChild(parallax)
  scene:addChild(holder)
  parallax:setPosition(100, 40)
  holder:setPosition(20, 0)
  input.frames(1)
  near(far_child:getPositionX(), 10 - 120 + 60, "far child x: offset - 120 + 120 * 0.5")
  near(far_child:getPositionY(), 20 - 40, "far child y: a zero ratio cancels the move")
  near(near_child:getPositionX(), 0, "ratio 1: the child keeps its place in the parallax node")
  parallax:setPosition(0, 0)
  input.frames(1)
  near(far_child:getPositionX(), 10 - 20 + 10, "moved back with the node")
  expect_eq(parallax:getChildrenCount(), 2, "children")
  parallax:removeAllChildren(true)
  expect_eq(parallax:getChildrenCount(), 0, "removeAllChildren reaches the parallax node")
  local again = cc.Node:create()
  parallax:addChild(again, 0, {x = 1, y = 1}, {x = 0, y = 0})
  parallax:removeAllChildrenWithCleanup(false)
  expect_eq(again:getParent(), nil, "its own removeAllChildrenWithCleanup")
  holder:removeFromParent()
end

local function protected()
  local node = cc.ProtectedNode:create()
  local inner, tagged, third = cc.Node:create(), cc.Node:create(), cc.Node:create()
  node:addProtectedChild(inner)
  node:addProtectedChild(tagged, 2, 7)
  node:addProtectedChild(third, -1)
  expect_eq(node:getChildrenCount(), 0, "protected children are not children")
  expect_true(rawequal(node:getProtectedChildByTag(7), tagged), "by tag")
  expect_true(rawequal(inner:getParent(), node), "parent")
  scene:addChild(node)
  expect_eq(inner:isRunning(), true, "protected children enter")
  node:reorderProtectedChild(inner, 5)
  node:sortAllProtectedChildren()
  expect_eq(inner:getLocalZOrder(), 5, "reordered")
  node:setCascadeOpacityEnabled(true)
  node:setOpacity(100)
  expect_eq(tagged:getDisplayedOpacity(), 100, "opacity cascades")
  node:disableCascadeOpacity()
  expect_eq(tagged:getDisplayedOpacity(), 255, "cascade off")
  node:removeProtectedChildByTag(7)
  expect_eq(node:getProtectedChildByTag(7), nil, "removed by tag")
  expect_eq(tagged:isRunning(), false, "and exited")
  node:removeProtectedChild(inner, false)
  expect_eq(inner:getParent(), nil, "removed")
  node:removeFromParent()
  expect_eq(third:isRunning(), false, "exits with the node")
  node:removeAllProtectedChildren()
  expect_eq(third:getParent(), nil, "all removed")
end

local function errors()
  local cases = {
    {function() cc.ClippingRectangleNode:create(5) end,
      "cc.ClippingRectangleNode:create has wrong number of arguments: 1, was expecting 1"},
    {function() cc.NodeGrid:create(1, 2) end, "cc.NodeGrid:create has wrong number of arguments: 2, was expecting 0"},
    {function() cc.ClippingNode:create(5) end, "cc.ClippingNode:create has wrong number of arguments: 1, was expecting 0"},
    {function() cc.ParallaxNode:create():addChild(cc.Node:create()) end,
      "cc.ParallaxNode:addChild has wrong number of arguments: 1, was expecting 4 \n"},
    {function() cc.ProtectedNode:create():addProtectedChild(cc.Node:create(), "a") end,
      "cc.ProtectedNode:addProtectedChild has wrong number of arguments: 2, was expecting 3 \n"},
    {function() cc.ProtectedNode:create():removeProtectedChild() end,
      "cc.ProtectedNode:removeProtectedChild has wrong number of arguments: 0, was expecting 1 \n"},
    {function() cc.ProtectedNode.addProtectedChild(cc.Node:create(), cc.Node:create()) end,
      "cc.ProtectedNode:addProtectedChild: self is not a valid cc.ProtectedNode object"},
  }
  for i, case in ipairs(cases) do expect_error(case[1], case[2], "error case " .. i) end
end

clipping()
clipping_rectangle()
grid()
parallax()
protected()
errors()
test_done()
