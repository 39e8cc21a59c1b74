-- Runs on a state where only module cc's generated registration ran: every
-- class installs exactly the functions of its entry in cc_methods.lua, and
-- the module's classes together install the generated total.
local check = dofile("../support/registered_functions.lua")
local registry = debug.getregistry()

for _, entry in ipairs(dofile("cc_methods.lua")) do
  local name, base, names = entry[1], entry[2], entry[3]
  check.class("cc." .. name, base and "cc." .. base, names)
end

local classes, functions = 0, 0
for _, entry in ipairs(dofile("cc_classes.lua").classes) do
  local mt = registry["cc." .. entry[1]]
  if mt then
    classes = classes + 1
    for _ in pairs(check.installed(mt)) do functions = functions + 1 end
  end
end
if classes ~= 269 then check.problem("%d classes of module cc, not 269", classes) end
if functions ~= 2023 then check.problem("%d generated functions of module cc, not 2023", functions) end
check.finish()
