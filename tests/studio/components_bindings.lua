-- The studio components through module ccs: attributes from a file with
-- their defaults, the render node, audio's lists and createInstance.
local texts = dofile("armature_texts.lua")

local attributes = ccs.ComAttribute:create()
expect_eq(attributes:parse("armatures/attributes.json"), true, "parsed")
expect_eq(attributes:getString("name"), "knight", "text")
expect_eq(attributes:getInt("lives"), 3, "integer")
expect_eq(attributes:getFloat("speed"), 2.5, "number")
expect_eq(attributes:getBool("boss"), true, "flag")
expect_cases("defaults", {{"getInt", 0}, {"getString", ""}, {"getBool", false}, {"getFloat", 0}},
             function(getter) return attributes[getter](attributes, "absent") end)
expect_eq(attributes:getInt("absent", 9), 9, "given default")
expect_error(function() attributes:getInt() end, texts.wrong_count("ccs.ComAttribute:getInt", 0, 1), "no key")
expect_eq(attributes:parse("armatures/truncated.json"), false, "refused file")

local made = ccs.ComAudio:createInstance()
expect_eq(tolua.type(made), "ccs.ComAudio", "createInstance under its own class")
made:setFile("missing.ogg")
expect_eq(made:getFile(), "missing.ogg", "file")
expect_true(made:endToLua() == made, "endToLua gives the component")
expect_error(function() made:stopBackgroundMusic("yes") end,
             texts.wrong_count("ccs.ComAudio:stopBackgroundMusic", 1, 1), "not a flag")
expect_eq(type(made:playEffect()), "number", "effect id")

local owner = cc.Node:create()
local shown = cc.Node:create()
local render = ccs.ComRender:create(shown, "look")
expect_eq(render:getName(), "look", "name")
owner:addComponent(render)
expect_true(shown:getParent() == owner, "the node joins the owner")
expect_error(function() ccs.ComRender:create(shown) end, texts.wrong_count_bare("ccs.ComRender:create", 1, 0),
             "one argument")

local data = ccs.ComExtensionData:create()
data:setCustomProperty("x=1")
data:setActionTag(4)
expect_eq(data:getCustomProperty() .. data:getActionTag(), "x=14", "extension data")
expect_eq(tolua.type(ccs.ComController:createInstance()), "ccs.ComController", "controller")
test_done()
