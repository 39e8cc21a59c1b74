-- Animations: frames and their delays, Animate on a sprite over frames of
-- the main loop, and the animation cache with animation files.
dofile("common.lua")

local frameCache = cc.SpriteFrameCache:getInstance()
local a, b, c = frameCache:getSpriteFrame("a.png"), frameCache:getSpriteFrame("b.png"), frameCache:getSpriteFrame("c.png")
expect_eq(tolua.type(a), "cc.SpriteFrame", "the sheet's frames")

local function animations()
  local once = cc.Animation:createWithSpriteFrames({a, b, c})
  expect_eq(once:getLoops(), 1, "createWithSpriteFrames loops once")
  expect_eq(once:getDelayPerUnit(), 0, "with delay 0")
  expect_eq(#once:getFrames(), 3, "three frames")
  expect_eq(once:getTotalDelayUnits(), 3, "one unit each")
  local framed = cc.Animation:createWithSpriteFrames({a, "b", 7, c}, 0.2, 4)
  expect_eq(#framed:getFrames(), 2, "what is no frame is skipped")
  near(framed:getDuration(), 0.4, "duration of one loop")
  expect_eq(framed:getLoops(), 4, "loops given")
  expect_error(function() cc.Animation:createWithSpriteFrames({a}, 1, 1, 1) end,
               "cc.Animation:createWithSpriteFrames has wrong number of arguments: 4, was expecting 1\n ", "count")
  expect_error(function() cc.Animation:createWithSpriteFrames(5) end,
               "invalid arguments in function 'lua_cc_Animation_createWithSpriteFrames'", "not a table")

  local units = {cc.AnimationFrame:create(a, 1, {}), cc.AnimationFrame:create(b, 3, {tag = "x"})}
  local made = cc.Animation:create(units, 0.1)
  expect_eq(made:getLoops(), 1, "create with frames and a delay loops once")
  near(made:getDuration(), 0.4, "1 + 3 units of 0.1 s")
  expect_eq(cc.Animation:create(units, 0.1, 3):getLoops(), 3, "create with a loop count")
  expect_eq(#cc.Animation:create():getFrames(), 0, "create without arguments is empty")
  expect_error(function() cc.Animation:create(units, "x") end,
               "cc.Animation:create has wrong number of arguments: 2, was expecting 0", "create with a string")
  expect_eq(#cc.Animation:create({}, 0.1):getFrames(), 0, "an empty table is an empty frame list")
  local reset = cc.Animation:create()
  reset:setFrames(units)
  expect_eq(reset:getTotalDelayUnits(), 4, "setFrames counts the units of its frames")
  local copy = made:clone()
  expect_true(not rawequal(copy, made) and #copy:getFrames() == 2, "clone")

  local frame = cc.AnimationFrame:create(a, 2, {name = "step", count = 3, on = true})
  local info = frame:getUserInfo()
  expect_eq(info.name .. info.count .. tostring(info.on), "step3true", "user info round trip")
  expect_true(rawequal(frame:setUserInfo({k = "v"}), frame), "setUserInfo returns the frame")
  expect_eq(frame:getUserInfo().k, "v", "setUserInfo")
  expect_true(rawequal(frame:getSpriteFrame(), a), "the sprite frame")
  expect_eq(frame:clone():getDelayUnits(), 2, "a cloned frame keeps its units")
end

local function animate()
  local sprite = cc.Sprite:createWithSpriteFrame(c)
  test_scene:addChild(sprite)
  -- a for 1 unit, b for 2 units, c for 1 unit: 0.1 s per unit.
  local animation = cc.Animation:create({cc.AnimationFrame:create(a, 1, {}), cc.AnimationFrame:create(b, 2, {}),
                                        cc.AnimationFrame:create(c, 1, {})}, 0.1, 2)
  animation:setRestoreOriginalFrame(true)
  local action = cc.Animate:create(animation)
  near(action:getDuration(), 0.8, "two loops of 0.4 s")
  sprite:runAction(action)
  local seen = {}
  for _ = 1, 8 do
    frames(1)
    seen[#seen + 1] = action:getCurrentFrameIndex()
  end
  expect_eq(table.concat(seen, ","), "0,1,1,2,0,1,1,2", "frame indexes over two loops")
  expect_true(sprite:isFrameDisplayed(c), "the last frame shows at the end of a loop")
  frames(1)
  expect_true(sprite:isFrameDisplayed(c), "the original frame is restored at the end")
  expect_eq(sprite:getNumberOfRunningActions(), 0, "and the action is done")

  sprite:runAction(cc.Animate:create(cc.Animation:create({cc.AnimationFrame:create(a, 1, {}),
                                                          cc.AnimationFrame:create(b, 1, {})}, 0.1)))
  frames(2)
  expect_true(sprite:isFrameDisplayed(b), "the second frame after 0.1 s")
  frames(1)
  expect_true(sprite:isFrameDisplayed(b), "without restoring, the last frame stays")
  local reversed = cc.Animate:create(cc.Animation:create({cc.AnimationFrame:create(a, 1, {}),
                                                          cc.AnimationFrame:create(c, 1, {})}, 0.1)):reverse()
  expect_true(rawequal(reversed:getAnimation():getFrames()[1]:getSpriteFrame(), c) == false, "reverse clones frames")
  sprite:runAction(reversed)
  frames(1)
  expect_true(sprite:isFrameDisplayed(c), "the reverse starts with the last frame")
  frames(3)

  -- A target that is no sprite is left alone; an empty animation is harmless.
  local plain = stage()
  plain:runAction(cc.Animate:create(cc.Animation:createWithSpriteFrames({a, b}, 0.1)))
  plain:runAction(cc.Animate:create(cc.Animation:create()))
  frames(10)
  expect_eq(plain:getNumberOfRunningActions(), 0, "both ran to their end")
  plain:removeFromParent()
  sprite:removeFromParent()
end

local function cache()
  local shared = cc.AnimationCache:getInstance()
  expect_true(rawequal(shared:addAnimations(FIXTURES .. "anim/walk.plist"), shared), "addAnimations returns the cache")
  local walk = shared:getAnimation("walk")
  expect_eq(tolua.type(walk), "cc.Animation", "an animation of format 2")
  expect_eq(#walk:getFrames(), 2, "the unknown frame is left out")
  expect_eq(walk:getLoops(), 2, "loops")
  expect_eq(walk:getRestoreOriginalFrame(), true, "restoreOriginalFrame")
  near(walk:getDelayPerUnit(), 0.1, "delayPerUnit")
  expect_eq(walk:getTotalDelayUnits(), 3, "delay units")
  expect_eq(walk:getFrames()[2]:getUserInfo().step, "left", "notification as user info")
  expect_true(rawequal(walk:getFrames()[1]:getSpriteFrame(), a), "frames from the sprite-frame cache")

  shared:addAnimations(FIXTURES .. "anim/old.plist")
  local blink = shared:getAnimation("blink")
  expect_eq(#blink:getFrames(), 2, "an animation of format 1")
  near(blink:getDelayPerUnit(), 0.25, "its delay")
  expect_eq(shared:getAnimation("ghost"), nil, "an animation without known frames is not added")
  shared:addAnimations(FIXTURES .. "anim/none.plist")
  expect_eq(shared:getAnimation("nothing"), nil, "a missing file adds nothing")

  local own = cc.AnimationCache:new()
  expect_true(not rawequal(own, shared), "new makes a separate cache")
  own:addAnimation(blink, "b")
  expect_true(rawequal(own:getAnimation("b"), blink), "addAnimation")
  expect_eq(shared:getAnimation("b"), nil, "not in the shared cache")
  own:addAnimationsWithDictionary({animations = {x = {delay = 1, frames = {"a.png"}}}}, "")
  expect_eq(#own:getAnimation("x"):getFrames(), 1, "addAnimationsWithDictionary")
  own:removeAnimation("b")
  expect_eq(own:getAnimation("b"), nil, "removeAnimation")

  expect_true(rawequal(shared:removeAllAnimation(), shared), "removeAllAnimation returns the cache")
  expect_eq(shared:getAnimation("walk"), nil, "every animation is gone")
  expect_error(function() shared:removeAllAnimation(1) end,
               "cc.AnimationCache:removeAllAnimation has wrong number of arguments: 1, was expecting 0 \n", "count")
  expect_error(function() shared:addAnimations() end,
               "cc.AnimationCache:addAnimationsWithFile has wrong number of arguments: 0, was expecting 1 \n",
               "the engine name in the text")
end

-- Flips reach sprites, progress actions reach progress timers; plain
-- nodes are left alone by both.
local function sprite_targets()
  local sprite = cc.Sprite:createWithSpriteFrame(a)
  test_scene:addChild(sprite)
  sprite:runAction(cc.Sequence:create(cc.FlipX:create(true), cc.FlipY:create(true)))
  frames(2)
  expect_eq(sprite:isFlippedX(), true, "FlipX")
  expect_eq(sprite:isFlippedY(), true, "FlipY")
  sprite:runAction(cc.FlipX:create(true):reverse())
  frames(1)
  expect_eq(sprite:isFlippedX(), false, "the reverse of FlipX(true) unflips")
  local timer = cc.ProgressTimer:create(cc.Sprite:createWithSpriteFrame(b))
  test_scene:addChild(timer)
  timer:setPercentage(20)
  timer:runAction(cc.ProgressTo:create(0.4, 60))
  frames(3)
  near(timer:getPercentage(), 40, "ProgressTo halfway from where the timer was")
  timer:runAction(cc.ProgressFromTo:create(0.2, 100, 0))
  frames(4)
  near(timer:getPercentage(), 0, "ProgressFromTo")
  local plain = stage()
  plain:runAction(cc.Sequence:create(cc.FlipX:create(true), cc.ProgressTo:create(0.1, 50)))
  frames(3)
  expect_eq(plain:getNumberOfRunningActions(), 0, "a plain node runs them without effect")
  plain:removeFromParent()
  timer:removeFromParent()
  sprite:removeFromParent()
end

animations()
animate()
sprite_targets()
cache()
test_done()
