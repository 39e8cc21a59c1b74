-- cc.Texture2D:drawAtPoint and drawInRect on the real context (2D
-- projection, one unit a pixel): the picture's top at the top, at its size
-- from the point or stretched over the rectangle, and from a GL node's draw
-- handler under the node's transform.

local function clear() gl.clearColor(0, 0, 0, 0); gl.clear(0x4000) end
local function pixel(x, y) return table.concat(gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4), ",") end
local RED, GREEN, BLACK = "255,0,0,255", "0,255,0,255", "0,0,0,0"

local texture = gltest.texture(255, 0, 0, 0, 255, 0) -- red above green
texture:retain()

local cases = {
  -- what, draw, {x, y, expected colour}...
  {"at a point: 4 x 4 from (10, 10)", function() texture:drawAtPoint({x = 10, y = 10}) end,
    {{11, 13, RED}, {12, 12, RED}, {11, 10, GREEN}, {13, 11, GREEN}, {9, 12, BLACK}, {14, 12, BLACK}, {12, 14, BLACK}}},
  {"in a rectangle: stretched over (30, 20) .. (50, 40)",
    function() texture:drawInRect({x = 30, y = 20, width = 20, height = 20}) end,
    {{31, 38, RED}, {48, 31, RED}, {31, 21, GREEN}, {48, 29, GREEN}, {29, 30, BLACK}, {51, 30, BLACK}, {40, 41, BLACK}}},
}
for _, case in ipairs(cases) do
  clear()
  case[2]()
  for _, at in ipairs(case[3]) do
    expect_eq(pixel(at[1], at[2]), at[3], case[1] .. " at " .. at[1] .. "," .. at[2])
  end
end

-- From a draw handler: the node's position moves the picture.
local node = cc.GLNode:create()
node:setPosition(20, 40)
gltest.scene:addChild(node)
node:registerScriptDrawHandler(function() texture:drawAtPoint({x = 0, y = 0}) end)
gltest.stepFrame()
expect_eq(pixel(21, 43), RED, "handler: top at the node's position")
expect_eq(pixel(21, 40), GREEN, "handler: bottom at the node's position")
expect_eq(pixel(1, 1), BLACK, "handler: nothing at the origin")
node:unregisterScriptDrawHandler()
node:removeFromParent()
texture:release()

test_done()
