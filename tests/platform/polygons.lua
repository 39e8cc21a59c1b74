-- Polygon data from Lua: generatePolygon's defaults, the rect and filename
-- variables, sprites made from polygons, and the batch node's descendants.
local path = fixture.folder .. "poly.png"
expect_eq(fixture.writePicture(path), true, "picture")

local function polygon_data()
  local info = cc.AutoPolygon:generatePolygon(path)
  expect_eq(tolua.type(info), "cc.PolygonInfo", "polygon data")
  local r = info.rect
  expect_true(r.x == 0 and r.y == 0 and r.width == 2 and r.height == 1, "the whole image by default")
  expect_eq(info.filename, path, "file name")
  info.rect = {x = 1, y = 2, width = 3, height = 4}
  r = info.rect
  expect_true(r.x == 1 and r.y == 2 and r.width == 3 and r.height == 4, "rect assigned")
  info.rect = "no rectangle"
  r = info.rect
  expect_true(r.x == 0 and r.width == 0, "a non-table sets the zero rectangle")
  info.filename = 5
  expect_eq(info.filename, "5", "numbers read as text")
  info.filename = {}
  expect_eq(info.filename, "", "a table sets the empty name")
  local part = cc.AutoPolygon:generatePolygon(path, {x = 1, y = 0, width = 1, height = 1}, 1.5, 0.1)
  expect_eq(part.rect.x, 1, "rect given")
  expect_error(function() cc.AutoPolygon:generatePolygon() end,
    "cc.AutoPolygon:generatePolygon has wrong number of arguments: 0, was expecting 1\n ", "no file")
  expect_error(function() cc.AutoPolygon:generatePolygon(path, 5) end,
    "invalid arguments in function 'lua_cc_AutoPolygon_generatePolygon'", "bad rectangle")
  info, part = nil, nil
  collectgarbage()
  collectgarbage()
end

local function polygon_sprites()
  local info = cc.AutoPolygon:generatePolygon(path, {x = 1, y = 0, width = 1, height = 1})
  local sprite = cc.Sprite:create(info)
  expect_eq(tolua.type(sprite), "cc.Sprite", "sprite from a polygon")
  local r = sprite:getTextureRect()
  expect_true(r.x == 1 and r.width == 1, "the polygon's rect")
  expect_eq(tolua.type(cc.Sprite:create()), "cc.Sprite", "empty sprite")
  expect_eq(tolua.type(cc.Sprite:create(path)), "cc.Sprite", "sprite from a file")
  expect_eq(tolua.type(cc.Sprite:create(path, {x = 0, y = 0, width = 1, height = 1})), "cc.Sprite", "file and rect")
  expect_error(function() cc.Sprite:create({}) end,
    "cc.Sprite:create has wrong number of arguments: 1, was expecting 2", "a table reads in no form")
  expect_error(function() cc.Sprite:create(1, 2, 3) end,
    "cc.Sprite:create has wrong number of arguments: 3, was expecting 2", "three arguments")
  local plain = cc.Sprite:create()
  expect_eq(plain:initWithPolygon(info), true, "initWithPolygon")
  expect_true(rawequal(plain:setPolygonInfo(info), plain), "setPolygonInfo returns the sprite")
  expect_error(function() plain:setPolygonInfo(nil) end,
    "invalid arguments in function 'lua_cc_Sprite_setPolygonInfo'", "nil polygon")
  expect_error(function() plain:initWithPolygon({}) end,
    "invalid arguments in function 'lua_cc_Sprite_initWithPolygon'", "table polygon")
end

local function descendants()
  local batch = cc.SpriteBatchNode:create(path)
  local a, b = cc.Sprite:create(path), cc.Sprite:create(path)
  batch:addChild(a)
  batch:addChild(b)
  local before = a:getReferenceCount()
  local list = batch:getDescendants()
  expect_eq(#list, 2, "both sprites")
  expect_true(rawequal(list[1], a) and rawequal(list[2], b), "in order")
  expect_eq(a:getReferenceCount(), before, "nothing retained")
  expect_error(function() batch:getDescendants(1) end,
    "cc.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n", "count")
end

polygon_data()
polygon_sprites()
descendants()
test_done()
