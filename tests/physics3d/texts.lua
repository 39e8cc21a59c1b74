-- The exact texts, defaults and edge cases of the 3D-physics bindings.
local registry = debug.getregistry()
local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
local identity = at(0, 0, 0)
local function same_numbers(a, b)
  for i = 1, 16 do if math.abs(a[i] - b[i]) > 1e-5 then return false end end
  return true
end

-- Classes: bases, no new on the two abstract ones.
do
  expect_true(rawget(registry["cc.Physics3DObject"], "new") == nil, "cc.Physics3DObject has no new")
  expect_true(rawget(registry["cc.Physics3DConstraint"], "new") == nil, "cc.Physics3DConstraint has no new")
  expect_true(getmetatable(registry["cc.Physics3DRigidBody"]) == registry["cc.Physics3DObject"], "body base")
  expect_true(getmetatable(registry["cc.Physics3DComponent"]) == registry["cc.Component"], "component base")
  expect_true(getmetatable(registry["cc.PhysicsSprite3D"]) == registry["cc.Sprite3D"], "sprite base")
  expect_true(getmetatable(registry["cc.Physics3DHingeConstraint"]) == registry["cc.Physics3DConstraint"],
    "hinge base")
end

-- Objects made by new: their constraint types, and no Bullet objects.
do
  expect_cases("constraint type after new", {
    {"Physics3DPointToPointConstraint", 1}, {"Physics3DHingeConstraint", 2}, {"Physics3DSliderConstraint", 3},
    {"Physics3DConeTwistConstraint", 4}, {"Physics3D6DofConstraint", 5},
  }, function(class) return cc[class]:new():getConstraintType() end)
  local hinge = cc.Physics3DHingeConstraint:new()
  expect_eq(hinge:getbtContraint(), nil, "no Bullet constraint")
  expect_eq(hinge:getBodyA(), nil, "no body")
  hinge:setLimit(0, 1)
  expect_eq(hinge:getHingeAngle(), 0, "angle of a constraint without Bullet object")
  expect_eq(cc.Physics3DRigidBody:new():getRigidBody(), nil, "no Bullet body")
  local shape = cc.Physics3DShape:new()
  expect_eq(shape:getbtShape(), nil, "no Bullet shape")
  expect_eq(shape:initSphere(1), true, "a shape made by new takes its first init")
  expect_eq(shape:initBox({x = 1, y = 1, z = 1}), false, "and no second: bodies may use it")
  expect_eq(shape:getShapeType(), 2, "still the sphere")
  local world = cc.Physics3DWorld:new()
  local g = world:getGravity()
  expect_true(g.x == 0 and math.abs(g.y + 9.8) < 1e-5 and g.z == 0, "a new world has the default gravity")
end

-- Members without a working conversion.
do
  local body = cc.Physics3DRigidBody:new()
  expect_error(function() body:init({mass = 1}) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DRigidBody_init'", "init with one argument")
  expect_error(function() body:init() end,
    "cc.Physics3DRigidBody:init has wrong number of arguments: 0, was expecting 1 \n", "init without")
  expect_error(function() body:setUserData(1) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DObject_setUserData'", "object user data")
  expect_error(function() cc.Physics3DSliderConstraint:new():setUserData(nil) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DConstraint_setUserData'", "constraint user data")
  expect_error(function() cc.Physics3DShape:createConvexHull({}, 0) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DShape_createConvexHull'", "hull from a table")
  expect_eq(cc.Physics3DShape:createConvexHull(nil, 0), nil, "hull from nil: no shape")
  expect_eq(cc.Physics3DShape:createConvexHull(nil, 5), nil, "nil and a count: no shape, nothing read")
  expect_error(function() cc.Physics3DWorld:new():debugDraw({}) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DWorld_debugDraw'", "debugDraw with a table")
end

-- Two-signature members raise the count text even for a right count.
do
  local a = cc.Physics3DRigidBody:create({mass = 1, shape = cc.Physics3DShape:createSphere(1)})
  local b = cc.Physics3DRigidBody:create({mass = 1, shape = cc.Physics3DShape:createSphere(1), originalTransform = at(3, 0, 0)})
  local joint = cc.Physics3DPointToPointConstraint:create(a, b, {x = 1.5, y = 0, z = 0}, {x = -1.5, y = 0, z = 0})
  local other = cc.Physics3DPointToPointConstraint:create(a, {x = 0, y = 1, z = 0})
  expect_true(rawequal(joint:getBodyB(), b), "point-to-point bodies")
  a:addConstraint(joint)
  a:addConstraint(other)
  expect_eq(a:getConstraintCount(), 2, "two constraints")
  expect_eq(tolua.type(a:getConstraint(1)), "cc.Physics3DPointToPointConstraint", "listed under its own class")
  a:removeConstraint(0)
  expect_true(rawequal(a:getConstraint(0), other), "index 0 removed")
  a:removeConstraint(other)
  expect_eq(a:getConstraintCount(), 0, "constraint object removed")
  expect_error(function() a:removeConstraint("x") end,
    "cc.Physics3DRigidBody:removeConstraint has wrong number of arguments: 1, was expecting 1 \n", "removeConstraint")
  a:setAngularFactor(2)
  local f = a:getAngularFactor()
  expect_true(f.x == 2 and f.y == 2 and f.z == 2, "the number form")
  a:setAngularFactor({x = 1, z = 3})
  f = a:getAngularFactor()
  expect_true(f.x == 1 and f.y == 0 and f.z == 3, "the vector form, an absent key 0")
  expect_error(function() a:setAngularFactor("x") end,
    "cc.Physics3DRigidBody:setAngularFactor has wrong number of arguments: 1, was expecting 1 \n", "setAngularFactor")
  expect_error(function() cc.Physics3DPointToPointConstraint:new():init(a) end,
    "cc.Physics3DPointToPointConstraint:init has wrong number of arguments: 1, was expecting 2 \n", "p2p init")
  expect_eq(cc.Physics3DPointToPointConstraint:new():init(a, {x = 1, y = 0, z = 0}), true, "p2p init with one body")
end

-- The hinge's create overloads.
do
  local body = cc.Physics3DRigidBody:create({mass = 1, shape = cc.Physics3DShape:createSphere(1)})
  local frame = at(1, 2, 3)
  local by_vectors = cc.Physics3DHingeConstraint:create(body, {x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0})
  local a_frame = by_vectors:getAFrame()
  expect_true(a_frame[13] == 1 and a_frame[14] == 0, "pivot and axis: the vector overload")
  expect_eq(by_vectors:getBodyB(), nil, "one body")
  local by_matrix = cc.Physics3DHingeConstraint:create(body, frame, true)
  expect_true(same_numbers(by_matrix:getAFrame(), frame), "a matrix and true: the matrix overload")
  -- Two arrays read as zero vectors: a zero axis has no direction (Bullet
  -- would build a NaN frame from it).
  expect_error(function() cc.Physics3DHingeConstraint:create(body, frame, frame) end,
    "the axis in A must be a finite vector other than zero", "two arrays read as zero vectors")
  local two = cc.Physics3DHingeConstraint:create(body, body, frame, identity)
  expect_true(same_numbers(two:getAFrame(), frame) and rawequal(two:getBodyB(), body), "two-body matrix overload")
  expect_eq(cc.Physics3DHingeConstraint:create(nil, frame), nil, "a nil body gives no hinge")
  for _, count in ipairs({1, 8}) do
    local args = {}
    for i = 1, count do args[i] = body end
    expect_error(function() cc.Physics3DHingeConstraint:create(unpack(args, 1, count)) end,
      "cc.Physics3DHingeConstraint:create has wrong number of arguments: " .. count .. ", was expecting 4",
      "hinge create with " .. count)
  end
  expect_eq(type(two:getHingeAngle(identity, identity)), "number", "the two-matrix angle")
  expect_error(function() two:getHingeAngle(identity) end,
    "cc.Physics3DHingeConstraint:getHingeAngle has wrong number of arguments: 1, was expecting 0 \n", "one matrix")
  expect_error(function() two:setLimit(1) end,
    "cc.Physics3DHingeConstraint:setLimit has wrong number of arguments: 1, was expecting 2 \n", "setLimit count")
  expect_error(function() cc.Physics3D6DofConstraint:create(body, body, frame, frame) end,
    "cc.Physics3D6DofConstraint:create has wrong number of arguments: 4, was expecting 5", "6dof with four")
  expect_error(function() cc.Physics3D6DofConstraint:create(body, 5, true) end,
    "cc.Physics3D6DofConstraint:create has wrong number of arguments: 3, was expecting 5", "6dof without a matrix")
  local six = cc.Physics3D6DofConstraint:create(body, frame, true)
  six:setLinearLowerLimit({x = -1, y = -2, z = -3})
  expect_eq(six:getLinearLowerLimit().z, -3, "6dof limit")
  expect_eq(six:isLimited(99), false, "an index past the axes")
  expect_error(function() cc.Physics3DSliderConstraint:create(body, body, frame, frame, true, 1) end,
    "cc.Physics3DSliderConstraint:create has wrong number of arguments: 6, was expecting 5\n ", "slider create")
  expect_error(function() cc.Physics3DSliderConstraint:create(body, "x", frame, frame, true) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DSliderConstraint_create'", "slider arguments")
  local cone = cc.Physics3DConeTwistConstraint:create(body, frame)
  cone:setLimit(0.5, 0.4, 0.3)
  expect_true(math.abs(cone:getSwingSpan1() - 0.5) < 1e-6 and math.abs(cone:getTwistSpan() - 0.3) < 1e-6, "cone limits")
  expect_error(function() cone:setLimit(1, 2) end,
    "cc.Physics3DConeTwistConstraint:setLimit has wrong number of arguments: 2, was expecting 3 \n", "cone setLimit")
end

-- Statics called with a dot count no class argument.
do
  expect_error(function() cc.Physics3DShape.createSphere(1) end,
    "cc.Physics3DShape:createSphere has wrong number of arguments: 0, was expecting 1\n ", "dot call")
  expect_eq(cc.Physics3DShape:createSphere(1):getShapeType(), 2, "sphere shape type")
  expect_eq(cc.Physics3DComponent:getPhysics3DComponentName(), "Physics3DComponent", "component name")
end

-- The hand-written functions.
do
  local body = cc.Physics3DRigidBody:create({mass = 2})
  expect_eq(body:getInvMass(), 0.5, "mass only: the mass")
  local inertia = body:getInvInertiaDiagLocal()
  expect_true(inertia.x == 0 and inertia.y == 0 and inertia.z == 0, "mass only: zero inertia")
  expect_true(same_numbers(body:getWorldTransform(), identity), "mass only: identity transform")
  expect_true(same_numbers(cc.Physics3DRigidBody:create({originalTransform = {1, 2}}):getWorldTransform(), identity),
    "a short matrix keeps the identity")
  expect_error(function() cc.Physics3DRigidBody:create(5) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DRigidBody_create'", "body from a number")
  expect_error(function() cc.Physics3DRigidBody:create() end,
    "cc.Physics3DRigidBody:create has wrong number of arguments: 0, was expecting 1\n ", "body count")
  expect_error(function() cc.PhysicsSprite3D:create("box.obj") end,
    "cc.PhysicsSprite3D:create has wrong number of arguments: 1, was expecting 2\n ", "sprite count")
  expect_error(function() cc.PhysicsSprite3D:create("box.obj", 5) end,
    "invalid arguments in function 'lua_cc_physics3d_PhysicsSprite3D_create'", "sprite description")
  local sprite = cc.PhysicsSprite3D:create("box.obj", {mass = 1}, {x = 0, y = 0, z = 0})
  local r = sprite:getRotation3D()
  expect_true(r.x == 0 and r.y == 0 and r.z == 0, "the default rotation is the identity")
  expect_true(same_numbers(sprite:getPhysicsObj():getWorldTransform(), identity), "for the body too")
  expect_error(function() cc.Physics3DComponent:create(5) end,
    "cc.Physics3DComponent:create has wrong number of arguments: 1, was expecting 0", "component from a number")
  expect_true(cc.Physics3DComponent:create():getPhysics3DObject() == nil, "a component without object")
  local component = cc.Physics3DComponent:create(body, {x = 1, y = 0, z = 0})
  expect_true(rawequal(component:getPhysics3DObject(), body), "the component's object")

  local world = cc.Physics3DWorld:new()
  expect_error(function() world:rayCast({}, {}) end,
    "cc.Physics3DWorld:rayCast has wrong number of arguments: 2, was expecting 3 \n", "rayCast count")
  expect_error(function() world:rayCast("a", {}, {}) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DWorld_rayCast'", "rayCast start")
  expect_error(function() body:setCollisionCallback() end,
    "cc.Physics3DObject:setCollisionCallback has wrong number of arguments: 0, was expecting 1 \n", "callback count")

  local triangle = {{x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 1}}
  expect_eq(cc.Physics3DShape:createMesh(triangle, 1):getShapeType(), 6, "mesh shape type")
  expect_error(function() cc.Physics3DShape:createMesh(triangle, 2) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DShape_createMesh'", "more triangles than vertices")
  local heights = {0, 1, 0, 1, 2, 1, 0, 1, 0}
  expect_eq(cc.Physics3DShape:createHeightfield(3, 3, heights, 1, 0, 2, true, false):getShapeType(), 7,
    "height field with eight arguments")
  expect_error(function() cc.Physics3DShape:createHeightfield(4, 4, heights, 1, 0, 2, true, false) end,
    "invalid arguments in function 'lua_cc_physics3d_Physics3DShape_createHeightfield'", "fewer heights than sticks")
  expect_error(function() cc.Physics3DShape:createHeightfield(3, 3, heights, 1, 0, 2, true) end,
    "cc.Physics3DShape:createHeightfield has wrong number of arguments: 7, was expecting 8\n ", "height field count")
  local empty = cc.Physics3DShape:createCompoundShape({})
  expect_eq(empty:getShapeType(), 8, "an empty compound")
  local sphere = cc.Physics3DShape:createSphere(1)
  local compound = cc.Physics3DShape:createCompoundShape({{sphere, at(1, 0, 0)}, {"bad", identity}, {sphere, "bad"}, 5,
    {nil, identity}})
  local mixed = cc.Physics3DRigidBody:create({mass = 1, shape = compound})
  local hit = cc.Physics3DWorld:new()
  hit:addPhysics3DObject(mixed)
  expect_eq(hit:rayCast({x = 1, y = 5, z = 0}, {x = 1, y = -5, z = 0}, nil), true, "the good child is in place")
  expect_eq(hit:rayCast({x = -0.5, y = 5, z = 0}, {x = -0.5, y = -5, z = 0}, nil), false,
    "the bad entries are left out, not filled with the good one")
  expect_error(function() cc.Physics3DShape:createCompoundShape() end,
    "cc.Physics3DShape:createCompoundShape has wrong number of arguments: 0, was expecting 1\n ", "compound count")
end

-- A world set by a script stays alive while the object holds it.
do
  local body = cc.Physics3DRigidBody:create({mass = 1})
  body:retain()  -- outlives the frame that drains the pool
  body:setPhysicsWorld(cc.Physics3DWorld:new())
  collectgarbage()
  cc.Director:getInstance():mainLoop(1 / 60)
  local g = body:getPhysicsWorld():getGravity()
  expect_true(math.abs(g.y + 9.8) < 1e-5, "the world is still there")
  body:setPhysicsWorld(nil)
  expect_eq(body:getPhysicsWorld(), nil, "and let go")
  body:release()
end

-- The scene's members.
do
  expect_eq(cc.Scene:create():getPhysics3DWorld(), nil, "a plain scene has no 3D world")
  local scene = cc.Scene:createWithPhysics()
  expect_eq(tolua.type(scene:getPhysics3DWorld()), "cc.Physics3DWorld", "a physics scene has one")
  expect_error(function() scene:getPhysics3DWorld(1) end,
    "cc.Scene:getPhysics3DWorld has wrong number of arguments: 1, was expecting 0 \n", "getPhysics3DWorld count")
  expect_error(function() scene:setPhysics3DDebugCamera() end,
    "cc.Scene:setPhysics3DDebugCamera has wrong number of arguments: 0, was expecting 1 \n", "camera count")
  scene:setPhysics3DDebugCamera(5)
end

test_done()
