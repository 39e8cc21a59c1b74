-- Compares the class tables a generated registration installed with lists
-- of function names. Every difference is collected, so one run lists them
-- all; finish() reports them through the harness.
local registry = debug.getregistry()
local check = {}
local problems = {}

function check.problem(...) problems[#problems + 1] = string.format(...) end

-- The names of the functions a class table holds, as a set; the registration's
-- own entries (".collector", "__index" and the like) are not functions of the class.
function check.installed(mt)
  local names = {}
  for key, value in pairs(mt) do
    if type(key) == "string" and type(value) == "function" and not key:find("^%.") and not key:find("^__") then
      names[key] = true
    end
  end
  return names
end

-- The class table of lua_type holds exactly `names`, and derives from the
-- table registered as base_type when one is given.
function check.class(lua_type, base_type, names)
  local mt = registry[lua_type]
  if type(mt) ~= "table" then return check.problem("%s is not registered", lua_type) end
  if base_type and getmetatable(mt) ~= registry[base_type] then
    check.problem("%s does not derive from %s", lua_type, base_type)
  end
  local have, wanted = check.installed(mt), {}
  for _, fn in ipairs(names) do
    if wanted[fn] then check.problem("%s lists %s twice", lua_type, fn) end
    wanted[fn] = true
    if not have[fn] then check.problem("%s lacks %s", lua_type, fn) end
  end
  for fn in pairs(have) do
    if not wanted[fn] then check.problem("%s installs %s beyond its list", lua_type, fn) end
  end
end

function check.finish()
  table.sort(problems)
  expect_eq(table.concat(problems, "\n"), "", "registration lists")
  test_done()
end

return check
