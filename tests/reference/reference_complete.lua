-- Walks the program's Lua state and compares it with docs/lua-api.md: every
-- function reachable from a global table or a class table is listed under
-- its table, and every hand-written entry exists. Globals: plain_globals
-- (names to skip, comma-separated), reference_path.
local skip = {}
for name in plain_globals:gmatch("[^,]+") do skip[name] = true end

-- The reference: "### <table>" headings, "- `name`" lines under them.
local listed, handwritten = {}, {}
local current
for line in io.lines(reference_path) do
  local heading = line:match("^### (%S+)")
  if heading then
    current = heading
    listed[current] = listed[current] or {}
  elseif current and line:match("^## ") then
    current = nil
  elseif current then
    local name, rest = line:match("^%- `([^`]+)`(.*)$")
    if name then
      listed[current][name] = true
      if rest:match("^ %(hand%-written%)") then
        handwritten[#handwritten + 1] = current .. "." .. name
      end
    end
  end
end

-- Class tables are the registry's named tables (a module holds a proxy
-- whose metatable is the class table); module tables are reached from the
-- globals.
local registry = debug.getregistry()
local class_name = {}
for key, value in pairs(registry) do
  if type(key) == "string" and type(value) == "table" and key:find("^[%a_][%w_.]*$") then
    class_name[value] = class_name[value] or key
  end
end

local found, missing, seen = {}, {}, {}
local function functions_of(t, name)
  for key, value in pairs(t) do
    if type(key) == "string" and type(value) == "function" and not key:find("^%.") and not key:find("^__") then
      found[name .. "." .. key] = true
      if not (listed[name] and listed[name][key]) then
        missing[#missing + 1] = name .. "." .. key
      end
    end
  end
end

local function walk(t, name, depth)
  if seen[t] or depth > 4 then return end
  seen[t] = true
  functions_of(t, class_name[t] or name)
  -- A class table in a module is a proxy; its methods sit in its metatable.
  local mt = getmetatable(t)
  if type(mt) == "table" and class_name[mt] and not seen[mt] then
    seen[mt] = true
    functions_of(mt, class_name[mt])
  end
  for key, value in pairs(t) do
    if type(key) == "string" and type(value) == "table" and not key:find("^%.") and not key:find("^__") then
      walk(value, class_name[value] or (name .. "." .. key), depth + 1)
    end
  end
end

local globals = {}
for key, value in pairs(_G) do
  if not skip[key] and type(key) == "string" then
    if type(value) == "table" then
      walk(value, class_name[value] or key, 1)
    elseif type(value) == "function" then
      globals[#globals + 1] = key
    end
  end
end
for _, key in ipairs(globals) do
  found["_G." .. key] = true
  if not (listed._G and listed._G[key]) then missing[#missing + 1] = "_G." .. key end
end

table.sort(missing)
local stale = {}
for _, entry in ipairs(handwritten) do
  if not found[entry] then stale[#stale + 1] = entry end
end
table.sort(stale)
expect_eq(table.concat(missing, "\n"), "", "functions of the state that docs/lua-api.md does not list "
          .. "(add hand-written ones to manual/functions.txt)")
expect_eq(table.concat(stale, "\n"), "", "hand-written entries of manual/functions.txt that the state lacks")
test_done()
