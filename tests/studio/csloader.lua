-- The scene loader from Lua: a loaded tree with its names, tags and
-- positions, the load callback with its texts, timelines played over
-- frames of the main loop, and the refused calls.
local texts = dofile("texts.lua")
local director = cc.Director:getInstance()
local function frames(n)
  for _ = 1, n do director:mainLoop(1 / 60) end
end

expect_eq(tolua.type(cc.CSLoader:getInstance()), "cc.CSLoader", "loader instance")

local root = cc.CSLoader:createNode("scenes/hero.csb")
expect_eq(tolua.type(root), "cc.Node", "root class")
expect_eq(root:getName() .. root:getTag(), "root1", "root name and tag")
local body = root:getChildByName("body")
expect_eq(tolua.type(body), "cc.Sprite", "a sprite child")
expect_eq(body:getTag(), 2, "child tag")
expect_eq(body:getPositionX() * 100 + body:getPositionY(), 1020, "child position")
local hand = root:getChildByTag(3)
expect_eq(hand:isVisible(), false, "visibility")
expect_eq(hand:getLocalZOrder() * 10 + hand:getScaleY(), 23, "z order and scale")
expect_eq(hand:getRotation(), 45, "rotation")
expect_eq(hand:getChildByTag(4):getName(), "finger", "grandchild")
local skeleton = root:getChildByName("skeleton")
expect_eq(tolua.type(skeleton), "ccs.SkeletonNode", "skeleton class")
local arm = skeleton:getBoneNode("arm")
expect_eq(#arm:getSkins(), 2, "skins")
expect_eq(arm:getVisibleSkins()[1]:getName(), "sleeve", "the first skin shown")

-- The load callback: each node that names a callback, under its own class.
local seen = {}
local loaded = cc.CSLoader:createNode("scenes/hero.csb", function(object, text)
  seen[#seen + 1] = tolua.type(object) .. " " .. object:getName() .. " " .. text
end)
expect_true(loaded ~= nil, "loaded with a callback")
expect_eq(table.concat(seen, ","), "cc.Sprite body onBody,cc.Node hand onHand", "callbacks and texts")
-- From a coroutine, the callback still runs (on the main state).
local calls = 0
local co = coroutine.create(function()
  return cc.CSLoader:createNode("scenes/hero.csb", function() calls = calls + 1 end)
end)
local ok, node = coroutine.resume(co)
expect_true(ok and node ~= nil, "loaded inside a coroutine")
expect_eq(calls, 2, "callbacks from a coroutine's load")
expect_true(cc.CSLoader:createNode("scenes/hero.csb", 7) ~= nil, "a number in place of the function")
expect_eq(cc.CSLoader:createNode(5), nil, "the file name 5: no such file")
expect_eq(cc.CSLoader:createNode("scenes/missing.csb", function() error("never") end), nil, "no file, no calls")
expect_eq(cc.CSLoader:createNodeWithVisibleSize("scenes/plain.csb"):getContentSize().width,
          director:getVisibleSize().width, "sized to the visible size")

expect_error(function() cc.CSLoader:createNode({}) end, texts.wrong_count_bare("cc.CSLoader:createNode", 1, 1),
             "a table as file name")
expect_error(function() cc.CSLoader.createNode("scenes/plain.csb") end,
             texts.wrong_count_bare("cc.CSLoader:createNode", 0, 1), "called with a dot")
expect_eq(select("#", cc.CSLoader:createTimeline({})), 0, "createTimeline with a table gives nothing")
expect_error(function() cc.CSLoader:createTimeline() end,
             texts.wrong_count_static("cc.CSLoader:createTimeline", 0, 1), "createTimeline alone")
expect_eq(cc.CSLoader:createTimeline("scenes/plain.csb"), nil, "a scene without timeline")

-- The timeline moves the sprite between its two key frames.
local action = cc.CSLoader:createTimeline("scenes/hero.csb")
expect_eq(tolua.type(action), "ccs.ActionTimeline", "timeline class")
expect_eq(action:getDuration(), 60, "duration")
expect_eq(#action:getTimelines(), 3, "timelines")
test_scene:addChild(root)
root:runAction(action)
action:gotoFrameAndPlay(0, false)
frames(15)
expect_eq(action:getCurrentFrame(), 15, "frame after 15 frames")
expect_eq(body:getPositionX() * 1000 + body:getPositionY(), 40050, "half way between the key frames")
frames(10)
expect_true(hand:isVisible(), "the visible frame at 20")
action:play("rest", false)
frames(40)
expect_eq(body:getPositionX(), 70, "held after the last key frame")
expect_eq(action:isPlaying(), false, "a play once ends")
root:removeFromParent()

-- The loader's own settings.
local loader = cc.CSLoader:getInstance()
loader:setJsonPath("ui/")
expect_eq(loader:getJsonPath(), "ui/", "json path")
expect_eq(loader:bindCallback("onTap", "Click", nil, cc.Node:create()), false, "no widget to bind")
expect_eq(tolua.type(cc.CSLoader:new()), "cc.CSLoader", "new")
test_done()
