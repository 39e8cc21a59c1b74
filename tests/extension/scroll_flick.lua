-- The extension scroll view after a flick: the container carries on past
-- where the finger let go, slowing frame by frame, and comes to rest inside
-- its bounds; a bounceable view may run past a bound by the inset and
-- springs back; an animated offset arrives over frames. The view spans GL
-- (100, 100) to (300, 200) over a content of 600 x 100 (offsets -400 .. 0);
-- frame y = 320 - GL y.
local function flick_view(bounceable)
  local view = cc.ScrollView:create({width = 200, height = 100})
  view:setPosition({x = 100, y = 100})
  view:setDirection(0) -- horizontal
  ext.resize(view, 600, 100)
  view:setBounceable(bounceable)
  scene:addChild(view)
  return view
end

-- Fast moves to the left, one a frame, then the finger lifts.
local function flick(from, step, moves)
  input.touch("began", 1, from, 170)
  for i = 1, moves do
    input.touch("moved", 1, from - step * i, 170)
    input.frames(1)
  end
  input.touch("ended", 1, from - step * moves, 170)
end

local function x_of(view) return view:getContentOffset().x end

-- Inside the bounds: keeps moving the same way after release, slower each
-- frame, and stops where the last moves would carry it.
local view = flick_view(false)
view:setContentOffset({x = -100, y = 0})
flick(280, 10, 3)
local released = x_of(view)
expect_eq(released, -120, "the drag's own move (the first move only starts it)")
input.frames(1)
local first = x_of(view)
input.frames(1)
local second = x_of(view)
expect_true(first < released, "moves on after release: " .. first)
expect_true(released - first > first - second and first - second > 0,
  string.format("slows down: steps %.2f then %.2f", released - first, first - second))
input.frames(200)
local rest = x_of(view)
expect_true(rest < -200 and rest >= -400, "came to rest well past the release point: " .. rest)
input.frames(10)
expect_eq(x_of(view), rest, "at rest")
view:removeFromParent()

-- Not bounceable: a hard flick stops at the bound.
view = flick_view(false)
view:setContentOffset({x = -300, y = 0})
flick(280, 40, 3)
input.frames(200)
expect_eq(x_of(view), -400, "held at the lowest offset")
view:removeFromParent()

-- Bounceable: runs past the bound (at most by the inset, a fifth of the
-- view's width), then springs back onto it.
view = flick_view(true)
view:setContentOffset({x = -300, y = 0})
flick(280, 40, 3)
local lowest = x_of(view)
for _ = 1, 30 do
  input.frames(1)
  lowest = math.min(lowest, x_of(view))
end
expect_true(lowest < -400 and lowest >= -440, "ran past the bound within the inset: " .. lowest)
input.frames(60)
expect_eq(x_of(view), -400, "sprang back onto the bound")

-- A new touch stops the glide where it is.
view:setContentOffset({x = -100, y = 0})
flick(280, 10, 3)
input.frames(2)
input.touch("began", 2, 200, 170)
local caught = x_of(view)
input.frames(20)
expect_eq(x_of(view), caught, "a touch stops the glide")
input.touch("ended", 2, 200, 170)

-- setContentOffset(offset, true) animates toward the offset.
view:setContentOffset({x = -250, y = 0}, true)
input.frames(2)
local moving = x_of(view)
expect_true(moving < -100 and moving > -250, "animated: on its way " .. moving)
input.frames(30)
expect_eq(x_of(view), -250, "animated: arrived")
view:removeFromParent()

test_done()
