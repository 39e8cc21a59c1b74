-- Numbers Bullet would carry on as NaN or infinity (a body dropped from the
-- simulation, a step count or a grid cell out of range, a zero axis made a
-- NaN frame) are refused with a Lua error before they reach it, through the
-- generated and the hand-written bindings alike; the world steps on.
local director = cc.Director:getInstance()
local function frames(n) for _ = 1, n do director:mainLoop(1 / 60) end end
local scene = cc.Scene:createWithPhysics()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
frames(1)
local world = scene:getPhysics3DWorld()

local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
local function body_at(y)
  local body = cc.Physics3DRigidBody:create({mass = 1, shape = cc.Physics3DShape:createSphere(0.5),
                                             originalTransform = at(0, y, 0)})
  world:addPhysics3DObject(body)
  return body
end
local body, other = body_at(5), body_at(8)
local hinge = cc.Physics3DHingeConstraint:create(body, {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 1})
local slider = cc.Physics3DSliderConstraint:create(body, other, at(0, 0, 0), at(0, 0, 0), true)
local cone = cc.Physics3DConeTwistConstraint:create(body, at(0, 0, 0))
local six = cc.Physics3D6DofConstraint:create(body, other, at(0, 0, 0), at(0, 0, 0), true)
local point = cc.Physics3DPointToPointConstraint:create(body, {x = 0, y = 0, z = 0})

local nan, inf = 0 / 0, math.huge
local v = function(x, y, z) return {x = x, y = y or 0, z = z or 0} end
local finite, vector, matrix = "must be a finite number", "must be a finite vector", "must be a finite matrix"
local positive = "must be a finite number not below 0"
local nan_matrix = at(0, nan, 0)
local rows = {
  -- shapes
  {"createSphere(nan)", function() cc.Physics3DShape:createSphere(nan) end, "the radius " .. finite},
  {"createBox inf", function() cc.Physics3DShape:createBox(v(inf, 1, 1)) end, "the extent " .. vector},
  {"createCapsule height", function() cc.Physics3DShape:createCapsule(1, -inf) end, "the height " .. finite},
  {"createCylinder radius", function() cc.Physics3DShape:createCylinder(nan, 1) end, "the radius " .. finite},
  {"initSphere", function() cc.Physics3DShape:new():initSphere(inf) end, "the radius " .. finite},
  {"createMesh vertex", function() cc.Physics3DShape:createMesh({v(0), v(1), v(0, nan)}, 1) end,
   "a vertex " .. vector},
  {"createHeightfield scale", function()
     cc.Physics3DShape:createHeightfield(2, 2, {0, 1, 1, 0}, nan, 0, 1, true, false)
   end, "the height scale " .. finite},
  {"createHeightfield height", function()
     cc.Physics3DShape:createHeightfield(2, 2, {0, inf, 1, 0}, 1, 0, 1, true, false)
   end, "a height " .. finite},
  {"createHeightfield minimum", function()
     cc.Physics3DShape:createHeightfield(2, 2, {0, 1, 1, 0}, 1, -inf, 1, true, false)
   end, "the minimum height " .. finite},
  {"createCompoundShape transform", function()
     cc.Physics3DShape:createCompoundShape({{cc.Physics3DShape:createSphere(1), nan_matrix}})
   end, "a child transform " .. matrix},
  -- bodies
  {"create mass inf", function() cc.Physics3DRigidBody:create({mass = inf}) end, "the mass " .. positive},
  {"create mass below 0", function() cc.Physics3DRigidBody:create({mass = -1}) end, "the mass " .. positive},
  {"create inertia", function() cc.Physics3DRigidBody:create({mass = 1, localInertia = v(-1, 1, 1)}) end,
   "the local inertia must be a finite vector without a part below 0"},
  {"create transform", function() cc.Physics3DRigidBody:create({mass = 1, originalTransform = nan_matrix}) end,
   "the original transform " .. matrix},
  {"sprite create", function() cc.PhysicsSprite3D:create("box.obj", {mass = nan}) end, "the mass " .. positive},
  {"sprite translation", function() cc.PhysicsSprite3D:create("box.obj", {mass = 1}, v(inf)) end,
   "the translation " .. vector},
  {"component rotation", function() cc.Physics3DComponent:create(body, v(0), {x = 0, y = 0, z = 0, w = nan}) end,
   "the rotation must be a finite quaternion"},
  {"applyForce", function() body:applyForce(v(1), v(nan)) end, "the relative position " .. vector},
  {"applyCentralImpulse", function() body:applyCentralImpulse(v(0, -inf)) end, "the impulse " .. vector},
  {"applyTorque", function() body:applyTorque(v(nan)) end, "the torque " .. vector},
  {"applyDamping", function() body:applyDamping(-1) end, "the time step " .. positive},
  {"setLinearVelocity", function() body:setLinearVelocity(v(inf)) end, "the linear velocity " .. vector},
  {"setAngularFactor", function() body:setAngularFactor(nan) end, "the angular factor " .. finite},
  {"setCenterOfMassTransform", function() body:setCenterOfMassTransform(nan_matrix) end,
   "the centre of mass transform " .. matrix},
  {"setDamping", function() body:setDamping(0, nan) end, "the angular damping " .. finite},
  {"setMassProps", function() body:setMassProps(-2 ^ 53, v(1, 1, 1)) end, "the mass " .. positive},
  {"setFriction", function() body:setFriction(-1) end, "the friction " .. positive},
  {"setRestitution", function() body:setRestitution(inf) end, "the restitution " .. positive},
  {"setCcdSweptSphereRadius", function() body:setCcdSweptSphereRadius(nan) end,
   "the swept sphere radius " .. positive},
  {"setGravity", function() body:setGravity(v(0, nan)) end, "the gravity " .. vector},
  -- world
  {"world gravity", function() world:setGravity(v(0, -inf)) end, "the gravity " .. vector},
  {"world step nan", function() world:stepSimulate(nan) end, "the time step " .. positive},
  {"world step below 0", function() world:stepSimulate(-1) end, "the time step " .. positive},
  {"rayCast", function() world:rayCast(v(0), v(0, nan), nil) end, "the end " .. vector},
  -- constraints
  {"hinge zero axis", function() cc.Physics3DHingeConstraint:create(body, v(0), v(0)) end,
   "the axis in A must be a finite vector other than zero"},
  {"hinge overflowing axis", function() cc.Physics3DHingeConstraint:create(body, v(0), v(1e30)) end,
   "the axis in A must be a finite vector other than zero"},
  {"hinge frame", function() cc.Physics3DHingeConstraint:create(body, nan_matrix) end, "frame A " .. matrix},
  {"hinge limit", function() hinge:setLimit(0, inf) end, "the upper limit " .. finite},
  {"hinge motor", function() hinge:enableAngularMotor(true, 1, -1) end, "the maximum motor impulse " .. positive},
  {"hinge axis", function() hinge:setAxis(v(nan)) end, "the axis " .. vector},
  {"hinge angle", function() hinge:getHingeAngle(at(0, 0, 0), nan_matrix) end, "frame B " .. matrix},
  {"slider limit", function() slider:setUpperLinLimit(nan) end, "UpperLinLimit " .. finite},
  {"slider frames", function() slider:setFrames(nan_matrix, at(0, 0, 0)) end, "frame A " .. matrix},
  {"cone limit", function() cone:setLimit(1, 1, nan) end, "the twist span " .. finite},
  {"cone point", function() cone:GetPointForAngle(inf, 1) end, "the angle " .. finite},
  {"six limit", function() six:setLinearLowerLimit(v(-inf)) end, "the linear lower limit " .. vector},
  {"pivot", function() point:setPivotPointInA(v(nan)) end, "the pivot in A " .. vector},
  {"breaking impulse", function() point:setBreakingImpulse(nan) end, "the breaking impulse must be a number not below 0"},
  {"solver iterations", function() point:setOverrideNumSolverIterations(2 ^ 31 - 1) end,
   "the solver iteration count must be at most 1000"},
}
for _, row in ipairs(rows) do
  expect_error(row[2], row[3], row[1])
end

-- An infinite breaking impulse never breaks; the world's default count
-- (below 0) and counts up to 1000 pass.
point:setBreakingImpulse(inf)
expect_eq(point:getBreakingImpulse(), inf, "an infinite breaking impulse")
point:setOverrideNumSolverIterations(-1)
point:setOverrideNumSolverIterations(1000)
expect_eq(point:getOverrideNumSolverIterations(), 1000, "a count of 1000")

-- Nothing refused reached the bodies; a node placed at a non-finite point
-- leaves its body where it was; a step longer than a second is cut to one.
expect_eq(body:getFriction(), 0.5, "friction kept")
expect_eq(body:getLinearVelocity().x, 0, "velocity kept")
local node = cc.Node:create()
scene:addChild(node)
local component = cc.Physics3DComponent:create(other)
node:addComponent(component)
component:setSyncFlag(1)  -- the node moves the body
node:setPosition3D(v(nan, 0, 0))
world:stepSimulate(1e30)
frames(2)
local y = body:getWorldTransform()[14]
expect_true(y == y and y < 5, "the world steps on: the body falls")
local x = other:getWorldTransform()[13]
expect_true(x == x, "the body of a node at NaN stays finite")
test_done()
