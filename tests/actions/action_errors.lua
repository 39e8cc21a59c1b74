-- The texts and argument rules of the action bindings.
dofile("common.lua")

local function static(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", name, given, expected)
end
local function bare(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", name, given, expected)
end
local function instance(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end
local function invalid(binding) return "invalid arguments in function '" .. binding .. "'" end

local move = function() return cc.MoveBy:create(1, {x = 1, y = 0}) end
local node = stage()

-- Wrong counts and failed readers, each call with its expected text.
local refused = {
  {function() cc.ActionFloat:create(1, 0, 100) end, static("cc.ActionFloat:create", 3, 4)},
  {function() cc.ActionCamera:new():setEye(1, 2) end, instance("cc.ActionCamera:setEye", 2, 1)},
  {function() cc.ActionCamera:new():setEye(1, 2, "x") end, instance("cc.ActionCamera:setEye", 3, 1)},
  {function() cc.Hide:create(false) end, static("cc.Hide:create", 1, 0)},
  {function() cc.ActionManager:new():removeAllActions(1) end, instance("cc.ActionManager:removeAllActions", 1, 0)},
  {function() cc.BezierBy:new():initWithDuration(1, {}) end, invalid("lua_cc_BezierBy_initWithDuration")},
  {function() cc.BezierTo:new():initWithDuration(1, {}) end, invalid("lua_cc_BezierTo_initWithDuration")},
  {function() cc.BezierBy:new():initWithDuration(1) end, instance("cc.BezierBy:initWithDuration", 1, 2)},
  {function() cc.MoveBy:create("x", {x = 1}) end, bare("cc.MoveBy:create", 2, 2)},
  {function() cc.MoveBy:create(1) end, bare("cc.MoveBy:create", 1, 2)},
  {function() cc.MoveTo:new():initWithDuration(1) end, instance("cc.MoveTo:initWithDuration", 1, 2)},
  {function() cc.Follow:create(node, 5) end, invalid("lua_cc_Follow_create")},
  {function() cc.Follow:create(node, {}, 3) end, static("cc.Follow:create", 3, 1)},
  {function() cc.Follow:createWithOffset(node) end, static("cc.Follow:createWithOffset", 1, 3)},
  {function() cc.EaseElasticOut:create(move(), 1, 2) end, static("cc.EaseElasticOut:create", 3, 1)},
  {function() cc.EaseElasticOut:create(node) end, invalid("lua_cc_EaseElasticOut_create")},
  {function() cc.EaseIn:create(move()) end, static("cc.EaseIn:create", 1, 2)},
  {function() cc.EaseSineIn:create() end, static("cc.EaseSineIn:create", 0, 1)},
  {function() cc.EaseBezierAction:create(move()):setBezierParamer(1, 2, 3) end,
   instance("cc.EaseBezierAction:setBezierParamer", 3, 4)},
  {function() cc.EaseElasticIn:create(move()):initWithAction() end, instance("cc.EaseElastic:initWithAction", 0, 1)},
  {function() cc.RotateBy:create(2, true) end, bare("cc.RotateBy:create", 2, 2)},
  {function() cc.RotateBy:create(2) end, bare("cc.RotateBy:create", 1, 2)},
  {function() cc.ScaleTo:create(1, 2, 3, 4, 5) end, bare("cc.ScaleTo:create", 5, 4)},
  {function() cc.RotateTo:new():initWithDuration(1) end, instance("cc.RotateTo:initWithDuration", 1, 3)},
  {function() cc.RemoveSelf:create(true, 1) end, static("cc.RemoveSelf:create", 2, 0)},
  {function() cc.Sequence:new():init(move()) end, invalid("lua_cc_Sequence_init")},
  {function() cc.Spawn:new():init(nil) end, invalid("lua_cc_Spawn_init")},
  {function() cc.RepeatForever:new():initWithAction(node) end, invalid("lua_cc_RepeatForever_initWithAction")},
  {function() cc.FiniteTimeAction.getDuration(node) end, "cc.FiniteTimeAction:getDuration: self is not a valid cc.FiniteTimeAction object"},
}
for i, case in ipairs(refused) do
  expect_error(case[1], case[2], "refused call " .. i)
end

-- Calls that pass.
expect_eq(tolua.type(cc.ActionFloat:create(1, 0, 100, function() end)), "cc.ActionFloat", "ActionFloat with a function")
expect_eq(tolua.type(cc.ActionFloat:create(1, 0, 100, nil)), "cc.ActionFloat", "ActionFloat with nil")
expect_eq(tolua.type(cc.ActionFloat:create(1, 0, 100, 5)), "cc.ActionFloat", "ActionFloat with a number")
local camera = cc.ActionCamera:new()
expect_true(rawequal(camera:setEye({x = 1, y = 2, z = 3}), camera), "setEye with a table returns the action")
expect_eq(camera:getEye().z, 3, "the eye set from a table")
expect_true(rawequal(camera:setEye(4, 5, 6), camera), "setEye with three numbers")
expect_eq(camera:getEye().x, 4, "the eye set from numbers")
expect_eq(tolua.type(cc.Hide:create()), "cc.Hide", "Hide:create")
expect_eq(cc.EaseRateAction.new, nil, "EaseRateAction has no new")
expect_eq(cc.CardinalSplineTo.create, nil, "CardinalSplineTo has no create")
expect_eq(cc.Hide:create():getDuration(), 0, "an instant action reaches the methods of cc.FiniteTimeAction")
expect_eq(cc.CardinalSplineTo:new():getPoints(), nil, "a spline made by new has no points")
local spline = cc.CardinalSplineBy:create(1, {{x = 0, y = 0}, {x = 1, y = 1}}, 0.5)
expect_true(rawequal(spline:getPoints(), spline), "a point array has no Lua class: the call yields the action")
expect_eq(cc.CardinalSplineTo:new():initWithDuration(1, nil, 0.5), false, "a null point array is refused")
expect_eq(cc.CatmullRomTo:create(1, {{x = 0, y = 0}}):initWithDuration(1, nil), false, "also by Catmull-Rom")
expect_eq(cc.Sequence:new():init({move(), 5, move()}), true, "Sequence:init skips what is not an action")
expect_eq(cc.Spawn:new():initWithTwoActions(move(), cc.DelayTime:create(2)), true, "Spawn:initWithTwoActions")
local speed = cc.Speed:create(move(), 2)
expect_true(rawequal(speed:setInnerAction(move()), speed), "setInnerAction returns the action")
local targeted = cc.TargetedAction:create(nil, move())
expect_eq(targeted:getForcedTarget(), nil, "a nil target passes as null")
expect_true(rawequal(targeted:setForcedTarget(node), targeted), "setForcedTarget returns the action")
expect_true(rawequal(targeted:getForcedTarget(), node), "the forced target")

-- Bytes and 16-bit values reach the engine truncated.
node:setOpacity(255)
node:runAction(cc.FadeTo:create(0.1, 300))
frames(2)
expect_eq(node:getOpacity(), 44, "FadeTo with 300 fades to 44")
node:setColor({r = 0, g = 0, b = 0})
node:runAction(cc.TintTo:create(0.1, 300, 0, 0))
frames(2)
expect_eq(node:getColor().r, 44, "TintTo with 300 tints to 44")
node:runAction(cc.TintTo:create(0.1, {r = 255, g = 0, b = 0}))
frames(2)
expect_eq(node:getColor().r, 255, "TintTo with a colour table")
node:runAction(cc.TintBy:create(0.1, -100, 0, 0))
frames(2)
expect_eq(node:getColor().r, 155, "TintBy with -100")

-- RemoveSelf cleans up by default and not with false.
local kept = cc.Node:create()
kept:retain()
node:addChild(kept)
kept:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 10)))
kept:runAction(cc.RemoveSelf:create(false))
frames(1)
expect_eq(kept:getParent(), nil, "RemoveSelf(false) removes")
expect_eq(kept:getNumberOfRunningActions(), 1, "but leaves the other actions")
kept:stopAllActions()
kept:release()
local cleaned = cc.Node:create()
cleaned:retain()
node:addChild(cleaned)
cleaned:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 10)))
cleaned:runAction(cc.RemoveSelf:create())
frames(1)
expect_eq(cleaned:getParent(), nil, "RemoveSelf() removes")
expect_eq(cleaned:getNumberOfRunningActions(), 0, "and cleans up")
cleaned:release()
node:removeFromParent()
test_done()
