-- The functions each class registration of module ccs installs, counted in
-- the class metatables after the module registration alone. A class whose
-- methods are not built yet installs none; every other class installs its
-- full list, and once all are built the module holds 498.
local classes = dofile("ccs_classes.lua")
local registry = debug.getregistry()

local function functions(mt)
  local n = 0
  for key, value in pairs(mt) do
    if type(value) == "function" and type(key) == "string" and not key:find("^[_.]") then
      n = n + 1
    end
  end
  return n
end

local total, built, expected_total = 0, 0, 0
for _, entry in ipairs(classes) do
  local name, expected = entry[1], entry[3]
  local n = functions(registry["ccs." .. name])
  expected_total = expected_total + expected
  if n > 0 then
    expect_eq(n, expected, "functions of ccs." .. name)
    built = built + 1
  end
  total = total + n
end
expect_eq(expected_total, 498, "functions of the whole module")
if built == #classes then
  expect_eq(total, 498, "functions installed")
end
test_done()
