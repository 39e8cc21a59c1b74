-- Numbers that chipmunk's assertions would abort the process on are refused
-- with a Lua error before they reach it; the world steps on afterwards, and
-- the engine's own infinity still serves as a mass.
local director = cc.Director:getInstance()
local function frames(n) for _ = 1, n do director:mainLoop(1 / 60) end end
local scene = cc.Scene:createWithPhysics()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
frames(1)
local world = scene:getPhysicsWorld()

local function placed(body, x)
  local node = cc.Node:create()
  node:setPosition(x, 100)
  node:setPhysicsBody(body)
  scene:addChild(node)
  return node
end
local body = cc.PhysicsBody:createBox({width = 10, height = 10})
local node = placed(body, 100)
local other = cc.PhysicsBody:createCircle(5)
placed(other, 200)
local spring = cc.PhysicsJointSpring:construct(body, other, {x = 0, y = 0}, {x = 0, y = 0}, 1, 1)
world:addJoint(spring)
frames(1)

local nan, inf = 0 / 0, math.huge
local finite, vector, positive = "must be a finite number", "must be a finite vector",
  "must be a finite number not below 0"
local rows = {
  {"create(math.huge)", function() cc.PhysicsBody:create(inf) end, "the mass " .. finite},
  {"create(1, nan)", function() cc.PhysicsBody:create(1, nan) end, "the moment " .. finite},
  {"createCircle(1/0)", function() cc.PhysicsBody:createCircle(1 / 0) end, "the radius " .. finite},
  {"applyTorque(0/0)", function() body:applyTorque(nan) end, "the torque " .. finite},
  {"setFriction(-1)", function() body:getFirstShape():setFriction(-1) end, "the friction " .. positive},
  {"setRestitution(-2^53)", function() body:getFirstShape():setRestitution(-2 ^ 53) end,
   "the restitution " .. positive},
  {"setMass(inf)", function() body:setMass(inf) end, "the mass " .. finite},
  {"setVelocity", function() body:setVelocity({x = nan, y = 0}) end, "the velocity " .. vector},
  {"applyImpulse", function() body:applyImpulse({x = 0, y = inf}) end, "the impulse " .. vector},
  {"applyForce offset", function() body:applyForce({x = 0, y = 1}, {x = nan, y = 0}) end, "the offset " .. vector},
  {"setAngularVelocity", function() body:setAngularVelocity(-inf) end, "the angular velocity " .. finite},
  {"setLinearDamping", function() body:setLinearDamping(nan) end, "the linear damping " .. finite},
  {"setVelocityLimit", function() body:setVelocityLimit(nan) end, "the velocity limit must be a number"},
  {"setPositionOffset", function() body:setPositionOffset({x = inf, y = 0}) end, "the position offset " .. vector},
  {"setRotationOffset", function() body:setRotationOffset(nan) end, "the rotation offset " .. finite},
  {"polygon point", function() cc.PhysicsBody:createPolygon({{x = 0, y = 0}, {x = inf, y = 0}, {x = 0, y = 1}}) end,
   "a point " .. vector},
  {"edge chain point", function() cc.PhysicsShapeEdgeChain:create({{x = 0, y = 0}, {x = nan, y = 0}}) end,
   "a point " .. vector},
  {"material restitution", function()
     cc.PhysicsBody:createBox({width = 1, height = 1}, {density = 1, restitution = -1, friction = 0})
   end, "the restitution " .. positive},
  {"material density", function() body:getFirstShape():setMaterial({density = nan, restitution = 0, friction = 0}) end,
   "the density " .. finite},
  {"box size", function() cc.PhysicsShapeBox:create({width = inf, height = 1}) end, "the size " .. vector},
  {"edge segment border", function() cc.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 1, y = 0}, {density = 0, restitution = 0, friction = 0}, nan) end,
   "the border " .. finite},
  {"world gravity", function() world:setGravity({x = 0, y = nan}) end, "the gravity " .. vector},
  {"world step", function() world:step(nan) end, "the time step " .. finite},
  {"world speed", function() world:setSpeed(inf) end, "the speed " .. finite},
  {"pin pivot", function() cc.PhysicsJointPin:construct(body, other, {x = nan, y = 0}) end, "the pivot " .. vector},
  {"limit maximum", function() cc.PhysicsJointLimit:construct(body, other, {x = 0, y = 0}, {x = 0, y = 0}, 0, inf) end,
   "the maximum " .. finite},
  {"spring stiffness", function() spring:setStiffness(nan) end, "the stiffness " .. finite},
  {"maximum force", function() spring:setMaxForce(-1) end, "the maximum force " .. positive},
  {"motor rate", function() cc.PhysicsJointMotor:construct(body, other, nan) end, "the rate " .. finite},
}
for _, row in ipairs(rows) do
  expect_error(row[2], row[3], row[1])
end

-- Nothing refused reached the bodies, the world or the joint.
expect_eq(body:getVelocity().x, 0, "velocity kept")
expect_eq(spring:getStiffness(), 1, "stiffness kept")
expect_eq(body:getFirstShape():getFriction(), 0.5, "friction kept")

-- A node placed at a non-finite point leaves its body where it was, and the
-- engine's infinite mass (the largest float) steps.
local largest = 3.4028234663852886e38  -- the engine's infinity: the largest float
node:setPosition(inf, nan)
other:setMass(largest)
frames(3)
expect_true(body:getPosition().x == body:getPosition().x and math.abs(body:getPosition().x) < 1e6,
  "the body stays finite")
expect_eq(other:getMass(), largest, "infinite mass kept")

-- A frame's step, however long, runs at most eight steps of 1/60 s and drops
-- the rest: a falling body gains the speed of that time at most.
local gravity = world:getGravity().y
for _, row in ipairs({{0.05, 0.05}, {1, 8 / 60}, {1e9, 8 / 60}, {3e38, 8 / 60}}) do
  local falling = cc.PhysicsBody:createBox({width = 10, height = 10})
  local holder = placed(falling, 400)
  scene:stepPhysicsAndNavigation(row[1])
  expect_true(math.abs(falling:getVelocity().y - gravity * row[2]) < 1e-3 * math.abs(gravity),
    "speed after a step of " .. row[1] .. " s: " .. falling:getVelocity().y)
  holder:removeFromParent()
end
-- A substep count past 16 is taken as 16: a frame stays bounded.
for _, row in ipairs({{1e9, 16}, {2 ^ 25, 16}, {16, 16}, {3, 3}, {0, 1}}) do
  world:setSubsteps(row[1])
  expect_eq(world:getSubsteps(), row[2], "substeps after setSubsteps(" .. row[1] .. ")")
end
frames(2)
test_done()
