-- Argument checks and the error texts of tolua_error.
local n = t.Node:create()

local function argument_texts()
    local head = "error in function 'argcheck'.\n     argument #"
    local rows = {
        {function() return testing.argcheck() end, "1 is '[no object]'; 'number' expected.\n"},
        {function() return testing.argcheck("x", n) end, "1 is 'string'; 'number' expected.\n"},
        {function() return testing.argcheck(1, {}) end, "2 is 'table'; 't.Node' expected.\n"},
        {function() return testing.argcheck(1, t.Base:create()) end, "2 is 't.Base'; 't.Node' expected.\n"},
        {function() return testing.argcheck(1, n, {}) end, "3 is 'table'; 'string' expected.\n"},
        {function() return testing.argcheck(1, n, "s", 4) end, "4 is 'number'; '[no object]' expected.\n"},
    }
    for i, row in ipairs(rows) do
        expect_error(row[1], head .. row[2], "argcheck, case " .. i)
    end
end

local function accepted_arguments()
    expect_eq(testing.argcheck(1, n), "default", "missing argument with a default")
    expect_eq(testing.argcheck(1, nil), "default", "nil passes as an object")
    expect_eq(testing.argcheck(1, t.Sprite:create(), "given"), "given", "derived object passes")
    expect_eq(testing.argcheck("2", n, 3), "3", "numeric string and number convert")
end

local function array_texts()
    expect_eq(testing.arraycheck({1, 2}), 3, "number array")
    expect_error(function() testing.arraycheck({1, "a"}) end,
        "error in function 'arraycheck'.\n     argument #1 is array of 'table'; array of 'number' expected.\n",
        "array element of another type")
    expect_error(function() testing.arraycheck(5) end,
        "error in function 'arraycheck'.\n     argument #1 is 'number'; 'table' expected.\n",
        "array that is no table")
end

argument_texts()
accepted_arguments()
array_texts()
test_done()
