-- Writes what the first script finds, one "seen:" line each, then ends.
local function seen(what, value)
    release_print("seen: " .. what .. " = " .. tostring(value))
end

local names = {}
for name in pairs(package.preload) do
    names[#names + 1] = name
end
table.sort(names)
seen("preload", table.concat(names, " "))

seen("command line", Dorvane:getCommandLine())
seen("require pack", require("pack"))
seen("string.pack", type(string.pack))

-- Modules found through the search paths, "src/" before "res/".
seen("src module", require("only_in_src"))
seen("res module", require("only_in_res"))
seen("module in both", require("in_both"))

cc.Director:getInstance():endToLua()
