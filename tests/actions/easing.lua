-- Each ease at the quarter points against its formula, written out here: the
-- eased action moves a node by 1000 along x, started and updated directly.
dofile("common.lua")

local pi, sin, cos, sqrt = math.pi, math.sin, math.cos, math.sqrt
local function bounce(t)
  if t < 1 / 2.75 then return 7.5625 * t * t end
  if t < 2 / 2.75 then t = t - 1.5 / 2.75; return 7.5625 * t * t + 0.75 end
  if t < 2.5 / 2.75 then t = t - 2.25 / 2.75; return 7.5625 * t * t + 0.9375 end
  t = t - 2.625 / 2.75
  return 7.5625 * t * t + 0.984375
end
local function elastic_out(t, p) return 2 ^ (-10 * t) * sin((t - p / 4) * 2 * pi / p) + 1 end
local function elastic_in(t, p) t = t - 1; return -(2 ^ (10 * t)) * sin((t - p / 4) * 2 * pi / p) end
local o = 1.70158
local function power_in_out(n)
  return function(t)
    t = t * 2
    if t < 1 then return 0.5 * t ^ n end
    return 1 - 0.5 * (2 - t) ^ n
  end
end

local curves = {
  {"EaseSineIn", function(t) return 1 - cos(t * pi / 2) end},
  {"EaseSineOut", function(t) return sin(t * pi / 2) end},
  {"EaseSineInOut", function(t) return -0.5 * (cos(pi * t) - 1) end},
  {"EaseExponentialIn", function(t) return 2 ^ (10 * (t - 1)) - 0.001 end},
  {"EaseExponentialOut", function(t) return 1 - 2 ^ (-10 * t) end},
  {"EaseExponentialInOut", function(t)
    if t < 0.5 then return 0.5 * 2 ^ (10 * (2 * t - 1)) end
    return 0.5 * (2 - 2 ^ (-10 * (2 * t - 1)))
  end},
  {"EaseQuadraticActionIn", function(t) return t ^ 2 end},
  {"EaseQuadraticActionOut", function(t) return 1 - (1 - t) ^ 2 end},
  {"EaseQuadraticActionInOut", power_in_out(2)},
  {"EaseCubicActionIn", function(t) return t ^ 3 end},
  {"EaseCubicActionOut", function(t) return 1 - (1 - t) ^ 3 end},
  {"EaseCubicActionInOut", power_in_out(3)},
  {"EaseQuarticActionIn", function(t) return t ^ 4 end},
  {"EaseQuarticActionOut", function(t) return 1 - (1 - t) ^ 4 end},
  {"EaseQuarticActionInOut", power_in_out(4)},
  {"EaseQuinticActionIn", function(t) return t ^ 5 end},
  {"EaseQuinticActionOut", function(t) return 1 - (1 - t) ^ 5 end},
  {"EaseQuinticActionInOut", power_in_out(5)},
  {"EaseCircleActionIn", function(t) return 1 - sqrt(1 - t * t) end},
  {"EaseCircleActionOut", function(t) return sqrt(1 - (t - 1) ^ 2) end},
  {"EaseCircleActionInOut", function(t)
    t = t * 2
    if t < 1 then return -0.5 * (sqrt(1 - t * t) - 1) end
    t = t - 2
    return 0.5 * (sqrt(1 - t * t) + 1)
  end},
  {"EaseBackIn", function(t) return t * t * ((o + 1) * t - o) end},
  {"EaseBackOut", function(t) t = t - 1; return t * t * ((o + 1) * t + o) + 1 end},
  {"EaseBackInOut", function(t)
    local s = o * 1.525
    t = t * 2
    if t < 1 then return t * t * ((s + 1) * t - s) / 2 end
    t = t - 2
    return t * t * ((s + 1) * t + s) / 2 + 1
  end},
  {"EaseBounceIn", function(t) return 1 - bounce(1 - t) end},
  {"EaseBounceOut", bounce},
  {"EaseBounceInOut", function(t)
    if t < 0.5 then return (1 - bounce(1 - 2 * t)) * 0.5 end
    return bounce(2 * t - 1) * 0.5 + 0.5
  end},
  {"EaseElasticIn", function(t) return elastic_in(t, 0.3) end},
  {"EaseElasticOut", function(t) return elastic_out(t, 0.3) end},
  {"EaseElasticInOut", function(t)
    local p = 0.3
    t = t * 2 - 1
    if t < 0 then return -0.5 * 2 ^ (10 * t) * sin((t - p / 4) * 2 * pi / p) end
    return 2 ^ (-10 * t) * sin((t - p / 4) * 2 * pi / p) * 0.5 + 1
  end},
}

local node = stage()

-- Starts the ease on the node at x = 0 and returns the x it gives at t.
local function eased_x(ease, t)
  node:setPositionX(0)
  ease:startWithTarget(node)
  ease:update(t)
  return node:getPositionX() / 1000
end

local function move() return cc.MoveBy:create(1, {x = 1000, y = 0}) end

for _, case in ipairs(curves) do
  local class, formula = cc[case[1]], case[2]
  local ease = class:create(move())
  expect_eq(tolua.type(ease), "cc." .. case[1], case[1] .. " create")
  for _, t in ipairs({0.25, 0.5, 0.75}) do
    near(eased_x(ease, t), formula(t), string.format("%s at %.2f", case[1], t), 1e-4)
  end
  near(eased_x(ease, 1), 1, case[1] .. " ends at 1", 1e-3)
  ease:stop()
end

-- Rates, the elastic period and the Bezier curve.
for _, t in ipairs({0.25, 0.5, 0.75}) do
  near(eased_x(cc.EaseIn:create(move(), 3), t), t ^ 3, "EaseIn rate 3", 1e-4)
  near(eased_x(cc.EaseOut:create(move(), 3), t), t ^ (1 / 3), "EaseOut rate 3", 1e-4)
  near(eased_x(cc.EaseInOut:create(move(), 2), t), power_in_out(2)(t), "EaseInOut rate 2", 1e-4)
  near(eased_x(cc.EaseElasticOut:create(move(), 0.45), t), elastic_out(t, 0.45), "EaseElasticOut period 0.45", 1e-4)
  local bezier = cc.EaseBezierAction:create(move())
  expect_true(rawequal(bezier:setBezierParamer(0, 0.2, 0.9, 1), bezier), "setBezierParamer returns the action")
  local u = 1 - t
  near(eased_x(bezier, t), 3 * 0.2 * t * u * u + 3 * 0.9 * t * t * u + t ^ 3, "EaseBezierAction", 1e-4)
end
local rate = cc.EaseRateAction:create(move(), 2.5)
near(rate:getRate(), 2.5, "EaseRateAction keeps its rate")
local elastic = cc.EaseElasticIn:create(move())
near(elastic:getPeriod(), 0.3, "the default period")
expect_true(rawequal(elastic:setPeriod(0.5), elastic), "setPeriod returns the action")
near(elastic:getPeriod(), 0.5, "setPeriod")
near(eased_x(elastic, 0.75), elastic_in(0.75, 0.5), "the period set is used")
expect_eq(tolua.type(elastic:getInnerAction()), "cc.MoveBy", "the inner action")

-- An ease's reverse eases the reversed action along the mirrored curve.
local reversed = cc.EaseSineIn:create(move()):reverse()
expect_eq(tolua.type(reversed), "cc.EaseSineOut", "EaseSineIn reverses to EaseSineOut")
near(eased_x(reversed, 0.5), -sin(0.5 * pi / 2), "the reversed move, eased out")

-- Eases run by the action manager over frames too.
node:setPositionX(0)
node:runAction(cc.EaseQuadraticActionIn:create(cc.MoveBy:create(1, {x = 100, y = 0})))
frames(6)
near(node:getPositionX(), 25, "quadratic ease halfway over frames")
frames(5)
near(node:getPositionX(), 100, "and at the end")
node:removeFromParent()
test_done()
