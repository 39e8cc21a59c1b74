-- Helpers of the tolua test scripts. A script sets `finished = true` as its
-- last statement; the harness fails a script that stops before it.
finished = false

local function show(v)
    return type(v) == "string" and string.format("%q", v) or tostring(v)
end

function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what, show(expected), show(actual)), 2)
    end
end

-- Calls fn and requires it to fail with exactly `message` (a "file:line: "
-- prefix removed).
function raises(fn, message, what)
    local ok, err = pcall(fn)
    if ok then
        error(string.format("%s: expected the error %s, got none", what, show(message)), 2)
    end
    err = tostring(err):gsub("^[^:\n]*:%d+: ", "")
    eq(err, message, what)
end

-- Walks a table of {input..., expected} rows through fn.
function cases(what, rows, fn)
    for i, row in ipairs(rows) do
        eq(fn(unpack(row, 1, #row - 1)), row[#row], string.format("%s, case %d", what, i))
    end
end
