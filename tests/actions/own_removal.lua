-- Callbacks that remove their own object, its parent or its siblings: the
-- engine keeps what it touches after the call alive for the call's length.
-- Under the sanitizer build a freed object read after the call fails here.
require("common")

local director = cc.Director:getInstance()

-- A node held by nothing but its parent (no script reference).
local function lone_child(parent)
  local node = cc.Node:create()
  parent:addChild(node)
  return node
end

-- A node that removes itself from its own update, once it has lived a frame.
local node = lone_child(stage())
local updates = 0
node:scheduleUpdateWithPriorityLua(function()
  updates = updates + 1
  if updates == 2 then node:removeFromParent() end
end, 0)
frames(4)
expect_eq(updates, 2, "updates before and at the removal")

-- An exit handler that removes the parent inside the parent's removeChild.
local parent = lone_child(stage())
local child = lone_child(parent)
local sibling = lone_child(parent)
local removed = false
child:registerScriptHandler(function(event)
  if event == "exit" and not removed then
    removed = true
    parent:removeFromParent()
  end
end)
local holder = parent:getParent()
parent:removeChild(child)
expect_true(removed, "exit handler ran")
expect_eq(holder:getChildrenCount(), 0, "the parent left its holder")

-- enumerateChildren whose callback removes the child it is given, its next
-- sibling or all children: removed children are not visited.
local cases = {
  {"the child itself", function(c) c:removeFromParent() end, 3},
  {"the next sibling", function(c, p) local all = p:getChildren(); if all[2] then all[2]:removeFromParent() end end, 2},
  {"all children", function(_, p) p:removeAllChildren() end, 1},
}
for _, case in ipairs(cases) do
  local label, remove, visits_expected = case[1], case[2], case[3]
  local p = lone_child(stage())
  for i = 1, 3 do
    local c = lone_child(p)
    c:setName("item")
    lone_child(c):setName("item")
  end
  local visits = 0
  p:enumerateChildren("item", function(c)
    visits = visits + 1
    remove(c, p)
    return false
  end)
  expect_eq(visits, visits_expected, "enumerate, removing " .. label)
end
local p = lone_child(stage())
lone_child(lone_child(p):setName("a")):setName("a")
local deep = 0
p:enumerateChildren("//a", function(c)
  deep = deep + 1
  p:removeFromParent()
  return false
end)
expect_eq(deep, 2, "a recursive walk goes on below a node that left its parent")

-- One of each other kind of callback removing its own node.
local function removing_action(make)
  local n = lone_child(stage())
  local ran = 0
  n:runAction(make(function() ran = ran + 1; n:removeFromParent() end))
  frames(3)
  return ran
end
expect_eq(removing_action(function(f) return cc.CallFunc:create(f) end), 1, "call-func")
expect_eq(removing_action(function(f)
  return cc.Sequence:create(cc.CallFunc:create(f), cc.DelayTime:create(1))
end), 1, "call-func inside a sequence")
expect_eq(removing_action(function(f)
  return cc.RepeatForever:create(cc.Sequence:create(cc.DelayTime:create(0.01), cc.CallFunc:create(f)))
end), 1, "call-func inside repeat-forever")

-- A node's own scheduled script function.
local scheduled = lone_child(stage())
local ticks = 0
local entry
entry = director:getScheduler():scheduleScriptFunc(function()
  ticks = ticks + 1
  director:getScheduler():unscheduleScriptEntry(entry)
  scheduled:removeFromParent()
end, 0, false)
frames(3)
expect_eq(ticks, 1, "a script entry that unschedules itself and removes its node")

-- A custom event listener on a node that removes the node.
local listened = lone_child(stage())
local heard = 0
local listener = cc.EventListenerCustom:create("own_removal", function()
  heard = heard + 1
  listened:removeFromParent()
end)
director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, listened)
director:getEventDispatcher():dispatchEvent(cc.EventCustom:new("own_removal"))
director:getEventDispatcher():dispatchEvent(cc.EventCustom:new("own_removal"))
expect_eq(heard, 1, "a listener removed with its node hears once")

-- A node that only its running action keeps alive, told to stop its actions
-- (or to clean up, or to take another action manager): it goes once the call
-- is over, not inside it, and the call finishes its work on it.
local function alive(object) return (pcall(function() return object:getReferenceCount() end)) end
local TAG, FLAGS = 5, 4
-- The manager given to setActionManager: a node freed inside the call would
-- take it into its freed memory, and it would keep a reference no one
-- gives back.
local manager
local stops = {
  {"cleanup", function(n) n:cleanup() end},
  {"stopAllActions", function(n) n:stopAllActions() end},
  {"stopAction", function(n, action) n:stopAction(action) end},
  {"stopActionByTag", function(n) n:stopActionByTag(TAG) end},
  {"stopAllActionsByTag", function(n) n:stopAllActionsByTag(TAG) end},
  {"stopActionsByFlags", function(n) n:stopActionsByFlags(FLAGS) end},
  {"setActionManager", function(n)
    manager = cc.ActionManager:new()
    local before = manager:getReferenceCount()
    n:setActionManager(manager)
    expect_eq(manager:getReferenceCount(), before, "setActionManager: the node that went holds its manager no more")
  end},
}
for _, case in ipairs(stops) do
  local node, child = cc.Node:create(), cc.Node:create()
  node:addChild(child)
  local events = {}
  for name, n in pairs({node = node, child = child}) do
    n:registerScriptHandler(function(event) events[#events + 1] = name .. " " .. event end)
  end
  local action = cc.DelayTime:create(10)
  action:setTag(TAG)
  action:setFlags(FLAGS)
  node:runAction(action)
  frames(2) -- the pool lets go: only the action holds the node
  expect_true(alive(node), case[1] .. ": the action holds the node")
  case[2](node, action)
  expect_eq(alive(node), false, case[1] .. ": the node went after the call")
  local expected = case[1] == "cleanup" and "node cleanup,child cleanup" or ""
  expect_eq(table.concat(events, ","), expected, case[1] .. ": the events of the call")
end
frames(1)
expect_eq(alive(manager), false, "setActionManager: the manager went with the pool")

test_done()
