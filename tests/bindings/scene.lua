-- A small scene graph built through cc.Node and cc.Director and run frame
-- by frame with mainLoop: enter and exit, transforms, scheduling and the
-- autorelease drain. The fixture hands over `scene` (a cc.Scene).
local director = cc.Director:getInstance()
local dt = 1 / 60

local function frames(n)
  for _ = 1, n do director:mainLoop(dt) end
end

local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-4, string.format("%s: expected %g, got %g", label, expected, actual))
end

local function run_scene()
  expect_eq(tolua.type(scene), "cc.Scene", "the fixture's scene")
  expect_eq(director:getRunningScene(), nil, "no running scene before the first")
  expect_true(rawequal(director:runWithScene(scene), director), "runWithScene returns the director")
  frames(1)
  expect_true(rawequal(director:getRunningScene(), scene), "running scene")
  expect_eq(scene:isRunning(), true, "scene entered")
end

local function enter_and_exit()
  local parent, child = cc.Node:create(), cc.Node:create()
  parent:addChild(child)
  expect_eq(child:isRunning(), false, "not running outside the scene")
  scene:addChild(parent)
  expect_eq(parent:isRunning(), true, "parent entered with the scene")
  expect_eq(child:isRunning(), true, "child entered with its parent")
  expect_true(rawequal(child:getScene(), scene), "getScene")
  parent:removeFromParent()
  expect_eq(child:isRunning(), false, "child exited with its parent")
end

local function transforms()
  local parent, child = cc.Node:create(), cc.Node:create()
  scene:addChild(parent)
  parent:addChild(child)
  parent:setPosition(100, 50)
  parent:setScale(2)
  child:setPosition({x = 10, y = 5})
  local world = child:convertToWorldSpace({x = 1, y = 1})
  near(world.x, 100 + 2 * (10 + 1), "world x through a scaled parent")
  near(world.y, 50 + 2 * (5 + 1), "world y through a scaled parent")
  local back = child:convertToNodeSpace(world)
  near(back.x, 1, "node space x round trip")
  near(back.y, 1, "node space y round trip")
  parent:setRotation(90)
  world = child:convertToWorldSpace({x = 0, y = 0})
  -- Rotation is clockwise in degrees: (10, 5) scaled by 2 turns to (10, -20).
  near(world.x, 100 + 10, "rotated world x")
  near(world.y, 50 - 20, "rotated world y")
  local m = child:getNodeToWorldTransform()
  near(m[13], world.x, "world matrix translation x")
  near(m[14], world.y, "world matrix translation y")
  parent:removeFromParent()
end

local function scheduling()
  local node = cc.Node:create()
  scene:addChild(node)
  expect_true(rawequal(node:getScheduler(), director:getScheduler()), "a node uses the director's scheduler")
  local frames_before = director:getTotalFrames()
  frames(3)
  expect_eq(director:getTotalFrames(), frames_before + 3, "each mainLoop is a frame")
  director:mainLoop(0.25)
  near(director:getDeltaTime(), 0.25, "mainLoop(dt) runs a frame of dt")
  director:setAnimationInterval(0.125)
  director:mainLoop()
  near(director:getDeltaTime(), 0.125, "mainLoop() runs a frame of the animation interval")
  director:setAnimationInterval(dt)
  expect_eq(node:isScheduled("missing"), false, "nothing scheduled under the key")
  director:pause()
  expect_eq(director:isPaused(), true, "paused")
  director:resume()
  expect_eq(director:isPaused(), false, "resumed")
  node:removeFromParent()
end

local function autorelease_drain()
  local kept, dropped = cc.Node:create(), cc.Node:create()
  kept:retain()
  frames(1)
  expect_eq(tolua.isnull(dropped), true, "an unretained node is gone after the frame")
  expect_eq(tolua.isnull(kept), false, "a retained node lives on")
  kept:release()
  expect_eq(tolua.isnull(kept), true, "the last release destroys it")
  -- The frame the two nodes were made in, as the error counts frames.
  local _, said = pcall(function() dropped:getTag() end)
  local made = tonumber(tostring(said):match("the frame it was made in, frame (%d+):"))
  expect_true(made ~= nil, "a freed receiver names its frame: " .. tostring(said))
  expect_error(function() dropped:getTag() end,
               "cc.Node:getTag: self is not a valid cc.Node object (it was freed at the end of the frame it was made "
               .. "in, frame " .. made .. ": add it to a parent or retain() it)", "a receiver the frame's pool freed")
  expect_error(function() kept:getTag() end,
               "cc.Node:getTag: self is not a valid cc.Node object (it was made in frame " .. made .. " and freed in "
               .. "frame " .. made + 1 .. " when its last holder let it go: keep it in a parent or retain() it)",
               "a receiver its last holder let go")
  local touch = cc.Touch:new()
  frames(1)
  expect_error(function() touch:setTouchInfo(0, 1, 2) end,
               "cc.Touch:setTouchInfo: self is not a valid cc.Touch object (it was freed at the end of the frame it "
               .. "was made in, frame " .. made + 1 .. ": add it to a parent or retain() it)", "a touch made a frame ago")

  -- Its own class, and the frames it lived between, whatever method is called.
  local sprite = cc.Sprite:create()
  scene:addChild(sprite)
  frames(3)
  sprite:removeFromParent()
  expect_error(function() sprite:getTag() end,
               "cc.Node:getTag: self is not a valid cc.Sprite object (it was made in frame " .. made + 2 .. " and "
               .. "freed in frame " .. made + 5 .. " when its last holder let it go: keep it in a parent or retain() it)",
               "a sprite its parent held for three frames")

  -- An argument that was freed fails as loudly as a receiver; nil stays nil.
  local walk = cc.RepeatForever:create(cc.RotateBy:create(1, 90))
  local child = cc.Node:create()
  frames(1)
  local hero = cc.Sprite:create()
  scene:addChild(hero)
  local gone = " (it was freed at the end of the frame it was made in, frame " .. made + 5
               .. ": add it to a parent or retain() it)"
  -- The error points at the script's line, and names the bound method however it was called.
  expect_error_at(function() hero:runAction(walk) end,
                  "argument #2 of cc.Node:runAction is not a valid cc.RepeatForever object" .. gone, "a freed action")
  expect_error_at(function() local _, said = pcall(hero.runAction, hero, walk); error(said, 0) end,
                  "argument #2 of cc.Node:runAction is not a valid cc.RepeatForever object" .. gone,
                  "a freed action, the method called through pcall")
  expect_error_at(function() hero:addChild(child, 1) end,
                  "argument #2 of cc.Node:addChild is not a valid cc.Node object" .. gone, "a freed child")
  expect_error_at(function() cc.Sequence:create(cc.DelayTime:create(1), walk) end,
                  "argument #3 of cc.Sequence:create is not a valid cc.RepeatForever object" .. gone,
                  "a freed action in a static function's list")
  expect_error_at(function() local _, said = pcall(cc.Sequence.create, cc.Sequence, walk); error(said, 0) end,
                  "argument #2 of cc.Sequence:create is not a valid cc.RepeatForever object" .. gone,
                  "a freed action, the static function called through pcall")
  expect_true(pcall(function() hero:runAction(nil) end), "runAction(nil) is taken as nothing")
  expect_eq(hero:getNumberOfRunningActions(), 0, "nothing runs")
  hero:removeFromParent()
  -- A receiver of another class is told as before.
  expect_error(function() cc.Node.getTag(cc.Touch:new()) end, "cc.Node:getTag: self is not a valid cc.Node object",
               "a touch is no node")
end

-- The script component works in the script engine's state, which runs this file.
local function script_component()
  local component = cc.ComponentLua:new("missing_component.lua")
  expect_eq(tolua.type(component), "cc.ComponentLua", "new makes a script component")
  expect_eq(component:getScriptObject(), nil, "no script table without its script")
  expect_eq(tolua.type(cc.ComponentLua:create("missing_component")), "cc.ComponentLua", "create")
  expect_error(function() cc.ComponentLua:new({}) end,
               "invalid arguments in function 'lua_cc_ComponentLua_constructor'", "new with a table")
  expect_error(function() cc.ComponentLua:create() end,
               "cc.ComponentLua:create has wrong number of arguments: 0, was expecting 1\n ", "create()")
end

-- Last: the director ends at the next frame, then starts again for later users.
local function end_director()
  expect_true(rawequal(director:endToLua(), director), "endToLua returns the director")
  frames(1)
  expect_eq(director:getRunningScene(), nil, "the ended director runs no scene")
  director:startAnimation()
end

run_scene()
script_component()
enter_and_exit()
transforms()
scheduling()
autorelease_drain()
end_director()
test_done()
