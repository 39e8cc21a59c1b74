-- 3D physics scenes run frame by frame by the director: a sphere falls and
-- rests on a box, a ray finds it, its collision callback fires, a hinge
-- limit holds a swinging bar, and components and physics sprites move their
-- nodes.
local director = cc.Director:getInstance()
local function frames(n) for _ = 1, n do director:mainLoop(1 / 60) end end

local function new_scene()
  local scene = cc.Scene:createWithPhysics()
  if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
  frames(1)
  return scene, scene:getPhysics3DWorld()
end

local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
local function near(a, b, tolerance) return math.abs(a - b) < tolerance end

local function add_body(world, mass, shape, x, y, z)
  local body = cc.Physics3DRigidBody:create({mass = mass, shape = shape, originalTransform = at(x, y, z)})
  world:addPhysics3DObject(body)
  return body
end

-- A static 10 x 1 x 10 box whose top is at y = 0.
local function add_floor(world)
  return add_body(world, 0, cc.Physics3DShape:createBox({x = 10, y = 1, z = 10}), 0, -0.5, 0)
end

do
  local scene, world = new_scene()
  expect_eq(tolua.type(world), "cc.Physics3DWorld", "the physics scene's 3D world")
  local floor = add_floor(world)
  local ball = add_body(world, 1, cc.Physics3DShape:createSphere(0.5), 0, 5, 0)
  expect_true(rawequal(ball:getPhysicsWorld(), world), "the ball's world")
  local contacts = {}
  ball:setCollisionCallback(function(info) contacts[#contacts + 1] = info end)
  frames(20)
  local y = ball:getWorldTransform()[14]
  expect_true(y < 5, "the ball falls: " .. y)
  expect_eq(#contacts, 0, "no contact in the air")
  frames(300)
  y = ball:getWorldTransform()[14]
  expect_true(near(y, 0.5, 0.05), "the ball rests on the box: " .. y)
  expect_true(#contacts > 0, "the collision callback fired")
  local info = contacts[#contacts]
  expect_true((rawequal(info.objA, ball) and rawequal(info.objB, floor)) or
              (rawequal(info.objA, floor) and rawequal(info.objB, ball)), "the pair is the ball and the floor")
  expect_true(#info.collisionPointList > 0, "with contact points")
  local point = info.collisionPointList[1]
  expect_eq(keys(point), "localPositionOnA,localPositionOnB,worldNormalOnB,worldPositionOnA,worldPositionOnB",
    "point keys")
  expect_true(near(point.worldPositionOnB.y, 0, 0.05), "contact at the box's top: " .. point.worldPositionOnB.y)

  local hit, result = world:rayCast({x = 0, y = 10, z = 0}, {x = 0, y = -10, z = 0}, {})
  expect_eq(hit, true, "the ray hits")
  expect_true(rawequal(result.hitObj, ball), "the ball first")
  expect_true(near(result.hitPosition.y, 1, 0.05), "at the ball's top: " .. result.hitPosition.y)
  expect_true(near(result.hitNormal.y, 1, 1e-3), "normal up")
  local values = {world:rayCast({x = 20, y = 10, z = 0}, {x = 20, y = -10, z = 0}, 7)}
  expect_eq(#values, 2, "a number as the hit result still gives two values")
  expect_eq(values[1], false, "the ray past the box hits nothing")
  expect_true(values[2].hitObj == nil and values[2].hitPosition.y == 0, "an empty hit result")
end

-- A bar on a hinge at its left end swings down; the limit stops it.
do
  local scene, world = new_scene()
  local function swing(z, limited)
    local bar = add_body(world, 1, cc.Physics3DShape:createBox({x = 2, y = 0.2, z = 0.2}), 1, 5, z)
    local hinge = cc.Physics3DHingeConstraint:create(bar, {x = -1, y = 0, z = 0}, {x = 0, y = 0, z = 1})
    expect_eq(tolua.type(hinge), "cc.Physics3DHingeConstraint", "hinge type")
    if limited then
      hinge:setLimit(-0.3, 0.3)
      expect_true(near(hinge:getLowerLimit(), -0.3, 1e-6) and near(hinge:getUpperLimit(), 0.3, 1e-6), "limits")
    end
    world:addPhysics3DConstraint(hinge)
    return hinge
  end
  local free, held = swing(0, false), swing(3, true)
  frames(120)
  expect_true(math.abs(free:getHingeAngle()) > 1, "a free bar swings down: " .. free:getHingeAngle())
  expect_true(math.abs(held:getHingeAngle()) < 0.36, "the limit holds: " .. held:getHingeAngle())
end

-- A component moves its node; the offset puts the body below the node; the
-- body leaves the world with the node.
do
  local scene, world = new_scene()
  add_floor(world)
  local ball = cc.Physics3DRigidBody:create({mass = 1, shape = cc.Physics3DShape:createSphere(0.5)})
  local node = cc.Node:create()
  node:setPosition3D({x = 0, y = 3, z = 0})
  local component = cc.Physics3DComponent:create(ball, {x = 0, y = -1, z = 0})
  expect_eq(component:getName(), cc.Physics3DComponent:getPhysics3DComponentName(), "the component's name")
  node:addComponent(component)
  scene:addChild(node)
  expect_true(rawequal(ball:getPhysicsWorld(), world), "the body joined the scene's world")
  expect_true(near(ball:getWorldTransform()[14], 2, 1e-4), "and took the node's place")
  frames(300)
  local y = node:getPosition3D().y
  expect_true(near(y, 1.5, 0.05), "the node follows its body: " .. y)
  node:retain()  -- keeps the component and its body readable
  scene:removeChild(node)
  expect_eq(ball:getPhysicsWorld(), nil, "the body left with the node")
  node:release()
end

-- A physics sprite takes its body's place and falls with it.
do
  local scene, world = new_scene()
  add_floor(world)
  local des = {mass = 1, shape = cc.Physics3DShape:createBox({x = 1, y = 1, z = 1}), originalTransform = at(2, 4, 0)}
  expect_eq(cc.PhysicsSprite3D:create("missing.obj", des), nil, "no sprite without its model")
  local sprite = cc.PhysicsSprite3D:create("box.obj", des)
  expect_eq(tolua.type(sprite), "cc.PhysicsSprite3D", "sprite type")
  expect_eq(sprite:getMeshCount(), 1, "the model's mesh")
  expect_eq(tolua.type(sprite:getPhysicsObj()), "cc.Physics3DRigidBody", "its body")
  expect_true(near(sprite:getPosition3D().y, 4, 1e-4) and near(sprite:getPosition3D().x, 2, 1e-4),
    "placed by the body")
  scene:addChild(sprite)
  frames(300)
  local y = sprite:getPosition3D().y
  expect_true(near(y, 0.5, 0.05), "the sprite rests on the box: " .. y)
end

test_done()
