-- Module ccs after its opener: every class table under its Lua name, in
-- registration order after its base, with its base chain; the classes whose
-- base is missing or not declared reach no cc.Ref function.
local classes = dofile("ccs_classes.lua")
local registry = debug.getregistry()

expect_eq(#classes, 59, "classes of module ccs")
expect_eq(type(ccs), "table", "ccs is a global table")
expect_eq(ccs.marker, "kept", "an existing ccs table is reused")

local seen = {}
for _, entry in ipairs(classes) do
  local name, base = entry[1], entry[2]
  local lua_type = "ccs." .. name
  local mt = registry[lua_type]
  expect_eq(type(mt), "table", lua_type .. " metatable")
  expect_true(getmetatable(ccs[name]) == mt, lua_type .. " class table under ccs." .. name)
  if base and base:find("^ccs%.") and base ~= "ccs.ProcessBase" then
    expect_true(seen[base], base .. " registered before " .. lua_type)
  end
  if base and base ~= "ccs.ProcessBase" then
    expect_true(getmetatable(mt) == registry[base], lua_type .. " derives from " .. base)
  end
  seen[lua_type] = true
end

-- Base chains reach across modules: a rotation-skew frame reaches
-- ccs.SkewFrame, ccs.Frame and cc.Ref; a skeleton node reaches cc.Node.
local function chain(lua_type)
  local names, mt = {}, registry[lua_type]
  while mt do
    names[#names + 1] = rawget(mt, ".classname") or "?"
    mt = getmetatable(mt)
  end
  return table.concat(names, ",")
end
expect_true(chain("ccs.RotationSkewFrame"):find("ccs.SkewFrame,ccs.Frame,cc.Ref", 1, true),
            "rotation-skew frame chain " .. chain("ccs.RotationSkewFrame"))
expect_true(chain("ccs.SkeletonNode"):find("ccs.BoneNode,cc.Node,cc.Ref", 1, true),
            "skeleton node chain " .. chain("ccs.SkeletonNode"))

-- Without a base, or with the undeclared ccs.ProcessBase, the class
-- metatable has no parent: no cc.Ref function is reached.
for _, name in ipairs({"SceneReader", "ActionTimelineCache", "Tween", "ArmatureAnimation"}) do
  local mt = registry["ccs." .. name]
  local parent = getmetatable(mt)
  expect_true(parent == nil or rawget(parent, "release") == nil, "ccs." .. name .. " reaches no cc.Ref function")
  expect_eq(mt.release, nil, "ccs." .. name .. ".release")
end
expect_eq(registry["ccs.ProcessBase"], nil, "ccs.ProcessBase is declared by no registration")

test_done()
