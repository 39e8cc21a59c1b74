-- Legacy layer input: touch modes, priorities and swallowing, keypad and
-- accelerometer switches, the per-layer state and the errors. Input comes
-- through the GL view (480 x 320, y down in the frame).
local dispatcher = cc.Director:getInstance():getEventDispatcher()

local function layer_in_scene()
  local layer = input.layer()
  scene:addChild(layer)
  return layer
end

local function one_touch()
  local layer = layer_in_scene()
  expect_eq(select("#", layer:isTouchEnabled()), 0, "a fresh layer has no state")
  expect_eq(select("#", layer:getTouchMode()), 0, "no mode without state")
  local got = {}
  local claim = true
  layer:registerScriptTouchHandler(function(action, x, y)
    got[#got + 1] = table.concat({action, x, y}, " ")
    return claim
  end)
  expect_eq(layer:isTouchEnabled(), false, "registering does not switch touches on")
  expect_eq(layer:getTouchMode(), 1, "one touch at a time")
  layer:setTouchMode(2 ^ 40)
  expect_eq(layer:getTouchMode(), -2147483648, "a mode beyond 32 bits is the lowest integer")
  layer:setTouchMode(1)
  expect_eq(layer:isSwallowsTouches(), true, "swallows by default")
  layer:setTouchEnabled(true)
  expect_eq(layer:isTouchEnabled(), true, "switched on")
  input.touch("began", 1, 10, 20)
  input.touch("moved", 1, 11, 21)
  input.touch("ended", 1, 12, 22)
  expect_eq(table.concat(got, ","), "began 10 300,moved 11 299,ended 12 298", "claimed touch in GL coordinates")
  got = {}
  claim = false
  input.touch("began", 1, 10, 20)
  input.touch("ended", 1, 10, 20)
  expect_eq(table.concat(got, ","), "began 10 300", "an unclaimed touch ends nowhere")

  -- Swallowing: a listener below the layer sees only the touches it leaves.
  claim = true
  local below = {}
  local other = cc.EventListenerTouchOneByOne:create()
  other:registerScriptHandler(function() below[#below + 1] = "began" return true end, 40)
  dispatcher:addEventListenerWithFixedPriority(other, 5)
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(#below, 0, "swallowed by the layer")
  layer:setSwallowsTouches(false)
  expect_eq(layer:isSwallowsTouches(), false, "swallow flag")
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(#below, 1, "passed on")
  dispatcher:removeEventListener(other)

  layer:setTouchMode(1) -- the same mode: nothing changes
  got = {}
  layer:unregisterScriptTouchHandler()
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(#got, 0, "unregistered: no listener, no handler")
  expect_eq(layer:isTouchEnabled(), true, "the flag stays")
  layer:removeFromParent()
end

local function all_touches()
  local layer = layer_in_scene()
  local got = {}
  layer:registerScriptTouchHandler(function(action, points, y)
    got[#got + 1] = action .. " " .. (type(points) == "table" and table.concat(points, " ") or points .. " " .. y)
  end, true)
  expect_eq(layer:getTouchMode(), 0, "all at once")
  layer:setTouchEnabled(true)
  input.touches("began", {1, 10, 20, 2, 30, 40})
  input.touches("cancelled", {1, 10, 20, 2, 30, 40})
  expect_eq(table.concat(got, ","), "began 10 300 0 30 280 1,cancelled 10 300 0 30 280 1",
    "flat x, y, id triples")
  -- Switching the mode with touches on re-creates the listener.
  got = {}
  layer:setTouchMode(1)
  input.touch("began", 3, 5, 5)
  input.touch("ended", 3, 5, 5)
  expect_eq(got[1], "began 5 315", "now one touch at a time: action, x, y")
  layer:setTouchEnabled(false)
  expect_eq(layer:isTouchEnabled(), false, "switched off")
  got = {}
  input.touch("began", 3, 5, 5)
  input.touch("ended", 3, 5, 5)
  expect_eq(#got, 0, "no input when off")
  layer:removeFromParent()
end

-- Fixed priority: the layer's listener goes before scene-graph listeners;
-- changing it with touches on leaves exactly one listener of the layer.
local function priority()
  local order = {}
  local layer = layer_in_scene()
  layer:registerScriptTouchHandler(function() order[#order + 1] = "layer" return false end, false, -3, false)
  layer:setTouchEnabled(true)
  local node = cc.Node:create()
  scene:addChild(node, 10)
  local other = cc.EventListenerTouchOneByOne:create()
  other:registerScriptHandler(function() order[#order + 1] = "node" return false end, 40)
  dispatcher:addEventListenerWithSceneGraphPriority(other, node)
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(table.concat(order, ","), "layer,node", "fixed priority -3 first")
  order = {}
  layer:registerScriptTouchHandler(function() order[#order + 1] = "layer" return false end, false, 4, false)
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(table.concat(order, ","), "node,layer", "re-created once at priority 4")
  layer:removeFromParent()
  node:removeFromParent()
  input.frames(1) -- the pool lets the layer go; its fixed-priority listener goes with it
  order = {}
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(#order, 0, "nothing of the layer after it was destroyed")
  expect_eq(dispatcher:hasEventListener("__cc_touch_one_by_one"), false, "its listener left the dispatcher")
end

local function keypad()
  local layer = layer_in_scene()
  local got = {}
  layer:registerScriptKeypadHandler(function(name) got[#got + 1] = name end)
  input.key(6, false)
  expect_eq(#got, 0, "keypad off")
  layer:setKeyboardEnabled(true)
  expect_eq(layer:isKeyboardEnabled(), true, "keypad on")
  input.key(6, true)
  input.key(6, false)
  input.key(18, false)
  input.key(30, false)
  expect_eq(table.concat(got, ","), "backClicked,menuClicked", "releases of back and menu only")
  layer:setKeyboardEnabled(false)
  input.key(6, false)
  expect_eq(#got, 2, "keypad off again")
  layer:setKeyboardEnabled(true)
  layer:unregisterScriptKeypadHandler()
  input.key(6, false)
  expect_eq(#got, 2, "unregistered")
  layer:removeFromParent()
end

local function accelerometer()
  local layer = layer_in_scene()
  local got = {}
  layer:registerScriptAccelerateHandler(function(x, y, z, t) got[#got + 1] = table.concat({x, y, z, t}, " ") end)
  layer:setAccelerometerEnabled(true)
  expect_eq(input.accelerometer_on(), true, "the device's sensor on")
  expect_eq(layer:isAccelerometerEnabled(), true, "flag")
  input.accel(1, 2, 3, 4)
  expect_eq(got[1], "1 2 3 4", "reading")
  layer:setAccelerometerInterval(0.5)
  layer:setAccelerometerEnabled(false)
  expect_eq(input.accelerometer_on(), false, "switching the layer off switches the device off")
  input.accel(1, 2, 3, 4)
  expect_eq(#got, 1, "no reading while off")
  layer:removeFromParent()
end

-- A user object that is not the state dictionary is the script's own: the
-- layer has no state, and the object stays.
local function foreign_user_object()
  local layer = layer_in_scene()
  local mine = cc.Node:create()
  layer:setUserObject(mine)
  layer:setTouchEnabled(true)
  layer:setKeyboardEnabled(true)
  layer:setTouchMode(0)
  layer:registerScriptTouchHandler(function() error("never") end)
  expect_eq(select("#", layer:isTouchEnabled()), 0, "no state")
  expect_eq(select("#", layer:getTouchMode()), 0, "no mode")
  input.touch("began", 1, 1, 1)
  input.touch("ended", 1, 1, 1)
  expect_eq(mine:getReferenceCount() >= 1, true, "the script's object is kept")
  layer:removeFromParent()
end

local function errors()
  local layer = input.layer()
  local wrong = "%s has wrong number of arguments: %d, was expecting %d\n"
  local cases = {
    {function() layer:registerScriptTouchHandler() end, wrong:format("cc.Layer:registerScriptTouchHandler", 0, 1)},
    {function() layer:registerScriptTouchHandler(print, true, 0, true, 5) end,
      wrong:format("cc.Layer:registerScriptTouchHandler", 5, 1)},
    {function() layer:unregisterScriptTouchHandler(1) end, wrong:format("cc.Layer:unregisterScriptTouchHandler", 1, 0)},
    {function() layer:registerScriptKeypadHandler() end, wrong:format("cc.Layer:registerScriptKeypadHandler", 0, 1)},
    {function() layer:setTouchEnabled() end, wrong:format("cc.Layer:setTouchEnabled", 0, 1)},
    {function() layer:isTouchEnabled(1) end, wrong:format("cc.Layer:isTouchEnabled", 1, 0)},
    {function() layer:setAccelerometerInterval() end, wrong:format("cc.Layer:setAccelerometerInterval", 0, 1)},
    {function() cc.Layer.setTouchEnabled(cc.Node:create(), true) end,
      "cc.Layer:setTouchEnabled: self is not a valid cc.Layer object"},
  }
  for i, case in ipairs(cases) do expect_error(case[1], case[2], "error case " .. i) end
end

one_touch()
all_touches()
priority()
keypad()
accelerometer()
foreign_user_object()
errors()
test_done()
