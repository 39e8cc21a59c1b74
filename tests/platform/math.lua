-- The global matrix functions and cc.utils on plain tables.
local function near(a, b) return math.abs(a - b) < 1e-5 end

local function expect_matrix(actual, expected, label)
  expect_eq(type(actual), "table", label .. " is a table")
  expect_eq(#actual, 16, label .. " has 16 numbers")
  for i = 1, 16 do
    expect_true(near(actual[i], expected[i]), string.format("%s[%d]: expected %g, got %g", label, i, expected[i], actual[i]))
  end
end

local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}

local function matrices()
  local t = mat4_createTranslation(1, 2, 3)
  expect_matrix(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "translation")
  expect_matrix(mat4_createTranslation({x = 1, y = 2, z = 3}), t, "translation from a table")
  expect_eq(select("#", mat4_createTranslation(1, 2)), 0, "two numbers: nothing")
  expect_matrix(mat4_multiply(t, mat4_getInversed(t)), identity, "m x inverse")
  expect_matrix(mat4_getInversed(t), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}, "inverse")
  local fifteen = {}
  for i = 1, 15 do fifteen[i] = 0 end
  expect_eq(select("#", mat4_multiply(fifteen)), 0, "15 numbers: nothing")
  expect_eq(select("#", mat4_getInversed({})), 0, "empty table: nothing")
  expect_matrix(mat4_setIdentity(t), identity, "setIdentity")
  expect_matrix(mat4_translate(identity, {x = 4, y = 5, z = 6}),
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, "translate")
  local rz = mat4_createRotationZ(identity, math.pi / 2)
  local v = mat4_transformVector(rz, {x = 1, y = 0, z = 0, w = 0})
  expect_true(near(v.x, 0) and near(v.y, 1) and near(v.z, 0) and near(v.w, 0), "rotation about z")
  local p = mat4_transformVector(mat4_createTranslation(1, 2, 3), 1, 1, 1, 1)
  expect_true(near(p.x, 2) and near(p.y, 3) and near(p.z, 4) and p.w == nil, "five arguments give a vec3")
  expect_eq(select("#", mat4_transformVector(identity)), 0, "one argument: nothing")
  expect_matrix(mat4_createRotation({x = 0, y = 0, z = 1}, math.pi / 2), rz, "axis and angle")
  expect_matrix(mat4_createRotation({x = 0, y = 0, z = math.sin(math.pi / 4), w = math.cos(math.pi / 4)}), rz,
    "quaternion")
  local c = vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0})
  expect_true(c.x == 0 and c.y == 0 and c.z == 1, "cross product")
  c = vec3_cross({x = 0, y = 1, z = 0}, {x = 1, y = 0, z = 0}, {x = 9, y = 9, z = 9})
  expect_true(c.x == 0 and c.y == 0 and c.z == -1, "cross into a destination")
end

local function decompose()
  local m = mat4_multiply(mat4_createTranslation(5, 6, 7), mat4_createRotationZ(identity, math.pi / 2))
  m[1], m[2] = m[1] * 2, m[2] * 2 -- scale x by 2
  local parts = mat4_decompose(m, {}, nil, {})
  expect_true(near(parts.scale.x, 2) and near(parts.scale.y, 1) and near(parts.scale.z, 1), "scale")
  expect_true(near(parts.translation.x, 5) and near(parts.translation.z, 7), "translation")
  expect_eq(parts.rotation, nil, "rotation not requested")
  parts = mat4_decompose(m, nil, {}, nil)
  expect_true(parts.scale == nil and parts.translation == nil, "only rotation")
  expect_true(near(math.abs(parts.rotation.z), math.sin(math.pi / 4)), "rotation about z")
  expect_eq(select("#", mat4_decompose(m)), 0, "absent parts count as requested and do not read")
  expect_eq(select("#", mat4_decompose(m, nil, nil, nil)), 0, "nothing requested")
end

local function utils()
  expect_eq(cc.utils:getDataMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72", "digest of abc")
  expect_true(cc.utils:getDataMD5Hash("a\0b") ~= cc.utils:getDataMD5Hash("a"), "zero bytes count")
  local root = cc.Node:create()
  for _, name in ipairs({"a", "b", "a"}) do
    local child = cc.Node:create()
    child:setName(name)
    root:addChild(child)
  end
  local found = cc.utils:findChildren(root, "a")
  expect_eq(#found, 2, "two named a")
  expect_eq(tolua.type(found[1]), "cc.Node", "nodes")
  expect_eq(cc.utils.findChild(root, "b"):getName(), "b", "findChild with a dot")
  expect_eq(cc.utils.findChild(root, "none"), nil, "nothing found")
  expect_eq(cc.utils.findChild({}, "a"), nil, "not a node")
  expect_eq(#cc.utils:findChildren(5, "a"), 0, "not a node: empty")
  local path = fixture.folder .. "abc.txt"
  cc.FileUtils:getInstance():writeStringToFile("abc", path)
  expect_eq(cc.utils:getFileMD5Hash(path), "900150983cd24fb0d6963f7d28e17f72", "file digest")
end

local function filed_handlers()
  local n = 0
  for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do n = n + 1 end
  return n
end

local function capture()
  local calls, args = 0, nil
  local before = filed_handlers()
  cc.utils:captureScreen(function(ok, file) calls = calls + 1; args = {ok, file} end, fixture.folder .. "shot.png")
  expect_eq(calls, 0, "after the frame")
  expect_eq(filed_handlers(), before + 1, "the handler is filed until its call")
  cc.Director:getInstance():mainLoop(1 / 60)
  cc.Director:getInstance():mainLoop(1 / 60)
  expect_eq(calls, 1, "called once")
  expect_eq(type(args[1]), "boolean", "success flag")
  expect_eq(args[2], fixture.folder .. "shot.png", "file name")
  expect_eq(filed_handlers(), before, "the handler is released after its call")
end

matrices()
decompose()
utils()
capture()
test_done()
