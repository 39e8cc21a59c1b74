-- cc.DrawPrimitives on the real context: each function draws known pixels
-- (2D projection, one unit a pixel); quiet cases draw nothing; argument
-- errors.

local DP = cc.DrawPrimitives
local function clear() gl.clearColor(0, 0, 0, 0); gl.clear(0x4000) end
local function pixel(x, y) return table.concat(gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, 4), ",") end
local BLACK = "0,0,0,0"
local function lit(x, y, label) expect_true(pixel(x, y) ~= BLACK, label .. " lit at " .. x .. "," .. y) end
local function unlit(x, y, label) expect_eq(pixel(x, y), BLACK, label .. " unlit at " .. x .. "," .. y) end
local function p(x, y) return {x = x, y = y} end

local names = {"drawPoint", "drawPoints", "drawLine", "drawRect", "drawSolidRect", "drawPoly", "drawSolidPoly",
  "drawCircle", "drawSolidCircle", "drawQuadBezier", "drawCubicBezier", "drawCatmullRom", "drawCardinalSpline",
  "drawColor4B", "drawColor4F", "setPointSize"}
local count = 0
for _ in pairs(DP) do count = count + 1 end
for _, name in ipairs(names) do expect_eq(type(DP[name]), "function", name) end
expect_eq(count, 16, "functions in cc.DrawPrimitives")

clear()
DP.drawSolidRect(p(0, 0), p(16, 16), {r = 1, g = 0, b = 0, a = 1})
expect_eq(pixel(8, 8), "255,0,0,255", "solid rectangle")
unlit(20, 20, "solid rectangle")

-- The colour bytes keep their low 8 bits; a circle with four arguments has scale 1.
clear()
DP.drawColor4B(255, 128, 0, 256)
DP.drawSolidCircle(p(32, 32), 8, 0, 32)
expect_eq(pixel(32, 32), "255,128,0,0", "colour 4B")
lit(38, 32, "solid circle")
unlit(44, 32, "solid circle scale 1")
clear()
DP.drawSolidCircle(p(32, 32), 8, 0, 32, 2)
lit(44, 32, "solid circle scale x 2")
unlit(32, 44, "solid circle scale y 1")

DP.drawColor4F(0, 0, 1, 1)
clear()
DP.drawLine(p(0, 10.5), p(64, 10.5))
expect_eq(pixel(5, 10), "0,0,255,255", "line")
unlit(5, 12, "line")
-- A point without "y" reads as y 0.
clear()
DP.drawLine({x = 30.5}, p(30.5, 64))
lit(30, 5, "line from y 0")

clear()
DP.drawRect(p(10.5, 10.5), p(30.5, 30.5))
lit(20, 10, "rectangle bottom")
lit(30, 20, "rectangle right")
lit(10, 20, "rectangle left")
unlit(20, 20, "rectangle inside")

local triangle = {p(10.5, 10.5), p(30.5, 10.5), p(30.5, 30.5)}
clear()
DP.drawPoly(triangle, 3, false)
lit(20, 10, "open polygon")
unlit(20, 20, "open polygon: no closing edge")
clear()
DP.drawPoly(triangle, 3, true)
lit(20, 20, "closed polygon: closing edge")

clear()
DP.drawSolidPoly({p(0, 0), p(32, 0), p(0, 32)}, 3, {r = 0, g = 1, b = 0, a = 1})
expect_eq(pixel(5, 5), "0,255,0,255", "solid polygon")
unlit(30, 30, "solid polygon")

clear()
DP.setPointSize(3)
DP.drawPoints({p(40.5, 40.5), p(50.5, 50.5)}, 2)
DP.drawPoint(p(5.5, 50.5))
lit(40, 40, "point 1")
lit(51, 51, "point 2 of size 3")
lit(5, 50, "single point")
unlit(45, 45, "between points")
DP.setPointSize(1)

clear()
DP.drawCircle(p(32.5, 32.5), 10, 0, 32, false, 1, 1)
lit(42, 32, "circle outline")
unlit(37, 32, "circle without line to centre")
unlit(32, 32, "circle centre")
clear()
DP.drawCircle(p(32.5, 32.5), 10, 0, 32, true, 1, 1)
lit(37, 32, "circle with line to centre")

clear()
DP.drawQuadBezier(p(0, 5.5), p(32, 5.5), p(64, 5.5), 16)
DP.drawCubicBezier(p(0, 15.5), p(20, 15.5), p(40, 15.5), p(64, 15.5), 16)
DP.drawCatmullRom({p(0, 25.5), p(32, 25.5), p(64, 25.5)}, 16)
DP.drawCardinalSpline({p(0, 35.5), p(32, 35.5), p(64, 35.5)}, 0, 16)
lit(20, 5, "quad bezier")
lit(20, 15, "cubic bezier")
lit(20, 25, "Catmull-Rom")
lit(20, 35, "cardinal spline")
unlit(20, 45, "no curve there")

-- Quiet cases: nothing drawn, nothing raised.
local calls = gltest.drawCalls()
DP.drawPoints({1, 2, 3}, 0)
DP.drawCatmullRom({p(0, 0), 5, p(1, 1)}, 8)
DP.drawCatmullRom({}, 8)
DP.drawQuadBezier(p(0, 0), p(1, 1), p(2, 2), 0)
expect_eq(gltest.drawCalls(), calls, "quiet cases draw nothing")

-- Argument errors; a counted list trusts its count.
local function err(name, text) return "error in function '" .. name .. "'.\n     argument " .. text .. " expected.\n" end
local cases = {
  {function() DP.drawCircle(p(0, 0), 1, 0, 8, false, 1) end, err("drawCircle", "#7 is '[no object]'; 'number'")},
  {function() DP.drawSolidCircle(p(0, 0), 1, 0, 8, 1, 1, 1) end, err("drawSolidCircle", "#7 is 'number'; '[no object]'")},
  {function() DP.drawPoly({p(0, 0), p(1, 1)}, 3, true) end, err("ccDrawPoly", "#-1 is 'nil'; 'table'")},
  {function() DP.drawPoints({p(0, 0)}, 4294967295) end, err("drawPoints", "#-1 is 'nil'; 'table'")},
  {function() DP.drawSolidPoly({p(0, 0), 7}, 2, {}) end, err("drawSolidPoly", "#-1 is 'number'; 'table'")},
  {function() DP.drawPoint(p(0, 0), 1) end, err("drawPoint", "#2 is 'number'; '[no object]'")},
  {function() DP.drawPoint(5) end, err("drawPoint", "#1 is 'number'; 'table'")},
  {function() DP.drawLine(p(0, 0)) end, err("drawLine", "#2 is '[no object]'; 'table'")},
  {function() DP.drawRect(p(0, 0), p(1, 1), 1) end, err("drawRect", "#3 is 'number'; '[no object]'")},
  {function() DP.drawSolidRect(p(0, 0), p(1, 1), 1) end, err("drawSolidRect", "#3 is 'number'; 'table'")},
  {function() DP.drawPoly({}, 1, 1) end, err("ccDrawPoly", "#3 is 'number'; 'boolean'")},
  {function() DP.drawQuadBezier(p(0, 0), p(1, 1), p(2, 2)) end, err("drawQuadBezier", "#4 is '[no object]'; 'number'")},
  {function() DP.drawCubicBezier(p(0, 0), p(1, 1), p(2, 2), 3, 4) end, err("drawCubicBezier", "#4 is 'number'; 'table'")},
  {function() DP.drawCatmullRom({}, 1, 2) end, err("drawCatmullRom", "#3 is 'number'; '[no object]'")},
  {function() DP.drawCardinalSpline({}, 1) end, err("drawCardinalSpline", "#3 is '[no object]'; 'number'")},
  {function() DP.drawColor4B(1, 2, 3) end, err("drawColor4B", "#4 is '[no object]'; 'number'")},
  {function() DP.drawColor4F(1, 2, 3, {}) end, err("drawColor4F", "#4 is 'table'; 'number'")},
  {function() DP.setPointSize(1, 2) end, err("setPointSize", "#2 is 'number'; '[no object]'")},
}
for i, case in ipairs(cases) do expect_error(case[1], case[2], "argument error " .. i) end
expect_eq(gl.getError(), 0, "no GL error")
test_done()
