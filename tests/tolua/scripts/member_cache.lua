-- Reads through objects after the class events have remembered what they
-- found: every change to a class table made afterwards (through the class
-- table, raw, in a ".get" table, to the chain itself) is seen by the next
-- read, by every class that reads that table.
local reg = debug.getregistry()

-- Reads `name` often enough through each object that the result is remembered.
local function warm(name, ...)
    for _, object in ipairs({...}) do
        for _ = 1, 3 do
            local _ = object[name]
        end
    end
end

local function assignments_to_class_tables()
    local n, s = t.Node:create(), t.Sprite:create()
    warm("isVisible", n, s)
    warm("later", n, s)
    local native = reg["t.Node"].isVisible

    t.Node.isVisible = function() return "base" end
    expect_eq(s:isVisible(), "base", "an override at the base reaches a derived object read before")
    expect_eq(tolua.getcfunction(s, "isVisible"), native, "getcfunction still gives the native member")
    expect_eq(tolua.getcfunction(s, "isVisible")(s), true, "and the native member still works")

    t.Sprite.isVisible = function() return "derived" end
    expect_eq(s:isVisible(), "derived", "an override in the derived class")
    expect_eq(n:isVisible(), "base", "base objects keep the base member")
    expect_eq(rawget(reg["t.Sprite"], ".backup"), nil, "the native member is kept only at its own level")

    t.Node.later = "added"
    expect_eq(s.later, "added", "a member added at the base after a read that found nothing")
    expect_eq(n.later, "added", "the same through the base class's own objects")

    rawset(reg["t.Sprite"], "isVisible", nil)
    reg["t.Node"].isVisible = native
    rawset(reg["t.Node"], "later", nil)
    expect_eq(s:isVisible(), true, "the native member again")
    expect_eq(s.later, nil, "a removed member is gone")
end

local function peers_over_remembered_members()
    local s = t.Sprite:create()
    warm("isVisible", s)
    tolua.setpeer(s, {isVisible = function() return "peer" end})
    expect_eq(s:isVisible(), "peer", "a peer set after the reads wins")
    expect_eq(t.Sprite:create():isVisible(), true, "other objects keep the class member")
    tolua.setpeer(s, nil)
    expect_eq(s:isVisible(), true, "the class member again without the peer")
end

local function every_class_sees_a_shared_level_change()
    -- two classes read the same base level; a raw store there is seen by
    -- both, whichever reads first afterwards
    local orders = {{"node first", t.Node, t.Sprite}, {"sprite first", t.Sprite, t.Node}}
    for _, order in ipairs(orders) do
        local first, second = order[2]:create(), order[3]:create()
        warm("shared", first, second)
        rawset(reg["t.Base"], "shared", order[1])
        expect_eq(first.shared, order[1], order[1] .. ": the first reader")
        expect_eq(second.shared, order[1], order[1] .. ": the second reader")
        rawset(reg["t.Base"], "shared", nil)
        expect_eq(second.shared, nil, order[1] .. ": removed for the second")
        expect_eq(first.shared, nil, order[1] .. ": removed for the first")
    end
end

local function accessor_tables()
    local s = t.Sprite:create()
    s.tag = 5
    warm("tag", s)
    warm("alias", s)
    local get = reg["t.Node"][".get"]
    local tagGetter = get.tag
    get.alias = tagGetter
    expect_eq(s.alias, 5, "a getter added to a .get table after a read that found nothing")
    get.tag = get.live
    expect_eq(s.tag, t.Node.live, "a getter replaced in a .get table")
    get.tag = tagGetter
    get.alias = nil
    expect_eq(s.tag, 5, "the first getter again")
    expect_eq(s.alias, nil, "a removed getter is gone")

    warm("isVisible", s)
    local spriteGet = {isVisible = tagGetter}
    rawset(reg["t.Sprite"], ".get", spriteGet)
    expect_eq(s.isVisible, 5, "a .get table added to a level in front of the member's level")
    rawset(reg["t.Sprite"], ".get", nil)
    expect_eq(type(s.isVisible), "function", "the member again")
end

local function chain_changes()
    local s = t.Sprite:create()
    warm("isVisible", s)
    warm("create", s)
    setmetatable(reg["t.Sprite"], reg["t.Base"])
    expect_eq(s.isVisible, nil, "a level taken out of the chain")
    expect_eq(s.create, reg["t.Sprite"].create, "the own level still")
    setmetatable(reg["t.Sprite"], reg["t.Node"])
    expect_eq(type(s.isVisible), "function", "the level back in the chain")
end

local function the_event_called_with_another_class()
    local n, s = t.Node:create(), t.Sprite:create()
    local index = reg["t.Node"].__index
    warm("isVisible", n)
    t.Sprite.isVisible = function() return "derived" end
    expect_eq(index(s, "isVisible"), reg["t.Sprite"].isVisible, "the node event reads the sprite's own chain")
    expect_eq(index(n, "isVisible"), reg["t.Node"].isVisible, "and the node's")
    rawset(reg["t.Sprite"], "isVisible", nil)
end

local function many_names()
    local n = t.Node:create()
    for i = 1, 3000 do
        local _ = n["missing" .. i]
    end
    expect_eq(type(n.isVisible), "function", "a member after more names than a cache keeps")
    t.Node.lateName = 1
    expect_eq(n.lateName, 1, "and a member added then")
    expect_eq(n.missing2999, nil, "a name read before is still missing")
    rawset(reg["t.Node"], "lateName", nil)
end

local function names_that_read_as_numbers()
    local n = t.Node:create()
    warm("7", n)
    rawset(reg["t.Node"], "7", "member")
    expect_eq(n["7"], nil, "a name that reads as a number still goes only through .geti")
    rawset(reg["t.Node"], "7", nil)
end

assignments_to_class_tables()
peers_over_remembered_members()
every_class_sees_a_shared_level_change()
accessor_tables()
chain_changes()
the_event_called_with_another_class()
many_names()
names_that_read_as_numbers()
test_done()
