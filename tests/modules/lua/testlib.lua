-- Helpers of the module test scripts: exact checks that say what differs.
local M = {}

local function show(v)
    if type(v) == "string" then
        return string.format("%q", v)
    end
    return tostring(v)
end
M.show = show

-- Deep equality; NaN equals NaN, and zeros must have the same sign.
local function same(a, b)
    if type(a) ~= type(b) then
        return false
    end
    if type(a) == "number" then
        if a ~= a then
            return b ~= b
        end
        return a == b and (a ~= 0 or 1 / a == 1 / b)
    end
    if type(a) ~= "table" then
        return a == b
    end
    for k, v in pairs(a) do
        if not same(v, b[k]) then
            return false
        end
    end
    for k in pairs(b) do
        if a[k] == nil then
            return false
        end
    end
    return true
end
M.same = same

local function dump(v)
    if type(v) ~= "table" then
        return show(v)
    end
    local parts = {}
    for k, x in pairs(v) do
        parts[#parts + 1] = "[" .. show(k) .. "]=" .. dump(x)
    end
    table.sort(parts)
    return "{" .. table.concat(parts, ",") .. "}"
end
M.dump = dump

function M.eq(actual, expected, label)
    if not same(actual, expected) then
        error(string.format("%s: expected %s, got %s", label, dump(expected), dump(actual)), 2)
    end
end

function M.truthy(v, label)
    if not v then
        error(label .. ": expected a true value", 2)
    end
end

-- Error text without the "file:line: " prefix that Lua adds.
local function message(err)
    return (tostring(err):gsub("^[^\n]-:%d+: ", "", 1))
end
M.message = message

-- Calls f(...) and checks that it raises exactly `expected`.
function M.raises(expected, label, f, ...)
    local ok, err = pcall(f, ...)
    if ok then
        error(label .. ": expected the error " .. show(expected) .. ", but the call succeeded", 2)
    end
    if message(err) ~= expected then
        error(string.format("%s: expected the error %s, got %s", label, show(expected), show(message(err))), 2)
    end
end

-- Packs all results, with their count in n.
function M.results(...)
    return { n = select("#", ...), ... }
end

-- Bytes as upper-case hex.
function M.hex(s)
    return (s:gsub(".", function(c)
        return string.format("%02X", c:byte())
    end))
end

function M.unhex(h)
    return (h:gsub("%x%x", function(x)
        return string.char(tonumber(x, 16))
    end))
end

return M
