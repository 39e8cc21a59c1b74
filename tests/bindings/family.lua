-- The generated binding family on cc.Ref, cc.Node, cc.Director and
-- cc.Component: counts, signatures tried in order, defaults, results and
-- the exact error texts.

local function instance_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", message, given, expected)
end
local function static_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", message, given, expected)
end
local function invalid(binding)
  return "invalid arguments in function '" .. binding .. "'"
end
local function bad_self(message, lua_type)
  return message .. ": self is not a valid " .. lua_type .. " object"
end

local function matrix(n)
  local m = {}
  for i = 1, n do m[i] = (i % 5 == 1) and 1 or 0 end
  return m
end

local function errors()
  local node, child = cc.Node:create(), cc.Node:create()
  local director = cc.Director:getInstance()
  local cases = {
    {"setTag('x')", function() node:setTag("x") end, invalid("lua_cc_Node_setTag")},
    {"setTag()", function() node:setTag() end, instance_form("cc.Node:setTag", 0, 1)},
    {"setPosition(nil)", function() node:setPosition(nil) end, instance_form("cc.Node:setPosition", 1, 1)},
    {"setPosition(10)", function() node:setPosition(10) end, instance_form("cc.Node:setPosition", 1, 1)},
    {"addChild(child, 'a')", function() node:addChild(child, "a") end, instance_form("cc.Node:addChild", 2, 3)},
    {"addChild(5)", function() node:addChild(5) end, instance_form("cc.Node:addChild", 1, 3)},
    {"removeComponent(true)", function() node:removeComponent(true) end, instance_form("cc.Node:removeComponent", 1, 1)},
    {"removeFromParent(1)", function() child:removeFromParent(1) end, instance_form("cc.Node:removeFromParent", 1, 0)},
    {"removeAllChildren(true, true)", function() node:removeAllChildren(true, true) end,
     instance_form("cc.Node:removeAllChildren", 2, 0)},
    {"removeChild()", function() node:removeChild() end, instance_form("cc.Node:removeChild", 0, 1)},
    {"removeChild(child, true, 1)", function() node:removeChild(child, true, 1) end,
     instance_form("cc.Node:removeChild", 3, 1)},
    {"draw with a userdata renderer", function() node:draw(child, matrix(16), 0) end, instance_form("cc.Node:draw", 3, 3)},
    {"getNodeToParentTransform(5)", function() node:getNodeToParentTransform(5) end,
     instance_form("cc.Node:getNodeToParentTransform", 1, 0)},
    {"transformPoint(1, 2)", function() node:transformPoint(1, 2) end, instance_form("cc.Node:transformPoint", 2, 1)},
    {"transformPoint(5)", function() node:transformPoint(5) end, invalid("lua_cc_Node_transformPoint")},
    {"setOnEnterCallback()", function() node:setOnEnterCallback() end, instance_form("cc.Node:setOnEnterCallback", 0, 1)},
    {"new with an argument", function() cc.Node:new(1) end, instance_form("cc.Node:Node", 1, 0)},
    {"cc.Node.create()", function() cc.Node.create() end, static_form("cc.Node:create", -1, 0)},
    {"retain(1)", function() node:retain(1) end, instance_form("cc.Ref:retain", 1, 0)},
    {"self is a number", function() cc.Node.getTag(5) end, bad_self("cc.Node:getTag", "cc.Node")},
    {"self is the class table", function() cc.Node:getTag() end, bad_self("cc.Node:getTag", "cc.Node")},
    {"self is nil", function() cc.Node.setTag(nil, 1) end, bad_self("cc.Node:setTag", "cc.Node")},
    {"self of an unrelated class", function() director.getWinSize(node) end,
     bad_self("cc.Director:getWinSize", "cc.Director")},
    {"getInstance(1)", function() cc.Director:getInstance(1) end, static_form("cc.Director:getInstance", 1, 0)},
    {"mainLoop({})", function() director:mainLoop({}) end, instance_form("cc.Director:mainLoop", 1, 0)},
    {"endToLua(1)", function() director:endToLua(1) end, instance_form("cc.Director:end", 1, 0)},
    {"loadMatrix with 15 numbers", function() director:loadMatrix(0, matrix(15)) end,
     invalid("lua_cc_Director_loadMatrix")},
    {"replaceScene(node)", function() director:replaceScene(node) end, invalid("lua_cc_Director_replaceScene")},
    {"Component:create(1)", function() cc.Component:create(1) end, static_form("cc.Component:create", 1, 0)},
  }
  for _, case in ipairs(cases) do
    expect_error(case[2], case[3], case[1])
  end
end

local function node_calls()
  local node = cc.Node:create()
  expect_true(rawequal(node:setTag(3), node), "setTag returns the node")
  expect_eq(node:getTag(), 3, "tag")
  node:setTag(1):setVisible(false)
  expect_eq(node:getTag(), 1, "chained setTag")
  expect_eq(node:isVisible(), false, "chained setVisible")
  node:setVisible(true)
  node:setVisible(nil)
  expect_eq(node:isVisible(), false, "nil reads as false")
  node:setName("x")
  node:setName(nil)
  expect_eq(node:getName(), "", "nil reads as the empty name")
  node:setName("a\0b")
  expect_eq(node:getName(), "a\0b", "names keep zero bytes")

  node:setPosition({x = 10})
  expect_eq(node:getPositionX(), 10, "x of {x = 10}")
  expect_eq(node:getPositionY(), 0, "missing y reads as 0")
  node:setPosition(3, 4)
  expect_eq(node:getPositionY(), 4, "two-number setPosition")
  node:setScale(2)
  expect_eq(node:getScaleY(), 2, "one-factor setScale")
  node:setScale(1, 3)
  expect_eq(node:getScaleX(), 1, "two-factor setScale x")
  expect_eq(node:getScaleY(), 3, "two-factor setScale y")

  local tagged, named = cc.Node:create(), cc.Node:create()
  node:addChild(tagged, 1, "7")
  expect_eq(tagged:getTag(), 7, "a numeric string third argument is a tag")
  expect_eq(tagged:getName(), "", "no name set with a tag")
  node:addChild(named, 2, "label")
  expect_eq(named:getName(), "label", "a text third argument is a name")
  expect_eq(named:getLocalZOrder(), 2, "z order with a name")
  expect_true(rawequal(node:getChildByTag(7), tagged), "getChildByTag gives the same userdata")
  expect_true(rawequal(node:getChildByName("label"), named), "getChildByName")
  expect_true(rawequal(tagged:getParent(), node), "getParent")
  expect_eq(node:getChildrenCount(), 2, "children count")
  local children = node:getChildren()
  expect_eq(#children, 2, "children array")
  expect_true(rawequal(children[1], tagged) and rawequal(children[2], named), "children in order")

  named:removeFromParent(false)
  expect_eq(named:getParent(), nil, "removeFromParent(false)")
  node:addChild(named)
  node:removeChildByTag(7)
  expect_eq(node:getChildByTag(7), nil, "removeChildByTag with the default cleanup")
  node:removeAllChildren(nil)
  expect_eq(node:getChildrenCount(), 0, "removeAllChildren(nil)")

  expect_eq(node:removeComponent(5), false, "a number is taken as a component name")
  expect_true(rawequal(node:setOnEnterCallback(print), node), "function parameters are counted, not read")
  expect_true(rawequal(node:draw(nil, matrix(16), 0), node), "draw with a nil renderer")
  expect_true(rawequal(node:draw(), node), "draw()")
  node:setCameraMask(2)
  expect_eq(node:getCameraMask(), 2, "camera mask with the default flag")

  node:setPosition(10, 20)
  node:setScale(1)
  local p = node:transformPoint({x = 1, y = 2})
  expect_eq(p.x, 11, "transformPoint x")
  expect_eq(p.y, 22, "transformPoint y")
  local m = node:getNodeToParentTransform()
  expect_eq(#m, 16, "a matrix is 16 numbers")
  expect_eq(m[13], 10, "translation x in the matrix")
  expect_eq(type(node:getDescription()), "string", "description")
  expect_eq(type(cc.Node:getAttachedNodeCount()), "number", "static number result")
  expect_eq(tolua.type(cc.Node:new()), "cc.Node", "new makes a cc.Node")
  local carrier = {}
  tolua.inherit(carrier, node)
  node:setTag(9)
  expect_eq(cc.Node.getTag(carrier), 9, "a table carrying the node in .c_instance is the node")
end

local function ref_calls()
  local node = cc.Node:create()
  local count = node:getReferenceCount()
  expect_true(rawequal(node:retain(), node), "retain returns the object")
  expect_eq(node:getReferenceCount(), count + 1, "retain counts")
  expect_true(rawequal(node:release(), node), "release returns the object")
  expect_eq(node:getReferenceCount(), count, "release counts")
end

local function component_calls()
  local node, component = cc.Node:create(), cc.Component:create()
  expect_eq(tolua.type(component), "cc.Component", "component type")
  component:setName("health")
  expect_eq(component:getName(), "health", "component name")
  expect_eq(node:addComponent(component), true, "addComponent")
  expect_true(rawequal(node:getComponent("health"), component), "getComponent")
  expect_true(rawequal(component:getOwner(), node), "owner")
  expect_eq(node:removeComponent(component), true, "removeComponent by object")
  expect_eq(node:getComponent("health"), nil, "component removed")
  expect_eq(node:removeComponent(nil), false, "nil is a null component")
end

local function director_calls()
  local director = cc.Director:getInstance()
  expect_true(rawequal(director, cc.Director:getInstance()), "one director userdata")
  local size = director:getWinSize()
  expect_eq(type(size.width), "number", "win size width")
  expect_eq(type(size.height), "number", "win size height")
  local origin = director:getVisibleOrigin()
  expect_eq(type(origin.x), "number", "visible origin")
  expect_true(rawequal(director:setDisplayStats(true), director), "a setter returns the director")
  expect_eq(director:isDisplayStats(), true, "display stats")
  director:setDisplayStats(false)
  expect_eq(tolua.type(director:getScheduler()), "cc.Scheduler", "scheduler under its class")
  expect_eq(tolua.type(director:getEventDispatcher()), "cc.EventDispatcher", "dispatcher under its class")
  expect_eq(tolua.type(director:getActionManager()), "cc.ActionManager", "action manager under its class")
end

-- The receiver check, cold and with its passes remembered: objects of the
-- class and of derived classes (directly and through ".c_instance") pass,
-- anything else fails with the class's text.
local function receivers()
  local node = cc.Node:create()
  local scene = cc.Scene:create()
  expect_eq(tolua.type(scene), "cc.Scene", "a derived object")
  local director = cc.Director:getInstance()
  local refused = {
    {"another class", director}, {"class proxy", cc.Node}, {"plain table", {}}, {"number", 5},
    {"string", "x"}, {"nil", nil}, {"boolean", true},
    {"table under the class metatable", setmetatable({1, 2, 3, 4, 5, 6, 7, 8, 9}, getmetatable(node))},
  }
  for round = 1, 3 do
    node:setTag(round)
    scene:setTag(round + 10)
    expect_eq(node:getTag(), round, "own class")
    expect_eq(scene:getTag(), round + 10, "derived class")
    expect_true(cc.Ref.getReferenceCount(scene) > 0, "a base class's method on a derived object")
    local carrier = {}
    tolua.inherit(carrier, scene)
    expect_eq(cc.Node.getTag(carrier), round + 10, "a table carrying a derived object")
    for _, case in ipairs(refused) do
      expect_error(function() cc.Node.getTag(case[2]) end, bad_self("cc.Node:getTag", "cc.Node"), case[1])
    end
    expect_error(function() cc.Director.getWinSize(node) end, bad_self("cc.Director:getWinSize", "cc.Director"),
                 "a node is no director")
  end
end

errors()
receivers()
node_calls()
ref_calls()
component_calls()
director_calls()
test_done()
