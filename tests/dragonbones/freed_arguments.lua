-- An object handed to a binding after it was freed raises the freed-object
-- error in every reader, generated or hand-written, engine or kit: it never
-- passes as nil (the call then does what nil asks, such as leaving a display
-- without its armature). nil stays nil where the binding takes nil. A live
-- userdata of another library as the receiver is said to be one.
-- FIXTURES holds knight_ske.json (armature "hero", slot "head").
local director = cc.Director:getInstance()
local function frame() director:mainLoop(1 / 60) end

local factory = db.CCFactory:getFactory()
factory:loadDragonBonesData(FIXTURES .. "knight_ske.json", "knight")
factory:loadTextureAtlasData(FIXTURES .. "knight_tex.json")
local display = factory:buildArmatureDisplay("hero", "knight")
display:retain()
local shown = display:getArmature()
local slot = shown:getSlot("head")

-- Objects freed before the rows run: a disposed armature (a kit object, freed
-- by the kit) and reference-counted objects the frame's pool freed.
local disposed = factory:buildArmature("hero", "knight")
disposed:dispose()
local node, array, action, manager = cc.Node:create(), CCArray:create(), cc.DelayTime:create(1),
  cc.AssetsManagerEx:create("", "")
frame()

local PLAIN = "%(it was freed in frame %d+ by the engine or its kit, disposed or let go by its owner%)$"
local POOL = "%(it was freed at the end of the frame it was made in, frame %d+: add it to a parent or retain%(%) it%)$"
-- name, call with the freed object, which argument and what it is (the
-- message also names the call), how it went
local rows = {
  {"db.Slot:setChildArmature", function() slot:setChildArmature(disposed) end,
   {"argument #2 ", "is not a valid db.Armature object "}, PLAIN},
  {"db.CCArmatureDisplay:dbInit", function() display:dbInit(disposed) end,
   {"argument #2 ", "is not a valid db.Armature object "}, PLAIN},
  {"db.Armature receiver", function() disposed:getName() end,
   {"self ", "is not a valid db.Armature object "}, PLAIN},
  {"ScriptHandlerMgr:registerScriptHandler", function()
     ScriptHandlerMgr:getInstance():registerScriptHandler(node, function() end, 0) end,
   {"argument #2 ", "is not a valid cc.Node object "}, POOL},
  {"ScriptHandlerMgr:unregisterScriptHandler", function()
     ScriptHandlerMgr:getInstance():unregisterScriptHandler(node, 0) end,
   {"argument #2 ", "is not a valid cc.Node object "}, POOL},
  {"ScriptHandlerMgr:removeObjectAllHandlers", function()
     ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node) end,
   {"argument #2 ", "is not a valid cc.Node object "}, POOL},
  {"cc.TableView:create container", function() cc.TableView:create({width = 10, height = 10}, node) end,
   {"argument #3 ", "is not a valid cc.Node object "}, POOL},
  {"cc.EventListenerAssetsManagerEx:create", function()
     cc.EventListenerAssetsManagerEx:create(manager, function() end) end,
   {"argument #2 ", "is not a valid cc.AssetsManagerEx object "}, POOL},
  {"cc.WebSocket:createByProtocolArray", function()
     cc.WebSocket:createByProtocolArray("ws://127.0.0.1:1", array) end,
   {"argument #3 ", "is not a valid CCArray object "}, POOL},
  {"cc.Sequence:createWithTwoActions", function() cc.Sequence:createWithTwoActions(action, cc.DelayTime:create(1)) end,
   {"argument #2 ", "is not a valid cc.DelayTime object "}, POOL},
  {"CCArray:addObject", function() CCArray:create():addObject(node) end,
   {"argument #2 ", "is not a valid cc.Node object "}, POOL},
  {"tolua.cast", function() tolua.cast(node, "cc.Node") end,
   {"cast", "is not a valid cc.Node object "}, POOL},
  {"cc.Node:addChild (generated)", function() cc.Node:create():addChild(node) end,
   {"argument #2 ", "is not a valid cc.Node object "}, POOL},
}
for _, row in ipairs(rows) do
  local ok, message = pcall(row[2])
  expect_eq(ok, false, row[1] .. ": raises")
  message = tostring(message):gsub("^[^:]*:%d+: ", "")
  for _, part in ipairs(row[3]) do
    expect_true(message:find(part, 1, true) ~= nil, row[1] .. ": says '" .. part .. "', got " .. message)
  end
  expect_true(message:find(row[4]) ~= nil, row[1] .. ": says how it went, got " .. message)
end
expect_eq(slot:getChildArmature(), nil, "the slot took nothing")
expect_true(rawequal(display:getArmature(), shown), "the display kept its armature")

-- nil stays nil.
slot:setChildArmature(nil)
expect_eq(slot:getChildArmature(), nil, "setChildArmature(nil)")
ScriptHandlerMgr:getInstance():removeObjectAllHandlers(nil)

-- Another library's userdata as the receiver: what it is, no frames.
local _, directory = require("lfs").dir(".")
local ok, message = pcall(cc.Node.getPosition, directory)
expect_eq(ok, false, "a directory handle as a node raises")
expect_eq((tostring(message):gsub("^[^:]*:%d+: ", "")),
  "cc.Node:getPosition: self is not a valid cc.Node object (it is a userdata of another library)",
  "a directory handle as a node")
directory:close()

display:release()
test_done()
