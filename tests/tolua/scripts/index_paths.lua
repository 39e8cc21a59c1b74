-- Reads through an object: members of its own class and of base classes,
-- after repeated calls, when a script replaces or shadows a member, with a
-- peer, through accessors, and keys that read as numbers.
local reg = debug.getregistry()

local function inherited_member_follows_overrides()
    local s = t.Sprite:create()
    for _ = 1, 3 do
        s:setVisible(false)
    end
    expect_eq(s:isVisible(), false, "inherited native member")

    local native = t.Node.isVisible
    t.Node.isVisible = function() return "base script" end
    expect_eq(s:isVisible(), "base script", "an assignment at the base class reaches warm derived objects")
    reg["t.Node"].isVisible = function() return "raw base" end
    expect_eq(s:isVisible(), "raw base", "a raw replacement in the base metatable is seen at once")
    rawset(reg["t.Sprite"], "isVisible", function() return "raw derived" end)
    expect_eq(s:isVisible(), "raw derived", "a member stored in the derived metatable shadows the base")
    expect_eq(t.Node:create():isVisible(), "raw base", "base objects keep the base member")
    rawset(reg["t.Sprite"], "isVisible", nil)
    reg["t.Node"].isVisible = native
    expect_eq(s:isVisible(), false, "the native member again once the script ones are gone")
end

local function peers_come_first()
    local s = t.Sprite:create()
    s:setVisible(true)
    local calls = 0
    tolua.setpeer(s, setmetatable({}, {__index = {isVisible = function() calls = calls + 1 return "peer" end}}))
    expect_eq(s:isVisible(), "peer", "a peer's inherited field shadows the class member")
    expect_eq(calls, 1, "the peer function ran")
    expect_eq(t.Sprite:create():isVisible(), true, "other objects of the class keep the class member")
    tolua.setpeer(s, nil)
    expect_eq(s:isVisible(), true, "without the peer the class member again")
end

local function accessors_through_derived_objects()
    local s = t.Sprite:create()
    s.tag = 7
    expect_eq(s.tag, 7, ".set and .get of a base class reached from a derived object")
    expect_eq(tolua.getpeer(s), nil, "the setter is used, no peer is made")
end

local function keys_that_read_as_numbers()
    local n = t.Node:create()
    local mt = reg["t.Node"]
    for _, key in ipairs({"1", " 2", "inf", "nan", "0x10"}) do
        rawset(mt, key, "member " .. key)
    end
    rawset(mt, "info", "member info")
    rawset(mt, "nothing", "member nothing")
    -- a key that reads as a number is looked up only through ".geti"
    expect_cases("read", {
        {1, "nil"},
        {"1", "nil"},
        {" 2", "nil"},
        {"inf", "nil"},
        {"nan", "nil"},
        {"0x10", "nil"},
        {"info", "member info"},
        {"nothing", "member nothing"},
        {"isVisible", tostring(mt.isVisible)},
    }, function(key) return tostring(n[key]) end)
end

local function own_member_after_a_warm_read()
    local n = t.Node:create()
    local index = reg["t.Node"].__index
    for _ = 1, 3 do
        n:setVisible(true)
    end
    local native = n.isVisible
    tolua.setpeer(n, {isVisible = function() return "peer" end})
    expect_eq(n:isVisible(), "peer", "a peer set after warm reads shadows the own class member")
    expect_eq(index(n, "isVisible"), n.isVisible, "the event called directly sees the peer too")
    tolua.setpeer(n, nil)
    expect_eq(n.isVisible, native, "the own member again without the peer")
    expect_eq(index(n, "isVisible", "extra", "values"), native, "extra arguments to the event are ignored")
    expect_eq(index(n), nil, "a missing key reads nil")
    n.extra = 5
    expect_eq(n.extra, 5, "a store without a setter makes a peer that is read first")
    expect_eq(index(n, "extra"), 5, "and the event reads it")
    tolua.setpeer(n, nil)
end

inherited_member_follows_overrides()
own_member_after_a_warm_read()
peers_come_first()
accessors_through_derived_objects()
keys_that_read_as_numbers()
test_done()
