-- Shared helpers of the action scripts: nodes in the running scene, frames of the main
-- loop and approximate comparisons.
local director = cc.Director:getInstance()
DT = 0.1

function stage()
  local node = cc.Node:create()
  test_scene:addChild(node)
  return node
end

-- Runs n frames of DT seconds. An action's first step starts its clock, so
-- an action run before frames(n + 1) has advanced n * DT seconds.
function frames(n)
  for _ = 1, n do director:mainLoop(DT) end
end

function near(actual, expected, label, tolerance)
  tolerance = tolerance or 1e-3
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    error(string.format("%s: expected %.5f, got %s", label, expected, tostring(actual)), 2)
  end
end
