-- cc.GLNode: the draw handler once a frame with the transform and flags,
-- replacement and removal of the handler, drawing from the handler, and the
-- argument errors.

local function function_ids()
  local n = 0
  for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do n = n + 1 end
  return n
end

expect_eq(type(cc.GLNode), "table", "class table")
local node = cc.GLNode:create()
expect_eq(tolua.type(node), "cc.GLNode", "Lua type")
node:setTag(7) -- a cc.Node method through the base
expect_eq(node:getTag(), 7, "base method")
gltest.scene:addChild(node)

-- A node without a handler is drawn and does nothing.
gltest.stepFrame()

local frames = {}
node:registerScriptDrawHandler(function(...)
  frames[#frames + 1] = {n = select("#", ...), ...}
end)
gltest.stepFrame()
gltest.stepFrame()
expect_eq(#frames, 2, "one call a frame")
local call = frames[1]
expect_eq(call.n, 2, "two arguments")
expect_eq(type(call[1]), "table", "transform table")
for key = 1, 16 do
  local identity = (key == 1 or key == 6 or key == 11 or key == 16) and 1 or 0
  expect_eq(call[1][key], identity, "identity element " .. key)
end
expect_eq(call[1][17], nil, "16 elements")
expect_eq(type(call[2]), "number", "flags")
expect_eq(call[2] % 1, 0, "flags integer")

node:setPosition(10, 20)
gltest.stepFrame()
expect_eq(frames[3][1][13], 10, "translation x")
expect_eq(frames[3][1][14], 20, "translation y")

-- A second handler replaces the first, whose id is released.
local before = function_ids()
local second = 0
node:registerScriptDrawHandler(function() second = second + 1 end)
expect_eq(function_ids(), before, "first id released, second filed")
gltest.stepFrame()
expect_eq(#frames, 3, "first handler gone")
expect_eq(second, 1, "second handler called")

-- An error in the handler is caught; the next frame calls it again.
local failing = 0
node:registerScriptDrawHandler(function() failing = failing + 1; error("in the handler") end)
gltest.stepFrame()
gltest.stepFrame()
expect_eq(failing, 2, "handler called again after its error")

-- Drawing from the handler: a solid rectangle at the node's transform.
node:setPosition(0, 0)
node:registerScriptDrawHandler(function()
  cc.DrawPrimitives.drawSolidRect({x = 0, y = 0}, {x = 16, y = 16}, {r = 0, g = 1, b = 0, a = 1})
end)
gltest.stepFrame()
local inside = gl.readPixels(8, 8, 1, 1, 0x1908, 0x1401, 4)
expect_eq(table.concat(inside, ","), "0,255,0,255", "drawn in the handler")
local outside = gl.readPixels(40, 40, 1, 1, 0x1908, 0x1401, 4)
expect_eq(table.concat(outside, ","), "0,0,0,0", "cleared outside")

node:unregisterScriptDrawHandler()
node:unregisterScriptDrawHandler() -- nothing to remove
expect_eq(function_ids(), before - 1, "handler released on removal")
gltest.stepFrame()
expect_eq(table.concat(gl.readPixels(8, 8, 1, 1, 0x1908, 0x1401, 4), ","), "0,0,0,0", "nothing drawn")

-- A second camera: the node draws in both passes. Its handler pushes the
-- director's model-view stack far past the room it had (the stack moves),
-- and the second pass still starts from the director's matrix.
local camera = cc.Camera:create()
camera:setCameraFlag(2)
gltest.scene:addChild(camera)
node:setCameraMask(3)
node:setPosition(3, 4)
local passes = {}
node:registerScriptDrawHandler(function(m)
  passes[#passes + 1] = {m[13], m[14]}
  local director = cc.Director:getInstance()
  for _ = 1, 2048 do director:pushMatrix(0) end
  for _ = 1, 2048 do director:popMatrix(0) end
end)
gltest.stepFrame()
expect_eq(#passes, 2, "one call for each camera")
for i, pass in ipairs(passes) do
  expect_eq(pass[1], 3, "translation x in pass " .. i)
  expect_eq(pass[2], 4, "translation y in pass " .. i)
end
node:unregisterScriptDrawHandler()
camera:removeFromParent()
node:setCameraMask(1)
node:setPosition(0, 0)

-- Nil as the node passes the tests and changes nothing.
local ids = function_ids()
cc.GLNode.registerScriptDrawHandler(nil, function() end)
cc.GLNode.unregisterScriptDrawHandler(nil)
expect_eq(function_ids(), ids, "nothing filed for a nil node")

-- Argument errors.
expect_error(function() cc.GLNode:create(1) end,
  "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected.\n", "create with an extra argument")
expect_error(function() node:registerScriptDrawHandler(nil) end,
  "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'nil'; 'value' expected.\n", "nil handler")
expect_error(function() node:registerScriptDrawHandler(5) end,
  "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'number'; '[not function]' expected.\n",
  "handler not a function")
expect_error(function() node:registerScriptDrawHandler(function() end, 1) end,
  "error in function 'registerScriptDrawHandler'.\n     argument #3 is 'number'; '[no object]' expected.\n",
  "handler with an extra argument")
expect_eq(function_ids(), ids, "nothing filed by the refused calls")
expect_error(function() node:unregisterScriptDrawHandler(1) end,
  "error in function 'unregisterScriptDrawHandler'.\n     argument #2 is 'number'; '[no object]' expected.\n",
  "unregister with an argument")
expect_error(function() cc.GLNode.setShaderProgram(nil, nil) end,
  "invalid 'self' in function 'setShaderProgram'", "nil self")
expect_error(function() node:setShaderProgram(5) end,
  "error in function 'setShaderProgram'.\n     argument #2 is 'number'; 'cc.GLProgram' expected.\n", "not a program")
node:setShaderProgram(nil)

node:removeFromParent()
test_done()
