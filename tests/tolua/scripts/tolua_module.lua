-- The functions of the module `tolua`, peers, ownership and collectors.
local reg = debug.getregistry()

local function type_names()
    local rows = {
        {{t.Node:create()}, "t.Node"},
        {{t.Sprite()}, "t.Sprite"},
        {{1}, "number"},
        {{t.Node}, "table"},
        {{reg["t.Node"]}, "class t.Node"},
        {{testing.light()}, "userdata"},
        {{nil}, "nil"},
        {{}, "[no object]", n = 0},
    }
    for i, row in ipairs(rows) do
        expect_eq(tolua.type(unpack(row[1], 1, row.n or 1)), row[2], "tolua.type, case " .. i)
    end
end

local function isnull()
    local n = t.Node:create()
    local rows = {
        {{n}, false},
        {{nil}, true},
        {{}, true},
        {{42}, true},
        {{{}}, true},
        {{testing.light()}, false},
        {{testing.light(true)}, true},
        {{nil, n}, false},
    }
    for i, row in ipairs(rows) do
        expect_eq(tolua.isnull(unpack(row[1], 1, table.maxn(row[1]))), row[2], "tolua.isnull, case " .. i)
    end
    n.note = "peer"
    expect_eq(testing.destroy(n), 0, "removal result")
    expect_eq(tolua.isnull(n), true, "isnull after removal")
    expect_eq(tolua.getpeer(n), nil, "removal drops the peer")
    expect_eq(n:isVisible(), false, "a removed object reads as no object")
end

local function iskindof()
    local n, s = t.Node:create(), t.Sprite:create()
    local rows = {
        {s, "t.Node", true},
        {s, "t.Base", true},
        {s, "t.Sprite", true},
        {n, "t.Sprite", false},
        {n, "const t.Node", true},
        {t.Sprite, "t.Node", true},
        {t.Node, "t.Sprite", false},
    }
    for i, row in ipairs(rows) do
        expect_eq(tolua.iskindof(row[1], row[2]), row[3], "tolua.iskindof, case " .. i)
    end
    expect_error(function() tolua.iskindof({}, "t.Node") end,
        "Invalid argument #1 to iskindof: class or object expected.", "iskindof of a plain table")
    expect_error(function() tolua.iskindof(n) end,
        "bad argument #2 to 'iskindof' (string expected, got no value)", "iskindof without a name")
end

local function getcfunction_errors()
    expect_error(function() tolua.getcfunction(t.Node, 1) end,
        "Invalid argument #2 to getcfunction: string expected.", "getcfunction with a number")
    expect_error(function() tolua.getcfunction(5, "setVisible") end,
        "Invalid argument #1 to getcfunction: class or object expected.", "getcfunction of a number")
    expect_eq(select("#", tolua.getcfunction(t.Node:create(), "setVisible")), 0, "nothing overridden")
end

local function cast()
    local n, s = t.Node:create(), t.Sprite:create()
    expect_eq(rawequal(tolua.cast(s, "t.Node"), s), true, "cast to a base returns the same userdata")
    expect_eq(tolua.type(s), "t.Sprite", "cast to a base keeps the derived type")
    expect_eq(rawequal(tolua.cast(n, "t.Sprite"), n), true, "cast to a derived type reuses the userdata")
    expect_eq(tolua.type(n), "t.Sprite", "cast to a derived type moves the metatable")
    expect_eq(tolua.type(tolua.cast(testing.light(), "t.Node")), "t.Node", "cast of a light userdata")
    expect_eq(tolua.cast(s), nil, "cast without a type")
    expect_eq(tolua.cast(nil, "t.Node"), nil, "cast of nil")
    expect_eq(tolua.cast(s, "no.Such"), nil, "cast to an unregistered type")
end

local function peers()
    local n = t.Node:create()
    expect_eq(tolua.getpeer(n), nil, "no peer at first")
    n.custom = 42
    expect_eq(n.custom, 42, "field stored in the peer")
    expect_eq(rawget(tolua.getpeer(n), "custom"), 42, "peer made on the first store")
    n.tag = 7
    expect_eq(rawget(tolua.getpeer(n), "tag"), nil, "a .set setter is not shadowed by the peer")
    expect_eq(n.tag, 7, "variable read through .get")
    expect_error(function() n.tag = "x" end,
        "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n",
        "setter type error")
    expect_eq(rawequal(testing.pushAs(n, "t.Node"), n), true, "a second push reuses the userdata")
    expect_eq(testing.pushAs(n, "t.Node").custom, 42, "and so keeps its peer")

    local peer = setmetatable({}, {__index = {greet = function() return "hi" end}})
    tolua.setpeer(n, peer)
    expect_eq(n:greet(), "hi", "peer read with ordinary indexing")
    expect_eq(n.custom, nil, "old peer replaced")
    n.setVisible = function() return "peer first" end
    expect_eq(n:setVisible(), "peer first", "peer fields shadow members")
    tolua.setpeer(n, nil)
    expect_eq(tolua.getpeer(n), nil, "setpeer nil removes the peer")
    expect_error(function() tolua.setpeer(1, {}) end,
        "Invalid argument #1 to setpeer: userdata expected.", "setpeer of a number")
    expect_error(function() tolua.setpeer(n, 5) end,
        "bad argument #2 to 'setpeer' (table expected, got number)", "setpeer with a number as peer")
end

local function inherit()
    local n = t.Node:create()
    local lua_object = {}
    tolua.inherit(lua_object, n)
    t.Node.setVisible(lua_object, false)
    expect_eq(n:isVisible(), false, "a table with a C instance passes as the object")
    expect_error(function() tolua.inherit(1, n) end,
        "bad argument #1 to 'inherit' (table expected, got number)", "inherit into a number")
end

local function ownership()
    local blob = t.Blob:new(5)
    expect_eq(blob.value, 5, "owned object readable")
    expect_eq(tolua.takeownership(blob), false, "already owned")
    expect_error(function() t.Blob[".collector"](blob) end,
        "a class's collector runs only when Lua collects an object it owns", "the collector called by a script")
    expect_eq(testing.blobsCollected(), 0, "which frees nothing")
    expect_eq(blob.value, 5, "the object lives on")
    blob = nil
    collectgarbage()
    expect_eq(testing.blobsCollected(), 1, "collector ran for an owned object")

    local kept = t.Blob:new(6)
    expect_eq(tolua.releaseownership(kept), true, "released")
    expect_eq(tolua.releaseownership(kept), false, "released twice")
    collectgarbage()
    expect_eq(testing.blobsCollected(), 1, "a released object is not collected")
    expect_eq(tolua.takeownership(kept), true, "taken back")
    kept = nil
    collectgarbage()
    expect_eq(testing.blobsCollected(), 2, "collected again once owned")
    expect_eq(tolua.takeownership(testing.light()), false, "a light userdata is never owned")

    -- What a script writes at ".collector" does not change how Lua frees
    -- what it owns.
    local original = t.Blob[".collector"]
    local writes = {
        {"removed", nil},
        {"a script's function", function() end},
        {"a number", 1},
        {"a table", {}},
    }
    for i, write in ipairs(writes) do
        t.Blob[".collector"] = write[2]
        local before = testing.blobsCollected()
        local blob = t.Blob:new(i)
        blob = nil
        collectgarbage()
        expect_eq(testing.blobsCollected(), before + 1, write[1] .. ": the blob's own collector ran")
    end
    t.Blob[".collector"] = original
end

local function operators()
    local a, b = t.Node:create(), t.Node:create()
    expect_eq(a == b, false, "distinct objects are unequal without .eq")
    expect_eq(a == testing.pushAs(a, "t.Node"), true, "one object, one userdata")
    expect_error(function() return a + b end,
        "Attempt to perform operation on an invalid operand", "arithmetic without operator")
end

type_names()
isnull()
iskindof()
getcfunction_errors()
cast()
peers()
inherit()
ownership()
operators()
test_done()
