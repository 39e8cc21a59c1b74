-- Runs on a state where only module cc's generated registration ran: every
-- class installs exactly the functions of its entry in cc_methods.lua, and
-- the module's classes together install the generated total.
local entries = dofile("cc_methods.lua")
local registry = debug.getregistry()

local function installed(mt)
  local names = {}
  for key, value in pairs(mt) do
    if type(key) == "string" and type(value) == "function" and not key:find("^%.") and not key:find("^__") then
      names[key] = true
    end
  end
  return names
end

-- Every difference is collected, so one run lists them all.
local problems = {}
local function problem(...) problems[#problems + 1] = string.format(...) end

local function check_entry(name, base, names)
  local lua_type = "cc." .. name
  local mt = registry[lua_type]
  if type(mt) ~= "table" then return problem("%s is not registered", lua_type) end
  if base and getmetatable(mt) ~= registry["cc." .. base] then
    problem("%s does not derive from cc.%s", lua_type, base)
  end
  local have, wanted = installed(mt), {}
  for _, fn in ipairs(names) do
    wanted[fn] = true
    if not have[fn] then problem("%s lacks %s", lua_type, fn) end
  end
  for fn in pairs(have) do
    if not wanted[fn] then problem("%s installs %s beyond its list", lua_type, fn) end
  end
end

for _, entry in ipairs(entries) do
  check_entry(entry[1], entry[2], entry[3])
end

local classes, functions = 0, 0
for _, entry in ipairs(dofile("cc_classes.lua").classes) do
  local mt = registry["cc." .. entry[1]]
  if mt then
    classes = classes + 1
    for _ in pairs(installed(mt)) do functions = functions + 1 end
  end
end
if classes ~= 269 then problem("%d classes of module cc, not 269", classes) end
if functions ~= 2023 then problem("%d generated functions of module cc, not 2023", functions) end
table.sort(problems)
expect_eq(table.concat(problems, "\n"), "", "registration lists")
test_done()
