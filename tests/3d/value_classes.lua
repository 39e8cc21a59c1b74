-- cc.AABB, cc.OBB and cc.Ray: construction, vector fields, box and ray
-- arithmetic and the exact error texts.
local function near(a, b) return math.abs(a - b) < 1e-4 end
local function same_vec(v, x, y, z) return near(v.x, x) and near(v.y, y) and near(v.z, z) end
local function translation(x, y, z)
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}
end

local function axis_aligned_boxes()
  local box = cc.AABB:new()
  expect_true(box:isEmpty(), "new box is empty")
  box:set({x = 0, y = 0, z = 0}, {x = 1, y = 1, z = 1})
  expect_true(same_vec(box:getCenter(), 0.5, 0.5, 0.5), "centre")
  expect_true(not box:containPoint({x = 1.5, y = 0.5, z = 0.5}), "outside")
  box._max = {x = 2, y = 1, z = 1}
  expect_true(box:containPoint({x = 1.5, y = 0.5, z = 0.5}), "setting _max grows the box")
  local first, second = box._max, box._max
  expect_true(first ~= second and same_vec(first, 2, 1, 1), "each read is a new table")
  first.x = 9
  expect_true(same_vec(box._max, 2, 1, 1), "changing the table leaves the box")
  box:transform(translation(10, 0, 0))
  expect_true(same_vec(box._min, 10, 0, 0), "transformed")
  expect_eq(box:reset(), box, "reset returns the box")
  expect_true(box:isEmpty(), "reset empties")
  expect_eq(box:getCorners(nil), nil, "a nil destination does nothing")
  expect_eq(box:containPoint("x"), nil, "a point that does not read gives nothing")
  expect_true(cc.AABB:new({x = -1, y = -1, z = -1}, {x = 1, y = 1, z = 1}):containPoint({x = 0, y = 0, z = 0}),
              "new with corners")
  expect_error(function() cc.AABB:new(1) end, "cc.AABB:AABB has wrong number of arguments: 1, was expecting 0 \n",
               "new count")
  expect_error(function() box:set({}) end, "cc.AABB:set has wrong number of arguments: 1, was expecting 2 \n",
               "set count")
end

local function oriented_boxes()
  local unit = cc.OBB:new(cc.AABB:new({x = -1, y = -1, z = -1}, {x = 1, y = 1, z = 1}))
  expect_true(same_vec(unit._extents, 1, 1, 1), "extents of the aligned box")
  expect_true(unit:containPoint({x = 0.9, y = -0.9, z = 0}), "inside")
  local corners = unit:getCorners({{x = 7, y = 7, z = 7}})
  expect_eq(#corners, 8, "eight corners for a short table")
  expect_true(same_vec(corners[1], -1, 1, 1) and same_vec(corners[7], -1, -1, -1), "corner order")
  local long = {}
  for i = 1, 10 do long[i] = {x = i, y = 0, z = 0} end
  corners = unit:getCorners(long)
  expect_eq(#corners, 10, "a longer table keeps its length")
  expect_true(same_vec(corners[10], 10, 0, 0), "entries past the eighth are kept")
  expect_error(function() unit:getCorners({}) end, "Table's len equal 0", "empty table")
  local far = cc.OBB:new()
  far:set({x = 5, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, {x = 0, y = 0, z = 1},
          {x = 1, y = 1, z = 1})
  expect_eq(unit:intersects(far), false, "apart")
  far:transform(translation(-3.5, 0, 0))
  expect_eq(unit:intersects(far), true, "overlapping after a move")
  expect_eq(unit:intersects(5), nil, "another value gives nothing")
  expect_error(function() cc.OBB:new(nil, 3) end, "cc.OBB:OBB has wrong number of arguments: 2, was expecting 2 \n",
               "no points to fit")
end

local function rays()
  local box = cc.OBB:new(cc.AABB:new({x = -1, y = -1, z = -1}, {x = 1, y = 1, z = 1}))
  local ray = cc.Ray:new({x = -5, y = 0.5, z = 0.5}, {x = 2, y = 0, z = 0})
  expect_true(same_vec(ray._direction, 1, 0, 0), "the direction is normalised")
  local results = {n = select("#", ray:intersects(box)), ray:intersects(box)}
  expect_eq(results.n, 2, "two results")
  expect_eq(results[1], true, "hit")
  expect_true(near(results[2], 4), "distance")
  ray:set({x = -5, y = 3, z = 0}, {x = 1, y = 0, z = 0})
  local hit, distance = ray:intersects(box)
  expect_eq(hit, false, "passing above")
  expect_eq(distance, 0, "no distance for a miss")
  ray:transform(translation(0, -3, 0))
  expect_eq((ray:intersects(box)), true, "moved down onto the box")
  expect_error(function() cc.Ray:new({}) end, "cc.Ray:Ray has wrong number of arguments: 1, was expecting 0 \n",
               "new count")
end

-- A class's collector is for Lua's collector alone: called by a script, on
-- an object of another class or of its own, it raises and frees nothing.
local function collectors()
  local text = "a class's collector runs only when Lua collects an object it owns"
  local item = cc.MenuItem:new()
  expect_error(function() cc.Ray[".collector"](item) end, text, "Ray's collector on a menu item")
  local ray = cc.Ray:new({x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 1})
  expect_error(function() cc.Ray[".collector"](ray) end, text, "on a ray that Lua owns")
  expect_error(function() cc.Ray[".collector"]() end, text, "without an argument")
  item:setEnabled(false)
  expect_eq(item:isEnabled(), false, "the menu item lives on")
  ray:set({x = 1, y = 2, z = 3}, {x = 0, y = 0, z = 1})
  expect_true(same_vec(ray._origin, 1, 2, 3), "the ray lives on")
  ray = nil
  collectgarbage()
  -- Written over by a script, it still frees a ray as a ray (the sanitizer
  -- build reports a ray freed any other way).
  local original = cc.Ray[".collector"]
  cc.Ray[".collector"] = nil
  ray = cc.Ray:new({x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 1})
  ray = nil
  collectgarbage()
  cc.Ray[".collector"] = original
end

axis_aligned_boxes()
oriented_boxes()
rays()
collectors()
test_done()
