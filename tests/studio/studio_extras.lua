-- The hand-written studio additions: the timeline's frame-event and
-- last-frame functions, the timeline cache's instance, and readers of a
-- script's own widget classes.
local texts = dofile("texts.lua")
local director = cc.Director:getInstance()
local function frames(n)
  for _ = 1, n do director:mainLoop(1 / 60) end
end
local function function_of(method, class, given, expected)
  return string.format("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n",
                       method, class, given, expected)
end

local cache = ccs.ActionTimelineCache:getInstance()
expect_eq(tolua.type(cache), "ccs.ActionTimelineCache", "cache instance")
expect_eq(tolua.type(cache:createActionFromJson("scenes/hero.csb")), "ccs.ActionTimeline", "cache method")
expect_error(function() ccs.ActionTimelineCache:getInstance(1) end,
             texts.wrong_count_static("ccs.ActionTimelineCache:getInstance", 1, 0), "getInstance with one")
-- destroyInstance frees the cache: the handle a script kept reads as no
-- object, and getInstance makes a new cache.
ccs.ActionTimelineCache:destroyInstance()
local ok, message = pcall(function() cache:purge() end)
message = tostring(message):gsub("^[^:]*:%d+: ", "")
expect_true(not ok and message:find("ccs.ActionTimelineCache:purge: self is not a valid ccs.ActionTimelineCache "
  .. "object (it was freed in frame ", 1, true) == 1, "the kept cache after destroyInstance: " .. message)
cache = ccs.ActionTimelineCache:getInstance()
expect_eq(tolua.type(cache:createActionFromJson("scenes/hero.csb")), "ccs.ActionTimeline", "the new cache")

-- Frame events under their own class, and the last frame, over frames.
local root = cc.CSLoader:createNode("scenes/hero.csb")
local action = cc.CSLoader:createTimeline("scenes/hero.csb")
action:retain()  -- used after its node is gone
local events, lasts = {}, 0
action:setFrameEventCallFunc(function(frame)
  events[#events + 1] = tolua.type(frame) .. ":" .. frame:getEvent() .. "@" .. action:getCurrentFrame()
end)
action:setLastFrameCallFunc(function() lasts = lasts + 1 end)
test_scene:addChild(root)
root:runAction(action)
action:gotoFrameAndPlay(0, false)
frames(70)
expect_eq(table.concat(events, ","), "ccs.EventFrame:step@15,ccs.EventFrame:land@45", "frame events")
expect_eq(lasts, 1, "last frame once")
action:gotoFrameAndPlay(0, 20, true)
frames(43)
expect_eq(lasts, 3, "a loop reaches its last frame each pass")
root:removeFromParent()
expect_error(function() action:setFrameEventCallFunc() end,
             function_of("setFrameEventCallFunc", "ActionTimeline", 0, 1), "frame events alone")
expect_error(function() action:setLastFrameCallFunc(1, 2) end,
             function_of("setLastFrameCallFunc", "ActionTimeline", 2, 1), "last frame with two")
expect_eq(select("#", ccs.ActionTimeline.setFrameEventCallFunc(cc.Node:create(), print)), 0,
          "a receiver that is no timeline: nothing")

-- A replaced handler is released.
local weak = setmetatable({}, {__mode = "v"})
weak.first = function() end
action:setLastFrameCallFunc(weak.first)
action:setLastFrameCallFunc(function() end)
collectgarbage()
collectgarbage()
expect_eq(weak.first, nil, "the replaced handler is released")
action:release()

-- A script's widget class: made by its create function, its custom
-- properties handed over as compact JSON.
local props, made = {}, 0
local reader = ccs.CustomGUIReader:create("Gauge", function()
  made = made + 1
  return ccui.Widget:create()
end, function(name, widget, json)
  props[#props + 1] = name .. " " .. tolua.type(widget) .. " " .. json
end)
expect_eq(tolua.type(reader), "ccs.CustomGUIReader", "reader class")
reader:release()
local screen = cc.CSLoader:createNode("scenes/gauge.csb")
expect_eq(made, 1, "create function called")
expect_eq(tolua.type(screen:getChildByTag(9)), "ccui.Widget", "the made widget")
expect_eq(table.concat(props, ","), 'Gauge ccui.Widget {"a":1}', "custom properties")

ccs.CustomGUIReader:create("Odd", function() return ccs.ActionTimeline:create() end, nil)
expect_eq(cc.CSLoader:createNode("scenes/odd.csb"), nil, "a create function giving no node")
ccs.CustomGUIReader:create("Odd", 1, 2)
expect_eq(cc.CSLoader:createNode("scenes/odd.csb"), nil, "a reader without functions")
expect_error(function() ccs.CustomGUIReader:create(5, print, print) end,
             texts.wrong_count_bare("ccs.CustomGUIReader:create", 3, 3), "a number as class name")
test_done()
