-- tolua.cast with the old names; node_as_base is a cc.Sprite pushed as
-- cc.Node, callfunc_as_action a script call-func pushed as cc.Action,
-- plain_pointer a light userdata.
local node, sprite = cc.Node:create(), cc.Sprite:new()
local str, arr = CCString:create("x"), CCArray:create()

local n = tolua.cast(node, "CCNode")
expect_true(rawequal(n, node), "CCNode: the same object")
expect_eq(tolua.type(n), "cc.Node", "CCNode reads as cc.Node")
expect_eq(tolua.type(tolua.cast(node, "Node")), "cc.Node", "a class name reads as its Lua type")
expect_eq(tolua.type(tolua.cast(sprite, "Sprite")), "cc.Sprite", "Sprite")
expect_true(rawequal(tolua.cast(sprite, "CCNode"), sprite), "a sprite is a node")
expect_true(rawequal(tolua.cast(sprite, "cc.Ref"), sprite), "and a cc.Ref")
expect_eq(tolua.type(tolua.cast(str, "CCString")), "CCString", "CCString keeps its name")
expect_eq(tolua.type(tolua.cast(arr, "CCArray")), "CCArray", "CCArray keeps its name")
expect_eq(tolua.cast(node, "CC"), nil, "nothing left after CC")

-- Down to the object's own class.
expect_eq(tolua.type(node_as_base), "cc.Node", "pushed as its base")
local down = tolua.cast(node_as_base, "CCSprite")
expect_eq(tolua.type(down), "cc.Sprite", "cast down to its own class")

-- An engine object is asked itself: an array read from a plist hands its
-- strings out as cc.Ref, and they cast down to their native class.
local path = os.tmpname()
local file = io.open(path, "w")
file:write('<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><string>inner</string></array></plist>')
file:close()
local element = CCArray:createWithContentsOfFile(path):objectAtIndex(0)
os.remove(path)
expect_eq(tolua.type(element), "cc.Ref", "an element is pushed as cc.Ref")
local text = tolua.cast(element, "CCString")
expect_eq(text and text:getCString(), "inner", "a cc.Ref that is a string casts to CCString")
expect_eq(tolua.cast(element, "CCArray"), nil, "a string is no array")
expect_eq(tolua.cast(element, "CCNode"), nil, "nor a node")
expect_eq(tolua.type(callfunc_as_action), "cc.Action", "a script call-func pushed as its base")
expect_eq(tolua.type(tolua.cast(callfunc_as_action, "cc.CallFunc")), "cc.CallFunc", "casts back to cc.CallFunc")
expect_eq(tolua.cast(callfunc_as_action, "cc.Sequence"), nil, "but not to another action")

-- Refused: the object's own class is not the requested one or derived from it.
expect_eq(tolua.cast(node, "CCSprite"), nil, "a node is no sprite")
expect_eq(tolua.cast(node, "cc.Scene"), nil, "a node is no scene")
expect_eq(tolua.cast(sprite, "CCLayer"), nil, "a sprite is no layer")
expect_eq(tolua.cast(str, "CCNode"), nil, "a string is no node")
expect_eq(tolua.cast(arr, "cc.Ref"), nil, "CCArray does not derive from cc.Ref in Lua")
expect_eq(tolua.type(node), "cc.Node", "a refused cast leaves the object as it was")

-- Missing pieces and unknown names.
expect_eq(tolua.cast(node), nil, "no name")
expect_eq(tolua.cast(nil, "CCNode"), nil, "no object")
expect_eq(tolua.cast(node, "NoSuchClass"), nil, "an unregistered name")
expect_eq(tolua.type(tolua.cast(plain_pointer, "CCNode")), "cc.Node", "a light userdata carries no class")
test_done()
