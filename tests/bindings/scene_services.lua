-- Scenes, the scheduler's time scale, touches and spot lights from Lua.
-- Runs in the script engine's state (script timers call Lua there).
local director = cc.Director:getInstance()

local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-4, string.format("%s: expected %g, got %g", label, expected, actual))
end

local function scenes()
  local scene = cc.Scene:create()
  expect_eq(scene:getPhysicsWorld(), nil, "no physics world in a plain scene")
  expect_eq(tolua.type(cc.Scene:createWithPhysics()), "cc.Scene", "createWithPhysics")
  expect_eq(tolua.type(scene:getDefaultCamera()), "cc.Camera", "the default camera")
  expect_true(rawequal(scene:getDefaultCamera(), scene:getDefaultCamera()), "one default camera")
  local sized = cc.Scene:createWithSize({width = 30, height = 20})
  expect_eq(sized:getContentSize().width, 30, "createWithSize")
  expect_eq(sized:initWithSize({width = 8, height = 4}), true, "initWithSize")
  expect_eq(sized:getContentSize().height, 4, "initWithSize sets the size")
  expect_eq(cc.Scene:new():initWithPhysics(), true, "initWithPhysics")
  expect_true(rawequal(scene:setCameraOrderDirty(), scene), "setCameraOrderDirty returns the scene")
  expect_true(rawequal(scene:stepPhysicsAndNavigation(0.1), scene), "stepping without a world")
  expect_true(rawequal(scene:onProjectionChanged(nil), scene), "onProjectionChanged")

  local matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  expect_true(rawequal(scene:render(nil, matrix), scene), "render with a null renderer does nothing")
  expect_true(rawequal(scene:render(nil, matrix, nil), scene), "render with a null projection")
  expect_true(rawequal(scene:render(nil, nil, nil, 1), scene), "render of several views")
  expect_error(function() scene:render(cc.Node:create(), matrix) end,
               "cc.Scene:render has wrong number of arguments: 2, was expecting 2 \n", "a node is no renderer")
  expect_error(function() scene:render(nil, {1, 2}) end,
               "cc.Scene:render has wrong number of arguments: 2, was expecting 2 \n", "a short matrix")
  expect_error(function() cc.Scene:createWithSize() end,
               "cc.Scene:createWithSize has wrong number of arguments: 0, was expecting 1\n ", "createWithSize()")
end

local function time_scale()
  local scheduler = director:getScheduler()
  expect_eq(tolua.type(cc.Scheduler:new()), "cc.Scheduler", "new scheduler")
  near(cc.Scheduler:new():getTimeScale(), 1, "a new scheduler runs at normal speed")
  local given = {}
  local entry = scheduler:scheduleScriptFunc(function(dt) given[#given + 1] = dt end, 0, false)
  expect_true(rawequal(scheduler:setTimeScale(2), scheduler), "setTimeScale returns the scheduler")
  near(scheduler:getTimeScale(), 2, "the time scale")
  director:mainLoop(0.1)
  director:mainLoop(0.1)
  scheduler:setTimeScale(0.5)
  director:mainLoop(0.1)
  scheduler:unscheduleScriptEntry(entry)
  scheduler:setTimeScale(1)
  expect_eq(#given, 3, "one call a frame")
  near(given[2], 0.2, "time runs twice as fast")
  near(given[3], 0.05, "then half as fast")
  expect_true(rawequal(scheduler:removeAllFunctionsToBePerformedInMainThread(), scheduler),
              "removeAllFunctionsToBePerformedInMainThread")
end

local function touches()
  local height = director:getWinSize().height
  local touch = cc.Touch:new()
  expect_true(rawequal(touch:setTouchInfo(3, 10, 20, 0.5, 1), touch), "setTouchInfo returns the touch")
  expect_eq(touch:getId(), 3, "getId")
  near(touch:getCurrentForce(), 0.5, "the force")
  near(touch:getMaxForce(), 1, "the greatest force")
  touch:setTouchInfo(3, 15, 30)
  local cases = {
    {"getLocationInView", 15, 30}, {"getPreviousLocationInView", 10, 20}, {"getStartLocationInView", 10, 20},
    {"getLocation", 15, height - 30}, {"getPreviousLocation", 10, height - 20},
    {"getStartLocation", 10, height - 20}, {"getDelta", 5, -10},
  }
  for _, case in ipairs(cases) do
    local point = touch[case[1]](touch)
    near(point.x, case[2], case[1] .. " x")
    near(point.y, case[3], case[1] .. " y")
  end
  expect_error(function() touch:setTouchInfo(1, 2, 3, 4) end,
               "cc.Touch:setTouchInfo has wrong number of arguments: 4, was expecting 3 \n", "four arguments")
  expect_error(function() touch:getId(1) end,
               "cc.Touch:getID has wrong number of arguments: 1, was expecting 0 \n", "getId names the engine method")
end

local function spot_lights()
  local light = cc.SpotLight:create({x = 0, y = 0, z = -2}, {x = 1, y = 2, z = 3}, {r = 255, g = 0, b = 0},
                                    0.5, 1.0, 100)
  expect_eq(tolua.type(light), "cc.SpotLight", "create")
  local direction = light:getDirection()
  near(direction.z, -1, "the direction is normalized")
  near(light:getRange(), 100, "range")
  near(light:getInnerAngle(), 0.5, "inner angle")
  near(light:getCosInnerAngle(), math.cos(0.5), "cosine of the inner angle")
  near(light:getOuterAngle(), 1.0, "outer angle")
  near(light:getCosOuterAngle(), math.cos(1.0), "cosine of the outer angle")
  near(light:getPosition3D().z, 3, "the position")
  expect_eq(light:getColor().r, 255, "the colour")
  light:setDirection({x = 1, y = 0, z = 0})
  light:setRotation(90)
  local world = light:getDirectionInWorld()
  near(world.x, 0, "world direction x through the node's rotation")
  near(world.y, -1, "world direction y through the node's rotation")
  light:setInnerAngle(0)
  near(light:getCosInnerAngle(), 1, "cosine follows the angle")
  expect_error(function() cc.SpotLight:create({x = 0, y = 0, z = 1}, {x = 0, y = 0, z = 0}, {r = 0, g = 0, b = 0}, 1, 2) end,
               "cc.SpotLight:create has wrong number of arguments: 5, was expecting 6\n ", "five arguments")
  expect_eq(tolua.type(cc.SpotLight:new()), "cc.SpotLight", "new")
end

scenes()
time_scale()
touches()
spot_lights()
test_done()
