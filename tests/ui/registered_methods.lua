-- Runs on a state where only the generated registrations of modules cc and
-- ccui ran: every ccui class installs exactly the functions of its entry in
-- ccui_methods.lua on the listed base, and the classes of the module table
-- ccui are the listed ones and together install the module's 760 functions.
local check = dofile("../support/registered_functions.lua")
local registry = debug.getregistry()

local listed = {}
for _, entry in ipairs(dofile("ccui_methods.lua")) do
  local name, base, names = entry[1], entry[2], entry[3]
  listed[name] = true
  -- A class registered without a base derives from tolua's common class.
  check.class("ccui." .. name, base or "tolua_commonclass", names)
end

local classes, functions = 0, 0
for name, proxy in pairs(ccui) do
  local mt = registry["ccui." .. name]
  if type(proxy) == "table" and getmetatable(proxy) == mt then
    classes = classes + 1
    if not listed[name] then check.problem("ccui.%s is registered but has no entry", name) end
    for _ in pairs(check.installed(mt)) do functions = functions + 1 end
  end
end
if classes ~= 35 then check.problem("%d classes in module ccui, not 35", classes) end
if functions ~= 760 then check.problem("%d generated functions of module ccui, not 760", functions) end
check.finish()
