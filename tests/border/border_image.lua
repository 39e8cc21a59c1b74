-- BorderImage from Lua: pieces read from tables, the texture handed to the
-- handler, and the binding errors. The C++ side sets piece_folder, where
-- "a.png" (4 x 3, all 0) and "b.png" (2 x 2, all 255) lie.

local function path(name) return piece_folder .. "/" .. name end

local function pieces()
  local border = BorderImage:new()
  expect_eq(tolua.type(border), "BorderImage", "type")
  expect_eq(border:addPieceImage({}), false, "empty list")
  expect_eq(border:addPieceImage({
    { path = path("a.png"), pos = { x = 2.9, y = -1.5 }, id = 1 }, -- toward zero: (2, -1)
    { path = path("b.png"), pos = { x = 4, y = 0 }, id = 2.7 },
  }), true, "two pieces")

  local calls = {}
  local results = select("#", border:getTexture({ 1 }, function(...) calls[#calls + 1] = { ... } end))
  expect_eq(results, 0, "getTexture returns nothing")
  expect_eq(#calls, 1, "handler calls")
  local texture, x, y = calls[1][1], calls[1][2], calls[1][3]
  expect_eq(tolua.type(texture), "cc.Texture2D", "texture type")
  expect_eq(x, 2, "origin x")
  expect_eq(y, -1, "origin y")
  texture:release()

  border:getTexture({}, function(t, ex, ey) calls[#calls + 1] = { t, ex, ey } end)
  expect_eq(#calls, 2, "empty request still calls back")
  expect_eq(calls[2][2], 0, "empty request x")
  calls[2][1]:release()
  border:release()
end

local function errors()
  local border = BorderImage:new()
  expect_error(function() BorderImage:new(1) end,
    "BorderImage has wrong number of arguments: 1, was expecting 0 \n", "new count")
  expect_error(function() border:addPieceImage() end,
    "BorderImage:addPieceImage has wrong number of arguments: 0, was expecting 1 \n", "add count")
  expect_error(function() border:addPieceImage(5) end,
    "invalid arguments in function 'lua_BorderImage_addPieceImage'", "pieces not a table")
  expect_error(function()
    border:addPieceImage({ { path = path("b.png"), pos = { x = 0, y = 0 }, id = 3 },
                           { path = {}, pos = { x = 0, y = 0 }, id = 4 } })
  end, "invalid arguments in function 'lua_BorderImage_addPieceImage'", "path not a string")
  expect_error(function() border:addPieceImage({ { path = path("b.png"), pos = { x = "a", y = 0 }, id = 5 } }) end,
    "invalid arguments in function 'lua_BorderImage_addPieceImage'", "x not a number")
  local ok, message = pcall(function() border:addPieceImage({ { path = path("b.png"), pos = 7, id = 6 } }) end)
  expect_eq(ok, false, "pos not a table raises")
  expect_true(tostring(message):find("attempt to index", 1, true), "Lua's indexing error: " .. tostring(message))

  -- Nothing of a refused list was stored: only the union of nothing is left.
  local seen
  border:getTexture({ 3 }, function(t, x, y) seen = { t, x, y } end)
  expect_eq(seen[2], 0, "piece 3 was not added")
  seen[1]:release()

  expect_error(function() border:getTexture({ 1 }) end,
    "BorderImage:getTexture has wrong number of arguments: 1, was expecting 2 \n", "texture count")
  expect_error(function() border:getTexture("ids", function() end) end,
    "invalid arguments in function 'lua_BorderImage_getTexture'", "ids not a table")
  border:release()
end

pieces()
errors()
test_done()
