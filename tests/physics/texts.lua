-- The exact texts and defaults of the physics bindings.
local body = cc.PhysicsBody:createBox({width = 10, height = 20})
local material = body:getFirstShape():getMaterial()
expect_true(math.abs(material.density - 0.1) < 1e-6 and material.restitution == 0.5 and material.friction == 0.5,
  "default body material")
local shape = cc.PhysicsShapeBox:create({width = 4, height = 2})
material = shape:getMaterial()
expect_true(material.density == 0 and material.restitution == 0 and material.friction == 0, "default shape material")
material.friction = 0.75
expect_eq(shape:getFriction(), 0, "a material table is a copy")
shape:setMaterial({density = 2})
expect_eq(shape:getRestitution(), 0, "a missing field reads as 0")
expect_eq(shape:getArea(), 8, "box area")
local points = shape:getPoints()
expect_eq(#points, 4, "a box has four points")
expect_error(function() cc.PhysicsShapeBox.getPoints(cc.PhysicsShapeCircle:create(1)) end,
  "cc.PhysicsShapeBox:getPoints: self is not a valid cc.PhysicsShapeBox object", "box points from a box only")
expect_error(function() shape:getPoints(1) end, "getPoints has wrong number of arguments: 1, was expecting 0 \n", "getPoints count")
expect_true(rawequal(body:getCPBody(), body), "getCPBody yields the body")
expect_eq(#cc.PhysicsBody:create():getShapes(), 0, "no shapes")
expect_eq(body:getWorld(), nil, "no world")
expect_error(function() cc.PhysicsBody:create(1, 2, 3) end,
  "cc.PhysicsBody:create has wrong number of arguments: 3, was expecting 2", "create")
expect_error(function() body:removeShape("x") end,
  "cc.PhysicsBody:removeShape has wrong number of arguments: 1, was expecting 1 \n", "removeShape")
expect_error(function() cc.PhysicsShapeCircle:calculateMoment(1) end,
  "cc.PhysicsShapeCircle:calculateMoment has wrong number of arguments: 1, was expecting 2\n ", "calculateMoment")
expect_error(function() cc.PhysicsJointPin:construct(body, body) end,
  "cc.PhysicsJointPin:construct has wrong number of arguments: 2, was expecting 3", "construct")
expect_error(function() cc.EventListenerPhysicsContactWithGroup:create() end,
  "cc.EventListenerPhysicsContactWithGroup:create has wrong number of arguments: 0, was expecting 1\n ", "group")
-- Hand-written: bare names, no error for unreadable arguments.
local square = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}}
expect_eq(cc.PhysicsShapePolygon:calculateArea(square), 4, "calculateArea")
local c = cc.PhysicsShape:getPolyonCenter(square)
expect_true(c.x == 1 and c.y == 1, "getPolyonCenter")
expect_eq(cc.PhysicsShape:getPolygonCenter(square).x, c.x, "one function, two names")
local moved = cc.PhysicsShape:recenterPoints(square)
expect_eq(#moved, 4, "recentred length")
expect_true(moved[1].x == -1 and moved[1].y == -1, "recentred around (0, 0)")
expect_eq(select("#", cc.PhysicsBody:createEdgeChain(5)), 0, "number in place of points: no value")
expect_eq(select("#", cc.PhysicsBody:createEdgeChain({{x = 0, y = 0}, 5})), 0, "bad element: no value")
expect_eq(select("#", cc.PhysicsShapePolygon:calculateMoment("m", square)), 0, "string mass: no value")
local polygon = cc.PhysicsBody:createPolygon(square)
expect_eq(tolua.type(polygon), "cc.PhysicsBody", "createPolygon")
expect_error(function() cc.PhysicsShape:getPolygonCenter() end,
  "getPolygonCenter has wrong number of arguments: 0, was expecting 1\n ", "bare name")
expect_eq(cc.PhysicsBody:createPolygon({}), nil, "an empty point table passes no points: no body")
expect_eq(#cc.PhysicsShape:recenterPoints({}), 0, "no points to recentre")
local listener = cc.EventListenerPhysicsContact:create()
expect_error(function() listener:registerScriptHandler(function() end) end,
  "'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\n", "registerScriptHandler")
expect_eq(cc.PhysicsWorld.DEBUGDRAW_ALL, 7, "DEBUGDRAW_ALL")
expect_true(PHYSICS_INFINITY > 1e38, "PHYSICS_INFINITY")
test_done()
