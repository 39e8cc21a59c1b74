-- The hand-written single-method extras of cc.Node and cc.Texture2D, and the
-- Base64 sprite of cc.utils.
local function near(a, b) return math.abs(a - b) < 1e-5 end

local function node_geometry()
  local node = cc.Node:create()
  node:setPosition(3, 4)
  local x, y = node:getPosition()
  expect_true(x == 3 and y == 4, "two results")
  x, y = node:getPosition(9, 9)
  expect_true(x == 3 and y == 4, "the arguments are only initial values")
  expect_error(function() node:getPosition(1, 2, 3) end,
    "cc.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n", "three numbers")

  expect_true(rawequal(node:setAnchorPoint(0.5, 0.25), node), "anchor from numbers returns the node")
  local a = node:getAnchorPoint()
  expect_true(a.x == 0.5 and a.y == 0.25, "anchor from numbers")
  expect_true(rawequal(node:setAnchorPoint({x = 0.75, y = 1}), node), "anchor from a table")
  a = node:getAnchorPoint()
  expect_true(a.x == 0.75 and a.y == 1, "anchor from a table")
  expect_eq(select("#", node:setAnchorPoint("x", {})), 0, "unreadable pair: nothing")
  expect_error(function() node:setAnchorPoint() end,
    "cc.Node:setAnchorPoint has wrong number of arguments: 0, was expecting 1 \n", "no anchor")

  expect_true(rawequal(node:setContentSize(10, 20), node), "size from numbers")
  local s = node:getContentSize()
  expect_true(s.width == 10 and s.height == 20, "size from numbers")
  node:setContentSize({width = 30, height = 40})
  s = node:getContentSize()
  expect_true(s.width == 30 and s.height == 40, "size from a table")

  node:setPosition(0, 0)
  node:setAnchorPoint(0, 0)
  expect_true(rawequal(node:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 6}), node),
    "affine form returns the node")
  local m = node:getNodeToParentTransform()
  expect_true(near(m[13], 5) and near(m[14], 6), "affine form applied")
  node:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 0, 1})
  m = node:getNodeToParentTransform()
  expect_true(near(m[13], 7) and near(m[14], 8), "matrix form applied")
  local fifteen = {}
  for i = 1, 15 do fifteen[i] = 0 end
  expect_error(function() node:setAdditionalTransform(fifteen) end,
    "cc.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n", "15 numbers")

  local half = math.sqrt(0.5)
  expect_true(rawequal(node:setRotationQuat({x = 0, y = 0, z = half, w = half}), node), "quaternion returns the node")
  expect_error(function() node:setRotationQuat(5) end,
    "cc.Node:setRotationQuat has wrong number of arguments: 1, was expecting 1 \n", "unreadable quaternion")
end

local function texture_parameters()
  expect_error(function() cc.Texture2D.setTexParameters(cc.Texture2D, 1) end,
    "cc.Texture2D:setTexParameters: self is not a valid cc.Texture2D object", "class table is no texture")
end

local function base64(bytes)
  local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
  local out = {}
  for i = 1, #bytes, 3 do
    local a, b, c = bytes:byte(i, i + 2)
    local n = a * 65536 + (b or 0) * 256 + (c or 0)
    local chars = {}
    for k = 3, 0, -1 do
      local index = math.floor(n / 64 ^ k) % 64
      chars[#chars + 1] = alphabet:sub(index + 1, index + 1)
    end
    if not b then chars[3], chars[4] = "=", "=" elseif not c then chars[4] = "=" end
    out[#out + 1] = table.concat(chars)
  end
  return table.concat(out)
end

local function sprite_from_base64()
  local path = fixture.folder .. "b64.png"
  expect_eq(fixture.writePicture(path), true, "picture")
  local text = base64(cc.FileUtils:getInstance():getDataFromFile(path))
  local sprite = cc.utils:createSpriteFromBase64(text)
  expect_eq(tolua.type(sprite), "cc.Sprite", "a sprite")
  local size = sprite:getContentSize()
  expect_true(size.width == 2 and size.height == 1, "the picture's size")
  expect_eq(cc.utils:createSpriteFromBase64("not base64 !"), nil, "bad text")
  expect_eq(cc.utils:createSpriteFromBase64(base64("no picture")), nil, "not a picture")
end

node_geometry()
texture_parameters()
sprite_from_base64()
test_done()
