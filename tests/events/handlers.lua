-- Script handlers of nodes, menu items, call-func actions, node updates,
-- child enumeration and asynchronous texture loads. The fixture hands over
-- `scene` and `temp_dir` (an empty folder).
local wrong = "%s has wrong number of arguments: %d, was expecting %d\n"

local function node_events()
  local got = {}
  local node = cc.Node:create()
  node:registerScriptHandler(function(event) got[#got + 1] = "replaced " .. event end)
  node:registerScriptHandler(function(event) got[#got + 1] = event end)
  scene:addChild(node)
  node:removeFromParent()
  expect_eq(table.concat(got, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
    "node events by name, to the last registration")
  got = {}
  node:unregisterScriptHandler()
  scene:addChild(node)
  node:removeFromParent()
  expect_eq(#got, 0, "unregistered")
  node:registerScriptHandler("not a function")
  scene:addChild(node)
  node:removeFromParent()
  expect_eq(#got, 0, "a value that is not a function calls nothing")
end

local function updates()
  local times = {}
  local node = cc.Node:create()
  scene:addChild(node)
  node:scheduleUpdateWithPriorityLua(function(dt) times[#times + 1] = dt end, 0)
  input.frames(3)
  expect_eq(#times, 3, "one update per frame")
  expect_true(math.abs(times[1] - 1 / 60) < 1e-6, "the frame's elapsed time")
  node:unscheduleUpdate()
  input.frames(2)
  expect_eq(#times, 3, "unscheduled")
  -- A priority that does not read: nothing is scheduled.
  node:scheduleUpdateWithPriorityLua(function() times[#times + 1] = "late" end, {})
  input.frames(1)
  expect_eq(#times, 3, "unreadable priority")
  node:removeFromParent()
end

local function enumeration()
  local parent = cc.Node:create()
  for i = 1, 3 do
    local child = cc.Node:create()
    child:setName(i == 2 and "other" or "item")
    child:setTag(i)
    parent:addChild(child)
  end
  local seen = {}
  local result = parent:enumerateChildren("item", function(child) seen[#seen + 1] = child:getTag() end)
  expect_true(rawequal(result, parent), "returns the node")
  expect_eq(table.concat(seen, ","), "1,3", "every match")
  seen = {}
  parent:enumerateChildren("item", function(child) seen[#seen + 1] = child:getTag() return true end)
  expect_eq(table.concat(seen, ","), "1", "a true result stops")
  seen = {}
  parent:enumerateChildren("item", function(child) seen[#seen + 1] = child:getTag() return 0 end)
  expect_eq(#seen, 2, "0 goes on")
  seen = {}
  parent:enumerateChildren("item", function(child) seen[#seen + 1] = 1 error("boom") end)
  expect_eq(#seen, 2, "a failed call goes on")
  expect_true(rawequal(parent:enumerateChildren({}, print), parent), "a table name reads as empty")
end

local function menu_items()
  local got = {}
  local item = input.menu_item(7)
  item:registerScriptTapHandler(function(tag, sender) got[#got + 1] = {tag, tolua.type(sender), sender} end)
  input.activate(item)
  expect_eq(#got, 1, "tap handler called")
  expect_eq(got[1][1], 7, "the item's tag")
  expect_eq(got[1][2], "cc.MenuItem", "the item")
  expect_true(rawequal(got[1][3], item), "the same item")
  input.activate(item, false)
  expect_eq(#got, 1, "a disabled item is not activated")
  input.activate(item, true)
  item:unregisterScriptTapHandler()
  input.activate(item)
  expect_eq(#got, 2, "unregistered")
end

local function call_func()
  local got = {}
  local node = cc.Node:create()
  scene:addChild(node)
  local extra = {n = 0}
  local action = cc.CallFunc:create(function(target, data)
    data.n = data.n + 1
    got[#got + 1] = {target, data}
  end, extra)
  expect_eq(tolua.type(action), "cc.CallFunc", "the action")
  node:runAction(action)
  input.frames(1)
  expect_eq(#got, 1, "ran once")
  expect_true(rawequal(got[1][1], node), "the target")
  expect_true(rawequal(got[1][2], extra), "the extra table")
  expect_eq(extra.n, 1, "the table is the script's own")

  local numbers = {}
  node:runAction(cc.CallFunc:create(function(...) numbers[#numbers + 1] = select("#", ...) end, 5))
  node:runAction(cc.CallFunc:create(function(...) numbers[#numbers + 1] = select("#", ...) end))
  input.frames(1)
  expect_eq(table.concat(numbers, ","), "1,1", "a number as extra value, and none: only the target")
  node:removeFromParent()
end

local function errors()
  local node = cc.Node:create()
  local cases = {
    {function() node:registerScriptHandler() end, wrong:format("cc.Node:registerScriptHandler", 0, 1)},
    {function() node:unregisterScriptHandler(1) end, wrong:format("cc.Node:unregisterScriptHandler", 1, 0)},
    {function() node:scheduleUpdateWithPriorityLua(print) end,
      wrong:format("cc.Node:scheduleUpdateWithPriorityLua", 1, 2)},
    {function() node:unscheduleUpdate(1) end, wrong:format("cc.Node:unscheduleUpdate", 1, 0)},
    {function() node:enumerateChildren("a") end, "enumerateChildren has wrong number of arguments: 1, was expecting 2 \n"},
    {function() input.menu_item():registerScriptTapHandler() end,
      wrong:format("cc.MenuItem:registerScriptTapHandler", 0, 1)},
    {function() input.menu_item():unregisterScriptTapHandler(1) end,
      wrong:format("cc.MenuItem:unregisterScriptTapHandler", 1, 0)},
    {function() cc.CallFunc:create() end, wrong:format("cc.CallFunc:create", 0, 1)},
    {function() cc.CallFunc:create(print, {}, 3) end, wrong:format("cc.CallFunc:create", 3, 1)},
    {function() cc.Director:getInstance():getTextureCache():addImageAsync("a.png") end,
      "cc.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n"},
    {function() cc.MenuItem.registerScriptTapHandler(node, print) end,
      "cc.MenuItem:registerScriptTapHandler: self is not a valid cc.MenuItem object"},
    {function() cc.Node.registerScriptHandler(nil, print) end,
      "cc.Node:registerScriptHandler: self is not a valid cc.Node object"},
  }
  for i, case in ipairs(cases) do expect_error(case[1], case[2], "error case " .. i) end
end

local function async_texture()
  local path = temp_dir .. "/dot.png"
  expect_true(input.write_png(path), "fixture image")
  local cache = cc.Director:getInstance():getTextureCache()
  local got = {}
  cache:addImageAsync(path, function(texture) got[#got + 1] = tolua.type(texture) end)
  cache:addImageAsync(temp_dir .. "/missing.png", function(texture) got[#got + 1] = tostring(texture) end)
  expect_eq(#got, 0, "nothing before the next frame")
  input.frames(1)
  expect_eq(table.concat(got, ","), "cc.Texture2D,nil", "one call each; nil for a failed load")
  input.frames(1)
  expect_eq(#got, 2, "called once")
end

node_events()
updates()
enumeration()
menu_items()
call_func()
errors()
async_texture()
test_done()
