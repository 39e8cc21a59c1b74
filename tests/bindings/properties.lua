-- Property trees from Lua: a file read with createNonRefCounted, its typed
-- getters, namespaces and variables, and the texts of the refused calls.
-- `fixture_dir` holds props.txt and broken.txt (written by the test).
local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-5, string.format("%s: expected %g, got %g", label, expected, actual))
end

local path = fixture_dir .. "/props.txt"

local function values()
  local p = cc.Properties:createNonRefCounted(path)
  expect_eq(tolua.type(p), "cc.Properties", "a tree Lua owns")
  expect_eq(p:getNamespace(), "settings", "the file's one namespace")
  expect_eq(p:getId(), "main", "its id")
  expect_eq(p:getString("name"), "crate", "a string")
  expect_eq(p:getString("missing"), nil, "a missing string")
  expect_eq(p:getString("missing", "fallback"), "fallback", "the default")
  expect_eq(p:getInt("count"), 42, "an int")
  expect_eq(p:getLong("count"), 42, "a long")
  near(p:getFloat("ratio"), 0.5, "a float")
  expect_eq(p:getInt("name"), 0, "an int that is text")
  expect_eq(p:getBool("on"), true, "a flag")
  expect_eq(p:getBool("missing", true), true, "the flag's default")
  expect_eq(p:exists("ratio"), true, "exists")
  expect_eq(p:exists("nothing"), false, "does not exist")
  expect_cases("getType", {
    {"name", 1}, {"count", 2}, {"size", 3}, {"position", 4}, {"glow", 1}, {"identity", 6}, {"missing", 0},
  }, function(name) return p:getType(name) end)
  -- Out arguments: only nil passes, only the engine's answer comes back.
  expect_eq(p:getVec2("size", nil), true, "a vec2")
  expect_eq(p:getVec2("name", nil), false, "text is no vec2")
  expect_eq(p:getVec3("position", nil), true, "a vec3")
  expect_eq(select("#", p:getVec3("position", nil)), 1, "one result")
  expect_eq(p:getVec4("position", nil), false, "three numbers are no vec4")
  expect_eq(p:getMat4("identity", nil), true, "a matrix")
  expect_eq(p:getQuaternionFromAxisAngle("turn", nil), true, "an axis and angle")
  expect_eq(p:getColor("glow", nil), true, "nil takes the four-channel form")
  expect_eq(p:getColor("tint", nil), false, "so a three-channel colour does not read")
  expect_error(function() p:getVec3("position", {x = 1, y = 2, z = 3}) end,
    "invalid arguments in function 'lua_cc_Properties_getVec3'", "a vector table as the out argument")
  expect_error(function() p:getColor("glow", {}) end,
    "cc.Properties:getColor has wrong number of arguments: 2, was expecting 2 \n", "getColor with a table")
  p:setString("name", "barrel")
  expect_eq(p:getString("name"), "barrel", "setString")
  expect_eq(p:setString("fresh", "new"), true, "setString adds")
  expect_eq(p:getString("fresh"), "new", "the added property")
end

local function parsers()
  expect_cases("static parsers", {
    {"parseVec2", "1, 2", true}, {"parseVec2", "1, 2, 3", false}, {"parseVec3", "1,2,3", true},
    {"parseVec4", "1,2,3,x", false}, {"parseAxisAngle", "0, 0, 1, 90", true}, {"parseAxisAngle", "0, 0, 0, 90", false},
    {"parseColor", "#00ff0080", true}, {"parseColor", "#00ff00", false},
  }, function(name, text) return cc.Properties[name](cc.Properties, text, nil) end)
  expect_error(function() cc.Properties:parseColor("#00ff0080", {}) end,
    "cc.Properties:parseColor has wrong number of arguments: 2, was expecting 2", "parseColor with a table")
  expect_error(function() cc.Properties:parseVec2("1, 2", 5) end,
    "invalid arguments in function 'lua_cc_Properties_parseVec2'", "parseVec2 with a number")
end

local function variables_and_iteration()
  local p = cc.Properties:createNonRefCounted(path)
  expect_eq(p:getString("label"), "size 10", "a variable in a value")
  expect_eq(p:getVariable("base"), "10", "getVariable")
  expect_eq(p:getVariable("unknown", "none"), "none", "getVariable's default")
  expect_true(rawequal(p:setVariable("base", "20"), p), "setVariable returns self")
  expect_eq(p:getString("label"), "size 20", "the new value shows")

  expect_eq(p:getNextProperty(), "name", "the first property")
  expect_eq(p:getString(), "crate", "no name: the current property")
  expect_eq(p:getString(nil), nil, "nil is the empty name, not the current property")
  expect_eq(p:getNextProperty(), "count", "the second property")
  expect_eq(p:getInt(), 42, "getInt of the current property")
  -- A left-out name is null (the current property); nil is the empty name.
  p:rewind()
  expect_eq(p:setString("", "true"), true, "a property with the empty name")
  expect_eq(p:getBool(nil), true, "nil reads the empty name")
  expect_eq(p:getBool(), false, "no name and no current property: the default false")
  p:rewind()
  local names = {}
  for name in function() return p:getNextProperty() end do names[#names + 1] = name end
  expect_eq(names[1] .. "," .. names[#names - 1] .. "," .. names[#names], "name,identity,",
    "every property in file order, the added one last")
  local spaces = {}
  local child = p:getNextNamespace()
  while child do
    spaces[#spaces + 1] = child:getId()
    child = p:getNextNamespace()
  end
  expect_eq(table.concat(spaces, ","), "deep,other", "the child namespaces")
end

local function namespaces()
  local p = cc.Properties:createNonRefCounted(path)
  local deep = p:getNamespace("deep")
  expect_eq(tolua.type(deep), "cc.Properties", "a child by id")
  expect_eq(deep:getInt("value"), 7, "its value")
  expect_eq(deep:getVariable("base"), "10", "variables of the parents")
  local other = p:getNamespace("other")
  expect_eq(other:getInt("value"), 7, "inherited from deep")
  expect_eq(other:getString("extra"), "yes", "and its own")
  expect_eq(p:getNamespace("inner"), nil, "names are not searched by default")
  expect_eq(p:getNamespace("inner", true):getId(), "deep", "with searchNames")
  expect_eq(p:getNamespace("leaf"):getNamespace(), "leaf", "nested ones are searched by default")
  expect_eq(p:getNamespace("leaf", false, false), nil, "but not without recurse")
  -- The child belongs to its parent: dropping it destroys nothing.
  deep, other = nil, nil
  collectgarbage()
  collectgarbage()
  expect_eq(p:getNamespace("deep"):getInt("value"), 7, "the child outlives its Lua values")

  local picked = cc.Properties:createNonRefCounted(path .. "#main/deep")
  expect_eq(picked:getId(), "deep", "a namespace picked by its path")
  expect_eq(picked:getVariable("base"), "10", "keeping the variables it saw")
  expect_eq(cc.Properties:createNonRefCounted(path .. "#main/nothing"), nil, "a path that finds nothing")
  expect_eq(cc.Properties:createNonRefCounted(fixture_dir .. "/broken.txt"), nil, "a file that does not parse")
  expect_eq(cc.Properties:createNonRefCounted(fixture_dir .. "/none.txt"), nil, "a missing file")
  p, picked = nil, nil
  collectgarbage()
  collectgarbage()
end

local function refused()
  local p = cc.Properties:createNonRefCounted(path)
  expect_error(function() p:getPath("name", nil) end,
    "invalid arguments in function 'lua_cc_Properties_getPath'", "getPath never reaches the engine")
  expect_error(function() p:getPath("name") end,
    "cc.Properties:getPath has wrong number of arguments: 1, was expecting 2 \n", "getPath with one")
  expect_error(function() p:getNamespace("a", true, true, 1) end,
    "cc.Properties:getNamespace has wrong number of arguments: 4, was expecting 1 \n", "getNamespace with four")
  expect_error(function() p:getBool("a", true, 1) end,
    "cc.Properties:getBool has wrong number of arguments: 3, was expecting 0 \n", "getBool with three")
  expect_error(function() p:getString("a", "b", 1) end,
    "cc.Properties:getString has wrong number of arguments: 3, was expecting 0 \n", "getString with three")
  expect_error(function() p:getVariable() end,
    "cc.Properties:getVariable has wrong number of arguments: 0, was expecting 1 \n", "getVariable with none")
  expect_error(function() cc.Properties:createNonRefCounted() end,
    "cc.Properties:createNonRefCounted has wrong number of arguments: 0, was expecting 1\n ", "create without a url")
  expect_error(function() cc.Properties:createNonRefCounted({}) end,
    "invalid arguments in function 'lua_cc_Properties_createNonRefCounted'", "create with a table")
  expect_eq(rawget(cc.Properties, "new"), nil, "no new")
end

values()
parsers()
variables_and_iteration()
namespaces()
refused()
test_done()
