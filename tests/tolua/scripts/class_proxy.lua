-- Class tables are proxies of the class metatables: members are assigned
-- into the metatable, an overridden native member is kept once in
-- ".backup", and static functions accept the proxy as their class.
local reg = debug.getregistry()

local function proxy_shape()
    expect_eq(getmetatable(t.Node), reg["t.Node"], "metatable of the proxy")
    expect_eq(rawget(t.Node, ".isclass"), true, ".isclass of the proxy")
    expect_eq(rawequal(t.Node, reg["t.Node"]), false, "the proxy is a table of its own")
    expect_eq(reg["t.Sprite"][".classname"], "t.Sprite", ".classname")
    expect_eq(reg["const t.Sprite"][".classname"], "const t.Sprite", ".classname of the const type")
    expect_eq(reg["tolua_commonclass"][".classname"], "tolua_commonclass", ".classname of the common class")
    expect_eq(t.Node[".classname"], "t.Node", ".classname read through the proxy")
    expect_eq(getmetatable(reg["t.Sprite"]), reg["t.Node"], "derived class metatable chain")
    expect_eq(getmetatable(reg["t.Base"]), reg["tolua_commonclass"], "root class chain")
    expect_eq(type(rawget(reg["t.Node"], "setVisible")), "function", "class module opens the metatable")
    expect_eq(rawget(t.Node, "setVisible"), nil, "the proxy holds no member")
end

local function table_index()
    expect_eq(type(t.Node.setVisible), "function", "member of the own level")
    expect_eq(t.Node.live, 2, "class variable through .get, called without arguments")
    -- the walk stops at a level without a .get table
    expect_eq(t.Sprite.setVisible, nil, "member of a base level behind a level without .get")
    expect_eq(t.Node.nothing, nil, "missing member")
end

local function override_once()
    local native = t.Node.setVisible
    local seen = {}
    t.Node.setVisible = function(self, v)
        seen[#seen + 1] = tolua.type(self)
        native(self, v)
    end
    expect_eq(rawget(t.Node, "setVisible"), nil, "assignment leaves the proxy empty")
    expect_eq(reg["t.Node"][".backup"].setVisible, native, "native member saved in .backup")

    local n, s = t.Node:create(), t.Sprite:create()
    n:setVisible(false)
    s:setVisible(false)
    expect_eq(table.concat(seen, ","), "t.Node,t.Sprite", "node and sprite call the script function")
    expect_eq(n:isVisible(), false, "the script function reached the native one")
    expect_eq(tolua.getcfunction(t.Node, "setVisible"), native, "getcfunction on the class")
    expect_eq(tolua.getcfunction(s, "setVisible"), native, "getcfunction on a derived object")

    t.Node.setVisible = function() end
    expect_eq(tolua.getcfunction(t.Node, "setVisible"), native, "a second assignment keeps the first backup")
end

local function override_in_derived_class()
    local native = t.Node.isVisible
    t.Sprite.isVisible = function() return "scripted" end
    expect_eq(rawget(reg["t.Sprite"], "isVisible") ~= nil, true, "stored in the derived metatable")
    expect_eq(reg["t.Node"][".backup"].isVisible, native, "saved at the level that defines it")
    expect_eq(rawget(reg["t.Sprite"], ".backup"), nil, "no backup at the derived level")
    expect_eq(t.Sprite:create():isVisible(), "scripted", "sprites call the script function")
    expect_eq(t.Node:create():isVisible(), true, "nodes keep the native one")
end

local function new_member()
    t.Node.extra = function(self) return tolua.type(self) end
    expect_eq(type(rawget(reg["t.Node"], "extra")), "function", "new member stored in the metatable")
    expect_eq(t.Sprite:create():extra(), "t.Sprite", "derived objects see the new member")
    expect_eq(select("#", tolua.getcfunction(t.Node, "extra")), 0, "getcfunction returns nothing for it")
end

local function static_and_call()
    local s = t.Sprite:create()
    expect_eq(tolua.type(s), "t.Sprite", "static create called on the proxy with the colon")
    expect_eq(tolua.type(t.Sprite()), "t.Sprite", "calling the class reaches .call")
    expect_error(function() t.Sprite.create(t.Node) end,
        "error in function 'create'.\n     argument #1 is 'table'; 't.Sprite' expected.\n",
        "create with another class")
    expect_error(function() t.Sprite.create(reg["t.Node"]) end,
        "error in function 'create'.\n     argument #1 is 'class t.Node'; 't.Sprite' expected.\n",
        "create with another class metatable")
    expect_eq(tolua.type(t.Sprite.create(reg["t.Sprite"])), "t.Sprite", "the class metatable itself passes")
    expect_error(function() t.Node() end, "Attempt to call a non-callable object.", "class without .call")
end

proxy_shape()
t.Node:create()
t.Node:create()
table_index()
override_once()
override_in_derived_class()
new_member()
static_and_call()
test_done()
