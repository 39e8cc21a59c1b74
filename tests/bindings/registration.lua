-- Module cc after the Lua stack's start: every class table under its Lua
-- name with its base chain, and the sets of classes without base, without
-- methods and without new.
local data = dofile("cc_classes.lua")
local registry = debug.getregistry()

local function set(list)
  local s = {}
  for _, name in ipairs(list) do s[name] = true end
  return s
end

-- Functions installed in a class metatable (the binding runtime's own
-- fields start with "." or "__").
local function installed(mt)
  local names = {}
  for key, value in pairs(mt) do
    if type(key) == "string" and type(value) == "function" and not key:find("^[._]") then
      names[#names + 1] = key
    end
  end
  return names
end

local function check_class(name, base)
  local lua_type = "cc." .. name
  local proxy = cc[name]
  expect_eq(type(proxy), "table", lua_type .. " class table")
  local mt = registry[lua_type]
  expect_eq(type(mt), "table", lua_type .. " metatable")
  expect_true(getmetatable(proxy) == mt, lua_type .. " proxy under its metatable")
  local parent = getmetatable(mt)
  if base then
    expect_true(parent == registry["cc." .. base], lua_type .. " derives from cc." .. base)
  else
    local parent_name = parent and rawget(parent, ".classname")
    expect_true(parent_name == nil or not tostring(parent_name):find("^cc%."),
                lua_type .. " has no base, found " .. tostring(parent_name))
  end
  return mt
end

local function check_all()
  local no_methods, no_new = set(data.no_methods), set(data.no_new)
  local seen = {}
  for _, entry in ipairs(data.classes) do
    local name, base = entry[1], entry[2]
    if base then expect_true(seen[base], "cc." .. base .. " registered before cc." .. name) end
    seen[name] = true
    local mt = check_class(name, base)
    if no_methods[name] then
      expect_eq(#installed(mt), 0, "cc." .. name .. " installs no function")
    end
    if no_new[name] or no_methods[name] then
      expect_eq(rawget(mt, "new"), nil, "cc." .. name .. " has no new")
    end
  end
end

local function check_inheritance_through_objects()
  -- cc.Director has no base: its object reaches no function of cc.Ref.
  local director = cc.Director:getInstance()
  expect_eq(tolua.type(director), "cc.Director", "director type")
  expect_eq(director.retain, nil, "director reaches no cc.Ref function")
  expect_eq(type(director.getWinSize), "function", "director reaches its own functions")
  local node = cc.Node:create()
  expect_eq(type(node.retain), "function", "a node reaches cc.Ref functions")
  expect_eq(director.endToLua ~= nil and director["end"] == nil, true, "endToLua in place of end")
  expect_eq(rawget(registry["cc.Node"], "removeAllChildrenWithCleanup"), nil, "no removeAllChildrenWithCleanup")
  expect_eq(rawget(registry["cc.Node"], "removeFromParentAndCleanup"), nil, "no removeFromParentAndCleanup")
end

check_all()
check_inheritance_through_objects()
test_done()
