-- The GUI reader and the scene reader: their single instances, widget and
-- node trees from scene files, version numbers, and the refused calls.
local texts = dofile("texts.lua")

local gui = ccs.GUIReader:getInstance()
expect_eq(tolua.type(gui), "ccs.GUIReader", "GUI reader instance")
expect_cases("version integers", {{"1.2.3.4", 1234}, {"2.1", 2100}, {"3", 3000}, {"x", 0}, {"1..2", 0}, {"", 0}},
             function(text) return gui:getVersionInteger(text) end)

local panel = gui:widgetFromJsonFile("scenes/panel.csb")
expect_eq(tolua.type(panel), "ccui.Widget", "a widget tree")
expect_eq(gui:getFilePath(), "scenes/", "the file's folder")
local ok = panel:getChildByTag(7)
expect_eq(ok:getCallbackName() .. ":" .. ok:getCallbackType(), "onOk:Click", "widget callback name and type")
expect_eq(gui:widgetFromJsonFile("scenes/hero.csb"), nil, "a root that is no widget")
expect_eq(gui:widgetFromBinaryFile(nil), nil, "nil reads as an empty name")
expect_error(function() gui:widgetFromJsonFile({}) end,
             texts.invalid("lua_cc_studio_GUIReader_widgetFromJsonFile"), "a table as file name")
gui:setFilePath("ui/")
expect_eq(gui:getFilePath(), "ui/", "file path")

local scenes = ccs.SceneReader:getInstance()
expect_eq(tolua.type(scenes), "ccs.SceneReader", "scene reader instance")
expect_eq(ccs.SceneReader:sceneReaderVersion(), "1.0.0.0", "version")
scenes:setTarget(function() error("never called") end)
local scene = scenes:createNodeWithSceneFile("scenes/hero.csb")
expect_eq(scene:getName(), "root", "scene root")
expect_eq(scenes:getAttachComponentType(), 0, "attach type by default")
expect_eq(scenes:getNodeByTag(4):getName(), "finger", "node by tag")
expect_eq(scenes:getNodeByTag(99), nil, "no node with the tag")
expect_eq(scenes:createNodeWithSceneFile("scenes/plain.csb", 1):getName(), "plain", "with an attach type")
expect_eq(scenes:getAttachComponentType(), 1, "attach type kept")
expect_error(function() scenes:createNodeWithSceneFile("a", 0, 1) end,
             texts.wrong_count("ccs.SceneReader:createNodeWithSceneFile", 3, 1), "three arguments")
expect_error(function() scenes:setTarget() end, texts.wrong_count("ccs.SceneReader:setTarget", 0, 1),
             "setTarget alone")
expect_eq(rawget(debug.getregistry()["ccs.SceneReader"], "release"), nil, "no cc.Ref functions")
test_done()
