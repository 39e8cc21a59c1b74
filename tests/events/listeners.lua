-- Listener bridges: each kind receives input injected through the GL view,
-- in the dispatcher's priority order; claiming, swallowing, clone, removal
-- during dispatch, custom and acceleration listeners, and the errors.
local dispatcher = cc.Director:getInstance():getEventDispatcher()

local function node_in_scene(z)
  local node = cc.Node:create()
  scene:addChild(node, z or 0)
  return node
end

local function keyboard()
  local got = {}
  local listener = cc.EventListenerKeyboard:create()
  expect_eq(tolua.type(listener), "cc.EventListenerKeyboard", "create")
  listener:registerScriptHandler(function(code, event) got[#got + 1] = {"first", code, event} end, 38)
  listener:registerScriptHandler(function(code, event) got[#got + 1] = {"pressed", code, tolua.type(event), event:getType()} end, 38)
  listener:registerScriptHandler(function(code, event) got[#got + 1] = {"released", code, tolua.type(event)} end, 39)
  -- A touch kind on a keyboard listener: no effect, no error.
  listener:registerScriptHandler(function() got[#got + 1] = {"touch"} end, 40)
  -- A kind beyond 32 bits names no kind: it does not wrap round to 38.
  listener:registerScriptHandler(function() got[#got + 1] = {"wrapped"} end, 2 ^ 32 + 38)
  dispatcher:addEventListenerWithSceneGraphPriority(listener, node_in_scene())
  input.key(6, true)
  input.key(124, false)
  expect_eq(#got, 2, "one call per key event")
  expect_eq(got[1][1], "pressed", "the second registration of kind 38 replaced the first")
  expect_eq(got[1][2], 6, "key code")
  expect_eq(got[1][3], "cc.EventKeyboard", "event under its run-time class")
  expect_eq(got[1][4], 1, "keyboard event type")
  expect_eq(got[2][1], "released", "kind 39")
  expect_eq(got[2][2], 124, "released key code")
  dispatcher:removeEventListener(listener)
  input.key(6, true)
  expect_eq(#got, 2, "removed listeners hear nothing")
end

-- One-touch listener: a began handler's result claims the touch by the
-- number rules; claimed touches receive moved and ended.
local function claiming()
  local results = {
    {true, true}, {1, true}, {"3", true}, {-1, true},
    {nil, false}, {false, false}, {0, false}, {"yes", false}, {{}, false},
  }
  for i, case in ipairs(results) do
    local seen = {}
    local listener = cc.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function(touch, event)
      seen[#seen + 1] = "began"
      return case[1]
    end, 40)
    listener:registerScriptHandler(function(touch) seen[#seen + 1] = "moved" end, 41)
    listener:registerScriptHandler(function(touch) seen[#seen + 1] = "ended" end, 42)
    dispatcher:addEventListenerWithFixedPriority(listener, -1)
    input.touch("began", 1, 10, 20)
    input.touch("moved", 1, 15, 25)
    input.touch("ended", 1, 15, 25)
    local label = "began returning " .. tostring(case[1])
    expect_eq(#seen, case[2] and 3 or 1, label)
    dispatcher:removeEventListener(listener)
  end

  local got = {}
  local listener = cc.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function(touch, event)
    got.began = {{input.where(touch)}, tolua.type(touch), tolua.type(event), event:getEventCode()}
    return true
  end, 40)
  listener:registerScriptHandler(function(touch, event) got.cancelled = select(3, input.where(touch)) end, 43)
  dispatcher:addEventListenerWithFixedPriority(listener, -1)
  input.touch("began", 4, 100, 20)
  input.touch("cancelled", 4, 100, 20)
  expect_eq(got.began[1][1], 100, "touch x in GL coordinates")
  expect_eq(got.began[1][2], 300, "touch y in GL coordinates")
  expect_eq(got.began[2], "cc.Touch", "touch class")
  expect_eq(got.began[3], "cc.EventTouch", "event under its run-time class")
  expect_eq(got.began[4], 0, "began code")
  expect_eq(got.cancelled, 0, "cancelled reaches kind 43 with the view's touch id")
  dispatcher:removeEventListener(listener)
end

-- Fixed priorities below zero, scene-graph listeners (the node drawn on top
-- first), fixed priorities above zero; a swallowing claim stops the touch.
local function priorities_and_swallowing()
  local order = {}
  local function listen(name, claim)
    local l = cc.EventListenerTouchOneByOne:create()
    l:registerScriptHandler(function() order[#order + 1] = name return claim end, 40)
    l:registerScriptHandler(function() order[#order + 1] = name .. " ended" end, 42)
    return l
  end
  local below, top, under, above = listen("fixed -5"), listen("top"), listen("under"), listen("fixed 3")
  dispatcher:addEventListenerWithFixedPriority(above, 3)
  local topNode = node_in_scene(2)
  dispatcher:addEventListenerWithSceneGraphPriority(under, node_in_scene(1))
  dispatcher:addEventListenerWithSceneGraphPriority(top, topNode)
  dispatcher:addEventListenerWithFixedPriority(below, -5)
  local all = {}
  local multi = cc.EventListenerTouchAllAtOnce:create()
  multi:registerScriptHandler(function(touches) all[#all + 1] = #touches end, 44)
  dispatcher:addEventListenerWithFixedPriority(multi, 10)
  input.touch("began", 1, 5, 5)
  expect_eq(table.concat(order, ","), "fixed -5,top,under,fixed 3", "dispatch order")
  expect_eq(all[1], 1, "the unclaimed touch reaches the all-at-once listener")

  order = {}
  local swallower = listen("swallower", true)
  swallower:setSwallowTouches(true)
  expect_eq(swallower:isSwallowTouches(), true, "swallow flag")
  dispatcher:addEventListenerWithFixedPriority(swallower, -1)
  input.touch("began", 2, 5, 5)
  input.touch("ended", 2, 5, 5)
  expect_eq(table.concat(order, ","), "fixed -5,swallower,swallower ended", "a swallowed touch stops")
  expect_eq(#all, 1, "a swallowed touch does not reach the all-at-once listener")

  -- Paused per target, resumed, then removed per type.
  order = {}
  dispatcher:removeEventListener(swallower)
  dispatcher:pauseEventListenersForTarget(topNode)
  input.touch("began", 3, 5, 5)
  expect_eq(table.concat(order, ","), "fixed -5,under,fixed 3", "paused target skipped")
  order = {}
  dispatcher:resumeEventListenersForTarget(topNode)
  top:setEnabled(false)
  expect_eq(top:isEnabled(), false, "disabled")
  input.touch("began", 4, 5, 5)
  expect_eq(table.concat(order, ","), "fixed -5,under,fixed 3", "disabled listener skipped")
  order = {}
  top:setEnabled(true)
  input.touch("began", 5, 5, 5)
  expect_eq(table.concat(order, ","), "fixed -5,top,under,fixed 3", "resumed and enabled")
  order = {}
  dispatcher:setPriority(above, -10)
  input.touch("began", 7, 5, 5)
  expect_eq(table.concat(order, ","), "fixed 3,fixed -5,top,under", "setPriority moves a fixed listener")
  order = {}
  dispatcher:removeEventListenersForTarget(topNode)
  input.touch("began", 8, 5, 5)
  expect_eq(table.concat(order, ","), "fixed 3,fixed -5,under", "removed for its target")
  order = {}
  dispatcher:removeEventListenersForType(1) -- one by one
  input.touch("began", 6, 5, 5)
  expect_eq(#order, 0, "type removed")
  expect_eq(all[#all], 1, "the all-at-once listener stays")
  dispatcher:removeAllEventListeners()
  input.touches("ended", {1, 5, 5, 3, 5, 5, 4, 5, 5, 5, 5, 5, 6, 5, 5, 7, 5, 5, 8, 5, 5})
end

-- Removal during dispatch takes effect for the listeners not yet called.
local function removal_during_dispatch()
  local order = {}
  local second = cc.EventListenerKeyboard:create()
  second:registerScriptHandler(function() order[#order + 1] = "second" end, 38)
  local first = cc.EventListenerKeyboard:create()
  first:registerScriptHandler(function()
    order[#order + 1] = "first"
    dispatcher:removeEventListener(second)
    dispatcher:removeEventListener(first)
  end, 38)
  dispatcher:addEventListenerWithFixedPriority(first, -2)
  dispatcher:addEventListenerWithFixedPriority(second, -1)
  input.key(10, true)
  input.key(10, true)
  expect_eq(table.concat(order, ","), "first", "removed before its turn, and gone afterwards")
end

-- Pause, resume and remove per target, recursively when asked.
local function recursive_targets()
  local got = {}
  local parent = node_in_scene()
  local child = cc.Node:create()
  parent:addChild(child)
  local listener = cc.EventListenerKeyboard:create()
  listener:registerScriptHandler(function() got[#got + 1] = "child" end, 38)
  dispatcher:addEventListenerWithSceneGraphPriority(listener, child)
  dispatcher:pauseEventListenersForTarget(parent)
  input.key(1, true)
  expect_eq(#got, 1, "not recursive: the child's listener runs")
  expect_true(rawequal(dispatcher:pauseEventListenersForTarget(parent, true), dispatcher), "returns the dispatcher")
  input.key(1, true)
  expect_eq(#got, 1, "recursive: paused")
  dispatcher:resumeEventListenersForTarget(parent, true)
  input.key(1, true)
  expect_eq(#got, 2, "resumed")
  dispatcher:removeEventListenersForTarget(parent, true)
  input.key(1, true)
  expect_eq(#got, 2, "removed recursively")
  parent:removeFromParent()
end

local function all_at_once()
  local got = {}
  local listener = cc.EventListenerTouchAllAtOnce:create()
  for kind = 44, 47 do
    listener:registerScriptHandler(function(touches, event)
      local ids = {}
      for i, t in ipairs(touches) do ids[i] = select(3, input.where(t)) end
      got[#got + 1] = {kind, table.concat(ids, " "), tolua.type(event)}
    end, kind)
  end
  dispatcher:addEventListenerWithSceneGraphPriority(listener, node_in_scene())
  input.touches("began", {11, 1, 1, 12, 2, 2, 13, 3, 3})
  input.touches("moved", {12, 5, 5})
  input.touches("ended", {11, 1, 1, 13, 3, 3})
  input.touches("cancelled", {12, 5, 5})
  expect_eq(#got, 4, "four phases")
  expect_eq(got[1][2], "0 1 2", "touches in the engine's order")
  expect_eq(got[1][3], "cc.EventTouch", "event")
  expect_eq(got[2][1] .. ":" .. got[2][2], "45:1", "moved")
  expect_eq(got[3][1] .. ":" .. got[3][2], "46:0 2", "ended")
  expect_eq(got[4][1] .. ":" .. got[4][2], "47:1", "cancelled")
  dispatcher:removeEventListener(listener)
end

local function mouse_and_clone()
  local got = {}
  local source = cc.EventListenerMouse:create()
  source:registerScriptHandler(function(event) got[#got + 1] = "down " .. event:getMouseButton() end, 48)
  source:registerScriptHandler(function(event) got[#got + 1] = "scroll " .. event:getScrollY() end, 51)
  local copy = source:clone()
  expect_eq(tolua.type(copy), "cc.EventListenerMouse", "clone class")
  expect_true(not rawequal(copy, source), "a new listener")
  source = nil
  collectgarbage()
  dispatcher:addEventListenerWithFixedPriority(copy, 1)
  input.mouse("down", 30, 40, 1)
  input.mouse("up", 30, 40, 1)
  input.mouse("move", 31, 41)
  input.mouse("scroll", 31, 41, 0, -2)
  expect_eq(table.concat(got, ","), "down 1,scroll -2", "the copy forwards down and scroll only")

  local location
  local full = cc.EventListenerMouse:create()
  full:registerScriptHandler(function(event)
    location = {event:getLocation(), event:getLocationInView(), event:getCursorX(), tolua.type(event)}
  end, 50)
  dispatcher:addEventListenerWithFixedPriority(full, 2)
  input.mouse("move", 30, 40)
  expect_eq(location[1].y, 280, "mouse location in GL coordinates")
  expect_eq(location[2].y, 40, "mouse location in view coordinates")
  expect_eq(location[3], 30, "cursor x")
  expect_eq(location[4], "cc.EventMouse", "mouse event class")
  dispatcher:removeAllEventListeners()
end

-- clone keeps every handler and the swallow flag; the copy's ids are its own.
local function clone_touch()
  local got = {}
  local source = cc.EventListenerTouchOneByOne:create()
  source:setSwallowTouches(true)
  source:registerScriptHandler(function() got[#got + 1] = "began" return true end, 40)
  source:registerScriptHandler(function() got[#got + 1] = "ended" end, 42)
  local copy = source:clone()
  expect_eq(copy:isSwallowTouches(), true, "swallow flag copied")
  local other = cc.EventListenerTouchOneByOne:create()
  other:registerScriptHandler(function() got[#got + 1] = "other" return true end, 40)
  dispatcher:addEventListenerWithFixedPriority(copy, -2)
  dispatcher:addEventListenerWithFixedPriority(other, -1)
  -- Replacing the source's began handler leaves the copy's.
  source:registerScriptHandler(function() got[#got + 1] = "replaced" return true end, 40)
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(table.concat(got, ","), "began,ended", "the copy claims and swallows")

  local plain = cc.EventListenerTouchAllAtOnce:create():clone()
  expect_eq(tolua.type(plain), "cc.EventListenerTouchAllAtOnce", "clone without handlers")
  expect_eq(plain:checkAvailable(), false, "a clone without handlers has no callback")
  dispatcher:removeAllEventListeners()
end

local function custom()
  local got = {}
  local byNumber = cc.EventListenerCustom:create(5, function(event)
    got[#got + 1] = {tolua.type(event), event:getEventName()}
  end)
  local byTable = cc.EventListenerCustom:create({}, function(event) got[#got + 1] = {"empty", event:getEventName()} end)
  expect_eq(tolua.type(byNumber), "cc.EventListenerCustom", "custom listener")
  dispatcher:addEventListenerWithFixedPriority(byNumber, 1)
  dispatcher:addEventListenerWithFixedPriority(byTable, 1)
  expect_eq(dispatcher:hasEventListener("5"), true, "listens to the name 5")
  dispatcher:dispatchCustomEvent("5")
  dispatcher:dispatchEvent(cc.EventCustom:new(""))
  expect_eq(#got, 2, "one call each")
  expect_eq(got[1][1], "cc.EventCustom", "event class")
  expect_eq(got[1][2], "5", "event name")
  expect_eq(got[2][1] .. ":" .. got[2][2], "empty:", "a table name listens to the empty name")

  local generated = dispatcher:addCustomEventListener("quiet", function() got[#got + 1] = "never" end)
  expect_eq(tolua.type(generated), "cc.EventListenerCustom", "generated custom listener")
  expect_true(rawequal(dispatcher:dispatchCustomEvent("quiet"), dispatcher), "no Lua code runs; the dispatcher returns")
  expect_eq(#got, 2, "the generated listener's function is never called")
  dispatcher:removeCustomEventListeners("5")
  dispatcher:dispatchCustomEvent("5")
  expect_eq(#got, 2, "removed by name")
  dispatcher:removeAllEventListeners()
end

local function acceleration()
  local got = {}
  local listener = cc.EventListenerAcceleration:create(function(event, x, y, z, t)
    got[#got + 1] = {tolua.type(event), x, y, z, t}
  end)
  expect_eq(tolua.type(listener), "cc.EventListenerAcceleration", "acceleration listener")
  dispatcher:addEventListenerWithSceneGraphPriority(listener, node_in_scene())
  input.accelerometer(false)
  input.accel(1, 2, 3, 4)
  expect_eq(#got, 0, "no readings while the sensor is off")
  input.accelerometer(true)
  input.accel(0.5, -1, 9.75, 12)
  input.accelerometer(false)
  expect_eq(#got, 1, "one reading")
  expect_eq(got[1][1], "cc.EventAcceleration", "event")
  expect_eq(got[1][2] .. " " .. got[1][3] .. " " .. got[1][4] .. " " .. got[1][5], "0.5 -1 9.75 12", "values")
  dispatcher:removeAllEventListeners()
end

local function errors()
  local wrong = "%s has wrong number of arguments: %d, was expecting %d\n"
  local cases = {
    {function() cc.EventListenerKeyboard:create(1) end, wrong:format("cc.EventListenerKeyboard:create", 1, 0)},
    {function() cc.EventListenerMouse:create():registerScriptHandler(print) end,
      wrong:format("cc.EventListenerMouse:registerScriptHandler", 1, 2)},
    {function() cc.EventListenerTouchOneByOne:create():clone(1) end,
      wrong:format("cc.EventListenerTouchOneByOne:clone", 1, 0)},
    {function() cc.EventListenerAcceleration:create() end, wrong:format("cc.EventListenerAcceleration:create", 0, 1)},
    {function() cc.EventListenerCustom:create("a") end, wrong:format("cc.EventListenerCustom:create", 1, 2)},
    {function() cc.EventListenerKeyboard.registerScriptHandler(cc.Node:create(), print, 38) end,
      "cc.EventListenerKeyboard:registerScriptHandler: self is not a valid cc.EventListenerKeyboard object"},
    {function() cc.EventListenerMouse.clone(cc.EventListenerKeyboard:create()) end,
      "cc.EventListenerMouse:clone: self is not a valid cc.EventListenerMouse object"},
    {function() dispatcher:dispatchCustomEvent("x", 1) end,
      "invalid arguments in function 'lua_cc_EventDispatcher_dispatchCustomEvent'"},
    {function() dispatcher:dispatchCustomEvent() end,
      "cc.EventDispatcher:dispatchCustomEvent has wrong number of arguments: 0, was expecting 1 \n"},
    {function() dispatcher:addEventListenerWithFixedPriority(cc.Node:create(), 1) end,
      "invalid arguments in function 'lua_cc_EventDispatcher_addEventListenerWithFixedPriority'"},
    {function() cc.EventController:new(0, cc.Node:create(), 5) end,
      "cc.EventController:EventController has wrong number of arguments: 3, was expecting 3 \n"},
    {function() cc.EventFocus:new(1, nil) end, "invalid arguments in function 'lua_cc_EventFocus_constructor'"},
  }
  for i, case in ipairs(cases) do expect_error(case[1], case[2], "error case " .. i) end
  -- nil objects reach the engine as null, which refuses them quietly.
  local spare = cc.EventListenerKeyboard:create()
  spare:registerScriptHandler(function() end, 38)
  expect_true(rawequal(dispatcher:removeEventListener(nil), dispatcher), "removing nil")
  dispatcher:addEventListenerWithSceneGraphPriority(spare, nil)
  dispatcher:addEventListenerWithFixedPriority(nil, 1)
  expect_eq(dispatcher:hasEventListener("__cc_keyboard"), false, "a listener without a node is not added")
  dispatcher:addEventListenerWithFixedPriority(spare, 0)
  expect_eq(dispatcher:hasEventListener("__cc_keyboard"), false, "priority 0 is refused")
  -- A handler that is not a function files nothing callable.
  local listener = cc.EventListenerKeyboard:create()
  listener:registerScriptHandler(5, 38)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  input.key(6, true)
  dispatcher:removeAllEventListeners()
end

local function event_objects()
  local connected = cc.EventController:new(0, nil, true)
  expect_eq(connected:isConnected(), true, "connection state")
  -- The controller passes only as nil, and a null object result is nil.
  expect_eq(connected:getController(), nil, "no controller")
  local keyed = cc.EventController:new(1, nil, 5)
  expect_eq(keyed:getKeyCode(), 5, "key code")
  expect_eq(keyed:getControllerEventType(), 1, "controller event type")
  expect_eq(tolua.type(cc.EventFocus:new(nil, nil)), "cc.EventFocus", "focus event with two null widgets")
  local touch = cc.EventTouch:new()
  touch:setEventCode(2)
  expect_eq(touch:getEventCode(), 2, "event code")
  local mouse = cc.EventMouse:new(3)
  mouse:setCursorPosition(4, 5)
  mouse:setScrollData(1, 2)
  expect_eq(mouse:getLocationInView().x, 4, "cursor")
  expect_eq(mouse:getScrollX(), 1, "scroll")
  local event = cc.Event:new(6)
  expect_eq(event:getType(), 6, "type")
  expect_eq(event:isStopped(), false, "not stopped")
  event:stopPropagation()
  expect_eq(event:isStopped(), true, "stopped")
  expect_eq(event:getCurrentTarget(), nil, "no current target")
  local bare = cc.EventListenerKeyboard:new()
  expect_eq(bare:checkAvailable(), false, "a new listener has no callback")
  expect_eq(bare:init(), true, "init result")
  expect_eq(tolua.type(cc.EventListenerAcceleration:new():init(print)), "boolean", "init with an empty callable")
end

keyboard()
claiming()
priorities_and_swallowing()
removal_during_dispatch()
recursive_targets()
all_at_once()
mouse_and_clone()
clone_touch()
custom()
acceleration()
errors()
event_objects()
test_done()
