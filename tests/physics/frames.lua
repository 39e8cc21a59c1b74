-- Physics scenes run frame by frame: falling and resting, joints, contact
-- events with masks, ray and point queries, removal inside a callback, and
-- plain objects that read as null once the engine frees them.
local director = cc.Director:getInstance()
local function frames(n) for _ = 1, n do director:mainLoop(1 / 60) end end
-- A plain object the engine freed: the call raises its freed text, which
-- says the frame it went in.
local function expect_freed(fn, text, label)
  local ok, message = pcall(fn)
  message = tostring(message):gsub("^[^:]*:%d+: ", "")
  expect_true(not ok and message:find(text .. " (it was freed in frame ", 1, true) == 1
    and message:find(" by the engine or its kit, disposed or let go by its owner)", 1, true) ~= nil,
    label .. ": " .. message)
end

local function new_scene()
  local scene = cc.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
  frames(1)
  return scene, world
end

local function add_box(scene, x, y, w, h)
  local node = cc.Node:create()
  node:setPosition(x, y)
  local body = cc.PhysicsBody:createBox({width = w, height = h})
  node:setPhysicsBody(body)
  scene:addChild(node)
  return node, body
end

local function add_floor(scene)
  local floor = cc.Node:create()
  floor:setPosition(0, 0)
  floor:setPhysicsBody(cc.PhysicsBody:createEdgeBox({width = 400, height = 20}))
  scene:addChild(floor)
  return floor
end

-- A box falls under gravity and comes to rest on the edge box.
do
  local scene, world = new_scene()
  expect_eq(tolua.type(world), "cc.PhysicsWorld", "world type")
  world:setGravity({x = 0, y = -500})
  add_floor(scene)
  local node, body = add_box(scene, 0, 200, 20, 20)
  expect_true(rawequal(body:getNode(), node), "body's node")
  expect_eq(#world:getAllBodies(), 2, "two bodies in the world")
  frames(10)
  expect_true(node:getPositionY() < 200, "the box fell: " .. node:getPositionY())
  frames(240)
  local y = node:getPositionY()
  -- floor top at 10, box half height 10
  expect_true(math.abs(y - 20) < 2, "the box rests on the floor: " .. y)
  expect_true(math.abs(body:getVelocity().y) < 5, "and stopped")
  expect_true(rawequal(body:getWorld(), world), "body's world")
end

-- A distance joint keeps two bodies at their distance.
do
  local scene, world = new_scene()
  world:setGravity({x = 0, y = -300})
  local anchor = cc.Node:create()
  anchor:setPosition(0, 300)
  local fixed = cc.PhysicsBody:createCircle(5)
  fixed:setDynamic(false)
  anchor:setPhysicsBody(fixed)
  scene:addChild(anchor)
  local bob, body = add_box(scene, 80, 300, 10, 10)
  local joint = cc.PhysicsJointDistance:construct(fixed, body, {x = 0, y = 0}, {x = 0, y = 0})
  expect_eq(tolua.type(joint), "cc.PhysicsJointDistance", "joint type")
  world:addJoint(joint)
  expect_true(rawequal(joint:getWorld(), world), "joint's world")
  frames(120)
  local dx, dy = bob:getPositionX() - 0, bob:getPositionY() - 300
  expect_true(math.abs(math.sqrt(dx * dx + dy * dy) - 80) < 1, "distance kept")
  expect_true(bob:getPositionY() < 300, "the bob swung down")
  local joints = body:getJoints()
  expect_eq(#joints, 1, "getJoints")
  expect_true(rawequal(joints[1], joint), "the same userdata for the same joint")
  -- Removed with destruction: the kept userdata reads as null.
  world:removeJoint(joint)
  expect_eq(#body:getJoints(), 0, "joint gone")
  expect_freed(function() joint:getTag() end,
    "cc.PhysicsJoint:getTag: self is not a valid cc.PhysicsJointDistance object", "freed joint")
end

-- Contact begin and separate fire once each; masks decide who is told.
do
  local scene, world = new_scene()
  world:setGravity({x = 0, y = -500})
  local floor = add_floor(scene)
  floor:getPhysicsBody():setContactTestBitmask(1)
  floor:getPhysicsBody():setCategoryBitmask(1)
  local _, reported = add_box(scene, -100, 60, 20, 20)
  reported:setContactTestBitmask(1)
  reported:setCategoryBitmask(1)
  reported:getFirstShape():setRestitution(0) -- no bounce: one begin
  local _, silent = add_box(scene, 100, 60, 20, 20)
  silent:setContactTestBitmask(0)
  local counts = {begin = 0, separate = 0, pre = 0, post = 0}
  local kept_solve, data
  local listener = cc.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function(contact)
    counts.begin = counts.begin + 1
    expect_eq(contact:getEventCode(), 1, "begin code")
    data = contact:getContactData()
    return true
  end, 53)
  listener:registerScriptHandler(function(contact, solve)
    counts.pre = counts.pre + 1
    kept_solve = solve
    expect_eq(tolua.type(solve), "cc.PhysicsContactPreSolve", "pre-solve record")
    return true
  end, 54)
  listener:registerScriptHandler(function() counts.post = counts.post + 1 end, 55)
  listener:registerScriptHandler(function() counts.separate = counts.separate + 1 end, 56)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  frames(60)
  expect_eq(counts.begin, 1, "begin once, the silent box not reported")
  expect_true(counts.pre > 0 and counts.post > 0, "solve events")
  expect_eq(data.POINT_MAX, 4, "contact data")
  expect_true(#data.points >= 1 and #data.points <= 4, "contact points")
  expect_freed(function() kept_solve:getFriction() end,
    "cc.PhysicsContactPreSolve:getFriction: self is not a valid cc.PhysicsContactPreSolve object", "solve record kept")
  reported:setVelocity({x = 0, y = 400})
  world:setGravity({x = 0, y = 0})
  frames(30)
  expect_eq(counts.separate, 1, "separate once")
  expect_eq(counts.begin, 1, "no second begin")
  director:getEventDispatcher():removeEventListener(listener)
end

-- A begin handler that answers false lets the box fall through; removing
-- the box from inside the callback is safe.
do
  local scene, world = new_scene()
  world:setGravity({x = 0, y = -500})
  local floor = add_floor(scene)
  floor:getPhysicsBody():setContactTestBitmask(-1)
  local passing = add_box(scene, -50, 60, 20, 20)
  passing:getPhysicsBody():setContactTestBitmask(-1)
  local doomed = add_box(scene, 50, 60, 20, 20)
  doomed:getPhysicsBody():setContactTestBitmask(-1)
  doomed:getPhysicsBody():setTag(7)
  local listener = cc.EventListenerPhysicsContact:create()
  local replaced, other_kind = 0, 0
  listener:registerScriptHandler(function() replaced = replaced + 1 return true end, 53)
  listener:registerScriptHandler(function() other_kind = other_kind + 1 return true end, 57)
  listener:registerScriptHandler(function(contact)
    local a, b = contact:getShapeA():getBody(), contact:getShapeB():getBody()
    if a:getTag() == 7 or b:getTag() == 7 then
      doomed:removeFromParent()
      return true
    end
    return nil -- nothing returned: the engine is told false
  end, 53)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  frames(90)
  expect_true(passing:getPositionY() < 0, "refused contact: the box fell through")
  expect_eq(world:getBody(7), nil, "removed in the callback")
  expect_eq(#world:getAllBodies(), 2, "floor and the passing box")
  expect_eq(replaced, 0, "a second begin handler replaces the first")
  expect_eq(other_kind, 0, "kind 57 files nothing")
  director:getEventDispatcher():removeEventListener(listener)
end

-- Ray and point queries.
do
  local scene, world = new_scene()
  world:setGravity({x = 0, y = 0})
  local near_node, near = add_box(scene, 100, 0, 20, 20)
  local _, far = add_box(scene, 200, 0, 20, 20)
  frames(1)
  local hits = {}
  local result = world:rayCast(function(w, info)
    expect_true(rawequal(w, world), "world argument")
    hits[#hits + 1] = info
    return true
  end, {x = 0, y = 0}, {x = 300, y = 0})
  expect_true(rawequal(result, world), "rayCast yields the world")
  expect_eq(#hits, 2, "two hits")
  expect_true(rawequal(hits[1].shape:getBody(), near), "nearest first")
  expect_true(math.abs(hits[1].contact.x - 90) < 0.01, "contact point")
  expect_true(hits[1].fraction < hits[2].fraction, "fractions ordered")
  local first = 0
  world:rayCast(function() first = first + 1 return false end, {x = 0, y = 0}, {x = 300, y = 0})
  expect_eq(first, 1, "false stops the ray")
  local function filed()
    local n = 0
    for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do n = n + 1 end
    return n
  end
  local before = filed()
  expect_eq(select("#", world:queryPoint(function() end, "x")), 0, "unreadable point: no value")
  expect_eq(filed(), before, "and no handler left filed")
  local found
  world:queryPoint(function(_, shape) found = shape return true end, {x = 205, y = 5})
  expect_true(rawequal(found:getBody(), far), "point query")
  local count = 0
  world:queryRect(function() count = count + 1 return true end, {x = 0, y = -50, width = 300, height = 100})
  expect_eq(count, 2, "rect query")
  expect_true(rawequal(world:getShape({x = 100, y = 0}):getBody(), near), "getShape")
  expect_eq(#world:getShapes({x = 500, y = 0}), 0, "no shape there")
  expect_true(rawequal(world:getScene(), scene), "getScene")
  -- The scene's end frees the world: a kept world reads as null.
  new_scene()
  collectgarbage()
  frames(2)
  expect_freed(function() world:getGravity() end,
    "cc.PhysicsWorld:getGravity: self is not a valid cc.PhysicsWorld object", "freed world")
end

-- A joint whose bodies cannot answer it (two that cannot move, or for a
-- rotary joint two that cannot turn) waits outside the solver, and acts
-- once one of its bodies can.
do
  local origin = {x = 0, y = 0}
  local kinds = {
    {"Distance", function(a, b) return cc.PhysicsJointDistance:construct(a, b, origin, origin) end},
    {"Pin", function(a, b) return cc.PhysicsJointPin:construct(a, b, {x = 0, y = 300}) end},
    {"Spring", function(a, b) return cc.PhysicsJointSpring:construct(a, b, origin, origin, 50, 1) end},
    {"Limit", function(a, b) return cc.PhysicsJointLimit:construct(a, b, origin, origin, 10, 90) end},
    {"Groove", function(a, b) return cc.PhysicsJointGroove:construct(a, b, {x = -50, y = 0}, {x = 150, y = 0}, origin) end},
    {"Fixed", function(a, b) return cc.PhysicsJointFixed:construct(a, b, {x = 80, y = 300}) end},
    {"RotarySpring", function(a, b) return cc.PhysicsJointRotarySpring:construct(a, b, 50, 1) end},
    {"RotaryLimit", function(a, b) return cc.PhysicsJointRotaryLimit:construct(a, b, -1, 1) end},
    {"Ratchet", function(a, b) return cc.PhysicsJointRatchet:construct(a, b, 0, 0.5) end},
    {"Gear", function(a, b) return cc.PhysicsJointGear:construct(a, b, 0, 2) end},
    {"Motor", function(a, b) return cc.PhysicsJointMotor:construct(a, b, 3) end},
  }
  for _, kind in ipairs(kinds) do
    local scene, world = new_scene()
    world:setGravity({x = 0, y = -300})
    local _, a = add_box(scene, 0, 300, 10, 10)
    local _, b = add_box(scene, 80, 300, 10, 10)
    a:setDynamic(false)
    b:setDynamic(false)
    local joint = kind[2](a, b)
    expect_eq(tolua.type(joint), "cc.PhysicsJoint" .. kind[1], kind[1] .. " made")
    world:addJoint(joint)
    frames(3)
    expect_true(rawequal(joint:getWorld(), world), kind[1] .. " between still bodies stays in the world")
    -- Dynamic but unable to turn: a rotary joint still waits.
    b:setDynamic(true)
    b:setRotationEnable(false)
    frames(3)
    b:setRotationEnable(true)
    frames(3)
    expect_eq(#b:getJoints(), 1, kind[1] .. " still joined")
  end

  -- The waiting joint takes hold as soon as a body is dynamic.
  local scene, world = new_scene()
  world:setGravity({x = 0, y = -300})
  local _, a = add_box(scene, 0, 300, 10, 10)
  local bob, b = add_box(scene, 80, 300, 10, 10)
  a:setDynamic(false)
  b:setDynamic(false)
  world:addJoint(cc.PhysicsJointDistance:construct(a, b, origin, origin))
  frames(3)
  b:setDynamic(true)
  frames(40)
  local dx, dy = bob:getPositionX(), bob:getPositionY() - 300
  expect_true(bob:getPositionY() < 290, "the bob swung down: " .. bob:getPositionY())
  expect_true(math.abs(math.sqrt(dx * dx + dy * dy) - 80) < 1, "at the joint's distance")

  -- A motor turns a body once that body may turn.
  scene, world = new_scene()
  world:setGravity({x = 0, y = 0})
  _, a = add_box(scene, 0, 300, 10, 10)
  local wheel
  wheel, b = add_box(scene, 80, 300, 10, 10)
  a:setDynamic(false)
  b:setRotationEnable(false)
  world:addJoint(cc.PhysicsJointMotor:construct(a, b, 3))
  frames(10)
  expect_eq(wheel:getRotation(), 0, "a body that cannot turn stays")
  b:setRotationEnable(true)
  frames(30)
  expect_true(math.abs(wheel:getRotation()) > 10, "the motor turns it: " .. wheel:getRotation())
end

-- A body belongs to one node at a time. Held by a first node (as its body or
-- among its components) and nothing else, it moves to a second node through
-- setPhysicsBody: it lives through the move, leaves every list of the first
-- node, keeps the second as its owner when the first goes, and falls with it.
local holds = {
  {"as its body", function(node, body) node:setPhysicsBody(body) end},
  {"as a component", function(node, body) node:addComponent(body) end},
}
for _, way in ipairs(holds) do
  local scene, world = new_scene()
  world:setGravity({x = 0, y = -500})
  local first, second = cc.Node:create(), cc.Node:create()
  scene:addChild(first)
  scene:addChild(second)
  second:setPosition(300, 300)
  local body = cc.PhysicsBody:createBox({width = 10, height = 10})
  way[2](first, body)
  frames(2) -- the pool lets go: only the first node holds the body
  second:setPhysicsBody(body)
  local label = "a body held " .. way[1]
  expect_true(rawequal(second:getPhysicsBody(), body) and rawequal(body:getOwner(), second), label .. ": moved")
  expect_eq(first:getPhysicsBody(), nil, label .. ": not the first node's body")
  expect_eq(first:getComponent(body:getName()), nil, label .. ": not among the first node's components")
  first:removeFromParent()
  first = nil
  collectgarbage("collect")
  frames(2)
  local y = second:getPositionY()
  frames(30)
  expect_true(rawequal(body:getOwner(), second), label .. ": the owner once the first node went")
  expect_true(second:getPositionY() < y - 1, label .. ": the second node falls: " .. second:getPositionY())
  expect_eq(#world:getAllBodies(), 1, label .. ": one body in the world")
end
-- A body a node holds is refused as another node's component, and its owner
-- is not cleared by a script while the node holds it.
do
  local scene = new_scene()
  local first, second = cc.Node:create(), cc.Node:create()
  scene:addChild(first)
  scene:addChild(second)
  local body = cc.PhysicsBody:createBox({width = 10, height = 10})
  first:setPhysicsBody(body)
  expect_eq(second:addComponent(body), false, "addComponent refuses a body another node holds")
  body:setOwner(nil)
  expect_true(rawequal(body:getOwner(), first), "setOwner(nil) is refused while a node holds the body")
  expect_eq(second:addComponent(body), false, "and the body still cannot join another node")
end

test_done()
