-- Numbers the engine could not hold: enumerations without a fixed type
-- outside their range (navigation, rich text, timeline frames), and numbers
-- Detour would turn into endless cell walks. Each is refused with an error.
-- Enumerations without a fixed type are read only inside their range.
local agent, obstacle = cc.NavMeshAgent:new(), cc.NavMeshObstacle:new()
local rich, frame = ccui.RichText:new(), ccs.TextureFrame:new()
local enums = {
  {"agent sync flag", function(v) agent:setSyncFlag(v) end, function() return agent:getSyncFlag() end,
   "lua_cc_navmesh_NavMeshAgent_setSyncFlag", {46, -1, 0 / 0, 2 ^ 40}, 3},
  {"obstacle sync flag", function(v) obstacle:setSyncFlag(v) end, function() return obstacle:getSyncFlag() end,
   "lua_cc_navmesh_NavMeshObstacle_setSyncFlag", {4, -2 ^ 31}, 2},
  {"wrap mode", function(v) rich:setWrapMode(v) end, function() return rich:getWrapMode() end,
   "lua_cc_ui_RichText_setWrapMode", {60, 2, -1}, 1},
  {"tween type", function(v) frame:setTweenType(v) end, function() return frame:getTweenType() end,
   "lua_cc_studio_Frame_setTweenType", {0 / 0, 1 / 0, 10001, -2}, 5},
}
for _, row in ipairs(enums) do
  local label, set, get, binding, refused, accepted = unpack(row)
  set(accepted)
  for _, value in ipairs(refused) do
    expect_error(function() set(value) end, "invalid arguments in function '" .. binding .. "'",
      label .. " " .. tostring(value))
  end
  expect_eq(get(), accepted, label .. ": the last value accepted")
  set(accepted + 0.75)
  expect_eq(get(), accepted, label .. ": a fraction is truncated")
end

-- Numbers Detour would turn into endless cell walks, or whose squares and
-- products near the float's range, are refused, through the generated
-- setters and the hand-written create and move alike: the error is the text.
local size, speed = "must be a finite number up to 1000", "must be a finite number from 0 to 1000000"
local refused = {
  {function() agent:setRadius(1 / 0) end, "the agent radius " .. size},
  {function() agent:setMaxSpeed(0 / 0) end, "the maximum speed " .. speed},
  {function() agent:setMaxAcceleration(-1) end, "the maximum acceleration " .. speed},
  {function() agent:setSeparationWeight(1e7) end, "the separation weight " .. speed},
  {function() cc.NavMeshObstacle:create(1 / 0, 1) end, "the obstacle radius and height must be finite numbers up to 1000"},
  {function() agent:move({x = 0 / 0, y = 0, z = 0}) end, "the destination must be a finite vector"},
  {function() cc.NavMeshAgent:create({radius = 0 / 0}) end, "the agent radius " .. size},
  {function() cc.NavMeshAgent:create({height = math.huge}) end, "the agent height " .. size},
  {function() cc.NavMeshAgent:create({maxSpeed = -2 ^ 53}) end, "the maximum speed " .. speed},
  {function() cc.NavMesh:new():update(0 / 0) end, "the time step must be a finite number not below 0"},
  {function() cc.NavMesh:new():update(-1) end, "the time step must be a finite number not below 0"},
}
for i, row in ipairs(refused) do
  expect_error(row[1], row[2], "navigation number " .. i)
end

test_done()
