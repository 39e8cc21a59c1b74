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

-- Numbers Detour would turn into endless cell walks are refused.
local refused = {
  {function() agent:setRadius(1 / 0) end, "the agent radius must be a finite number up to 1000"},
  {function() agent:setMaxSpeed(0 / 0) end, "the maximum speed must be a finite number"},
  {function() cc.NavMeshObstacle:create(1 / 0, 1) end, "the obstacle radius and height must be finite numbers up to 1000"},
  {function() agent:move({x = 0 / 0, y = 0, z = 0}) end, "the destination must be a finite vector"},
}
for i, row in ipairs(refused) do
  expect_error(row[1], row[2], "navigation number " .. i)
end

test_done()
