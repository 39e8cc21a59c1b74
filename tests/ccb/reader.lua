-- A builder file loaded through the proxy: the tree, the owner's and the
-- document's outlets and callbacks, the sequences, and the auto-play
-- sequence played over frames with its keyframe callbacks.
local director = cc.Director:getInstance()
local frame = 0
local function frames(n)
  for _ = 1, n do
    frame = frame + 1
    director:mainLoop(0.125)
  end
end
local function names(list)
  local out = {}
  for i, v in ipairs(list) do out[i] = type(v) == "userdata" and v:getName() or tostring(v) end
  return table.concat(out, ",")
end

-- The scene keeps the proxy (the owner) alive over the frames below.
local proxy = cc.CCBProxy:create()
test_scene:addChild(proxy)
local reader = proxy:createCCBReader()
expect_eq(tolua.type(reader), "cc.CCBReader", "a reader from the proxy")
expect_eq(reader:getActionManager(), nil, "no manager before a load")

local root = proxy:readCCBFromFile("files/menu.ccbi", reader)
expect_eq(tolua.type(root), "cc.Node", "root class")
expect_eq(tolua.type(root:getChildByName("title")), "cc.Sprite", "a sprite child")
expect_eq(names(reader:getOwnerOutletNames()), "titleSprite,startNode", "owner variables")
expect_eq(names(reader:getOwnerOutletNodes()), "title,start", "owner variable nodes")
expect_eq(names(reader:getOwnerCallbackNames()) .. "/" .. names(reader:getOwnerCallbackNodes()), "onStart/start",
          "owner callbacks")

local manager = reader:getActionManager()
expect_eq(tolua.type(manager), "cc.CCBAnimationManager", "the reader's manager")
expect_true(manager:getRootNode() == root, "the manager's root")
expect_eq(names(manager:getDocumentOutletNames()) .. "/" .. names(manager:getDocumentOutletNodes()), "panel/panel",
          "document variables")
expect_eq(names(manager:getDocumentCallbackNames()) .. "/" .. names(manager:getDocumentCallbackNodes()), "onPanel/panel",
          "document callbacks")
expect_eq(names(manager:getDocumentCallbackControlEvents()), "32", "document control events")
expect_eq(manager:getAutoPlaySequenceId(), 1, "auto-play sequence")
expect_true(reader:getAnimationManagersForNodes()[1] == manager, "the reader's managers")
expect_true(reader:getNodesWithAnimationManagers()[1] == root, "the reader's roots")

local sequences = manager:getSequences()
expect_eq(#sequences, 2, "the real sequences")
expect_eq(sequences[1]:getName() .. sequences[1]:getSequenceId() .. sequences[1]:getChainedSequenceId(), "intro12",
          "first sequence")
expect_eq(sequences[2]:getDuration(), 1, "second duration")
expect_eq(manager:getSequenceId("idle") .. manager:getSequenceId("none"), "2-1", "ids by name")
expect_eq(manager:getSequenceDuration("intro"), 0.5, "duration by name")
expect_eq(names(manager:getKeyframeCallbacks()), "introHalf,idleEarly,idleHalf", "keyframes in time order")

-- The auto-play sequence starts when the root enters the scene; its
-- callbacks fire at their keyframes' frames, then the chained one plays.
local fired = {}
for _, name in ipairs({"introHalf", "idleEarly", "idleHalf"}) do
  manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() fired[#fired + 1] = name .. "@" .. frame end), name)
end
test_scene:addChild(root)
expect_eq(manager:getRunningSequenceName(), "intro", "running the auto-play sequence")
-- A sequence's time starts on the frame after it is run.
frames(2)
expect_eq(#fired, 0, "nothing before the keyframe")
frames(1)
expect_eq(table.concat(fired, ","), "introHalf@3", "the keyframe's frame")
frames(1)
expect_eq(manager:getLastCompletedSequenceName(), "", "intro still playing")
frames(1)
expect_eq(manager:getLastCompletedSequenceName(), "intro", "intro completed after its duration")
expect_eq(manager:getRunningSequenceName(), "idle", "the chained sequence")
frames(8)
expect_eq(table.concat(fired, ","), "introHalf@3,idleEarly@6,idleHalf@9", "the chained sequence's keyframes")
expect_eq(manager:getLastCompletedSequenceName(), "idle", "idle completed")
expect_eq(manager:getRunningSequenceName(), nil, "nothing runs")

-- Restarting by name stops what plays; an unknown name does nothing.
manager:runAnimationsForSequenceNamed("idle")
frames(1)
manager:runAnimationsForSequenceNamedTweenDuration("idle", 0)
frames(3)
expect_eq(fired[#fired], "idleEarly@16", "restarted from its start")
manager:runAnimationsForSequenceNamed("none")
expect_eq(manager:getRunningSequenceName(), "idle", "an unknown name leaves it playing")

-- setSequences keeps only sequences.
local other = cc.CCBAnimationManager:new()
other:setSequences({sequences[2], root, "idle", sequences[1]})
expect_eq(names(other:getSequences()), "idle,intro", "only sequence elements kept")
root:removeFromParent()

-- load: with and without an owner and a parent size.
local plain = cc.CCBReader:new()
local node = plain:load("files/menu.ccbi")
expect_eq(#plain:getOwnerOutletNames(), 0, "no owner, no owner variables")
expect_eq(node:getChildByName("panel"):getTag(), 3, "loaded by load")
plain:load("files/menu.ccbi", proxy, {width = 320, height = 240})
expect_eq(plain:getActionManager():getRootContainerSize().width, 320, "parent size")
expect_eq(names(plain:getOwnerOutletNames()), "titleSprite,startNode", "owner variables with an owner")
expect_eq(select("#", plain:load(5)), 0, "a number as file name gives nothing")
expect_eq(select("#", plain:load("files/menu.ccbi", proxy, 7)), 0, "an unreadable size gives nothing")
expect_eq(plain:load("files/missing.ccbi"), nil, "a missing file")
expect_eq(plain:load("files/bad_sequence.ccbi"), nil, "a keyframe beyond its sequence")
expect_eq(plain:load("files/bad_target.ccbi"), nil, "an unknown callback target")
proxy:removeFromParent()
test_done()
