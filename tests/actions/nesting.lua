-- Setters that put one object inside another refuse the object itself and
-- what already holds it (its parents, or wrappers around it): such a cycle
-- makes runs, copies and walks over the tree endless.
require("common")

-- Actions: each wrapper refuses itself and an action that holds it.
local function delay() return cc.DelayTime:create(1) end
local wrappers = {
  {"RepeatForever", function() return cc.RepeatForever:create(delay()) end},
  {"Repeat", function() return cc.Repeat:create(delay(), 2) end},
}
for _, row in ipairs(wrappers) do
  local name, make = row[1], row[2]
  local cycles = {
    {"itself", function(w) return w end},
    {"a sequence holding it", function(w) return cc.Sequence:create(delay(), w) end},
    {"an ease around it", function(w) return cc.EaseIn:create(w, 2) end},
    {"a spawn holding it", function(w) return cc.Spawn:create(w, delay()) end},
  }
  for _, cycle in ipairs(cycles) do
    local wrapper = make()
    local inner = wrapper:getInnerAction()
    wrapper:setInnerAction(cycle[2](wrapper))
    expect_eq(wrapper:getInnerAction(), inner, name .. ":setInnerAction refuses " .. cycle[1])
  end
  -- A plain action is still taken.
  local wrapper, other = make(), cc.DelayTime:create(2)
  wrapper:setInnerAction(other)
  expect_eq(wrapper:getInnerAction(), other, name .. ":setInnerAction takes a plain action")
end

-- A refused cycle leaves a runnable action: a node runs it and it steps.
local forever = cc.RepeatForever:create(cc.MoveBy:create(0.1, {x = 1, y = 0}))
forever:setInnerAction(forever)
local runner = stage()
runner:runAction(forever)
frames(3)
expect_true(runner:getPositionX() > 0, "the refused repeat-forever runs its first action")

-- Menu toggles: the toggle itself, a parent of it, or a toggle holding it.
local function toggle()
  local t = cc.MenuItemToggle:new()
  t:addSubItem(cc.MenuItem:new())
  return t
end
local item_cases = {
  {"itself", function(t) return t end},
  {"its parent", function(t) local up = cc.MenuItem:new(); up:addChild(t); return up end},
  {"a toggle holding it", function(t) local up = toggle(); up:addSubItem(t); return up end},
}
-- The number of sub items: the last index that setSelectedIndex takes.
local function sub_items(t)
  local count = 0
  while true do
    t:setSelectedIndex(count)
    if t:getSelectedIndex() ~= count then return count end
    count = count + 1
  end
end
for _, case in ipairs(item_cases) do
  local t = toggle()
  local held = case[2](t)
  t:addSubItem(held)
  expect_eq(sub_items(t), 1, "addSubItem refuses " .. case[1])
  t:setSubItems({cc.MenuItem:new(), held})
  expect_eq(sub_items(t), 1, "setSubItems leaves out " .. case[1])
  t:setEnabled(false)
  expect_eq(t:isEnabled(), false, "the toggle works after refusing " .. case[1])
end

-- Node holders: a clipping node's stencil (the extension's scroll view
-- container: tests/extension/scroll_view.lua).
local node_cases = {
  {"ClippingNode:setStencil", function() return cc.ClippingNode:create() end, "setStencil", "getStencil"},
}
for _, case in ipairs(node_cases) do
  local label, create, set, get = case[1], case[2], case[3], case[4]
  local holder = create()
  local before = holder[get](holder)
  holder[set](holder, holder)
  expect_eq(holder[get](holder), before, label .. " refuses the node itself")
  local parent = stage()
  parent:addChild(holder)
  holder[set](holder, parent)
  expect_eq(holder[get](holder), before, label .. " refuses a parent")
  holder[set](holder, parent:getParent())
  expect_eq(holder[get](holder), before, label .. " refuses a grandparent")
end
local outer = cc.ClippingNode:create()
local inner_clip = cc.ClippingNode:create(outer)
outer:setStencil(inner_clip)
expect_eq(outer:getStencil(), nil, "a stencil whose stencil is the node is refused")

-- Protected children: a parent or grandparent that has no parent itself.
local protected_cases = {
  {"its parent", function(p) local up = cc.Node:create(); up:addChild(p); return up end},
  {"its grandparent", function(p)
    local top, mid = cc.Node:create(), cc.Node:create()
    top:addChild(mid)
    mid:addChild(p)
    return top
  end},
}
for _, case in ipairs(protected_cases) do
  local p = cc.ProtectedNode:new()
  local held = case[2](p)
  held:setTag(77)
  p:addProtectedChild(held)
  expect_eq(p:getProtectedChildByTag(77), nil, "addProtectedChild refuses " .. case[1])
end

test_done()
