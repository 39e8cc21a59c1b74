-- The navigation-mesh classes from Lua: an agent walking around an obstacle
-- over frames with its move handler, the exact error texts, and the
-- conversions of the telling rows.
local function new_mesh()
  local mesh = cc.NavMesh:create(FIXTURES .. "grid.obj", FIXTURES .. "settings.json")
  expect_true(mesh ~= nil, "the grid builds")
  return mesh
end

local function with_component(component, position)
  local node = cc.Node:create()
  node:setPosition3D(position)
  node:addComponent(component)
  return node
end

local function scene_members()
  local scene = cc.Scene:create()
  expect_eq(scene:getNavMesh(), nil, "no mesh at first")
  local mesh = new_mesh()
  expect_eq(scene:setNavMesh(mesh), scene, "returns the scene")
  expect_eq(scene:getNavMesh(), mesh, "the mesh")
  expect_eq(scene:setNavMeshDebugCamera(nil), scene, "nil camera")
  expect_error(function() scene:setNavMesh(cc.Node:create()) end,
               "invalid arguments in function 'lua_cc_Scene_setNavMesh'", "a node is no mesh")
  expect_error(function() scene:setNavMeshDebugCamera(5) end,
               "invalid arguments in function 'lua_cc_Scene_setNavMeshDebugCamera'", "a number is no camera")
  expect_error(function() scene:getNavMesh(1) end,
               "cc.Scene:getNavMesh has wrong number of arguments: 1, was expecting 0 \n", "count")
  -- The scene steps its mesh: an agent moves with the scene's frames.
  local agent = cc.NavMeshAgent:create({maxSpeed = 5, maxAcceleration = 50})
  local walker = with_component(agent, {x = 0, y = 0, z = 0})
  mesh:addNavMeshAgent(agent)
  agent:move({x = 5, y = 0, z = 0})
  for _ = 1, 10 do scene:stepPhysicsAndNavigation(0.1) end
  expect_true(walker:getPosition3D().x > 1, "moved by the scene")
  scene:setNavMesh(nil)
  expect_eq(scene:getNavMesh(), nil, "cleared")
end


local function walk_around_obstacle()
  local mesh = new_mesh()
  mesh:addNavMeshObstacle(cc.NavMeshObstacle:create(2.5, 2))  -- no node: stands at the origin
  local agent = cc.NavMeshAgent:create({radius = 0.5, maxSpeed = 6, maxAcceleration = 30})
  local walker = with_component(agent, {x = -8, y = 0, z = 0})
  mesh:addNavMeshAgent(agent)
  local calls, last_time, closest = 0, 0, 100
  local seen_agent, arguments
  expect_eq(agent:move({x = 8, y = 0, z = 0}, function(...)
    calls = calls + 1
    arguments = select("#", ...)
    seen_agent, last_time = ...
  end), agent, "move returns the agent")
  for _ = 1, 600 do
    mesh:update(1 / 30)
    local at = walker:getPosition3D()
    closest = math.min(closest, math.sqrt(at.x * at.x + at.z * at.z))
  end
  local at = walker:getPosition3D()
  expect_true(math.abs(at.x - 8) < 0.2 and math.abs(at.z) < 0.2, "the node arrives")
  expect_true(closest > 2.5, "around the obstacle, closest " .. closest)
  expect_eq(arguments, 2, "the handler gets two arguments")
  expect_eq(seen_agent, agent, "the first is the agent")
  expect_true(math.abs(last_time - calls / 30) < 1e-3, "the second is the time since the move")
end

local function moves_and_handler_ids()
  local mesh = new_mesh()
  local agent = cc.NavMeshAgent:create({})
  with_component(agent, {x = 0, y = 0, z = 0})
  mesh:addNavMeshAgent(agent)
  local before = navmesh_probe.handlers()
  expect_eq(agent:move({x = 3, y = 0, z = 0}), agent, "a destination only")
  expect_eq(navmesh_probe.handlers(), before, "no handler filed")
  expect_error(function() agent:move("far") end,
               "invalid arguments in function 'lua_cc_navmesh_NavMeshAgent_move'", "destination not a table")
  expect_error(function() agent:move(5, function() end) end,
               "invalid arguments in function 'lua_cc_navmesh_NavMeshAgent_move'", "with a handler")
  expect_eq(navmesh_probe.handlers(), before, "the refused move's handler id is released")
  agent:move({x = 3, y = 0, z = 0}, function() end)
  expect_eq(navmesh_probe.handlers(), before + 1, "a move's handler is filed")
  expect_error(function() agent:move() end,
               "cc.NavMeshAgent:move has wrong number of arguments: 0, was expecting 1 \n", "count")
end

local function texts_and_conversions()
  expect_error(function() cc.NavMeshAgent:create(5) end,
               "invalid arguments in function 'lua_cc_navmesh_NavMeshAgent_create'", "create with a number")
  for _, params in ipairs({{radius = "wide"}, {maxSpeed = {}}, {updateFlags = true}}) do
    expect_error(function() cc.NavMeshAgent:create(params) end,
                 "invalid arguments in function 'lua_cc_navmesh_NavMeshAgent_create'", "a key of the wrong type")
  end
  expect_eq(cc.NavMeshAgent:create({radius = "1.5"}):getRadius(), 1.5, "a numeric string is a number")
  expect_error(function() cc.NavMeshAgent:create() end,
               "cc.NavMeshAgent:create has wrong number of arguments: 0, was expecting 1\n ", "create without")
  expect_error(function() cc.NavMeshObstacle:create(1) end,
               "cc.NavMeshObstacle:create has wrong number of arguments: 1, was expecting 2\n ", "obstacle count")
  local agent = cc.NavMeshAgent:create({})
  expect_true(math.abs(agent:getRadius() - 0.6) < 1e-6, "default radius")
  expect_eq(agent:getMaxSpeed(), 3.5, "default speed")
  agent:setObstacleAvoidanceType(259)
  expect_eq(agent:getObstacleAvoidanceType(), 3, "low 8 bits")
  expect_error(function() agent:setUserData() end,
               "cc.NavMeshAgent:setUserData has wrong number of arguments: 0, was expecting 1 \n", "user data count")
  expect_error(function() agent:setUserData({}) end,
               "invalid arguments in function 'lua_cc_navmesh_NavMeshAgent_setUserData'", "user data")
  expect_eq(agent:getSyncFlag(), 3, "node and agent sync both ways")
  agent:setSyncFlag(1)
  expect_eq(agent:getSyncFlag(), 1, "sync flag")
  local link = agent:getCurrentOffMeshLinkData()
  expect_eq(keys(link), "endPosition,startPosition", "link table")
  expect_eq(keys(agent:getVelocity()), "x,y,z", "velocity table")
  expect_eq(cc.NavMeshAgent:getNavMeshAgentComponentName(), "navMeshAgent", "agent component name")
  expect_eq(cc.NavMeshObstacle:getNavMeshObstacleComponentName(), "navMeshObstacle", "obstacle component name")
  local obstacle = cc.NavMeshObstacle:create(1.5, 3)
  expect_eq(obstacle:getRadius(), 1.5, "radius")
  expect_eq(obstacle:getHeight(), 3, "height")
  local mesh = new_mesh()
  expect_error(function() mesh:debugDraw(cc.Node:create()) end,
               "invalid arguments in function 'lua_cc_navmesh_NavMesh_debugDraw'", "debugDraw with a node")
  expect_eq(mesh:debugDraw(nil), mesh, "nil draws nothing")
  expect_eq(cc.NavMesh:create(FIXTURES .. "missing.obj", ""), nil, "no geometry")
  -- A mesh made by new has no geometry: it takes agents and obstacles and
  -- moves nothing.
  local bare = cc.NavMesh:new()
  local idle = cc.NavMeshAgent:create({})
  with_component(idle, {x = 1, y = 0, z = 1})
  bare:addNavMeshAgent(idle)
  bare:addNavMeshObstacle(cc.NavMeshObstacle:create(1, 1))
  idle:move({x = 5, y = 0, z = 5})
  expect_eq(bare:update(0.1), bare, "update")
  expect_eq(keys(idle:getVelocity()), "x,y,z", "no velocity")
  bare:removeNavMeshAgent(idle)
end

walk_around_obstacle()
scene_members()
moves_and_handler_ids()
texts_and_conversions()
test_done()
