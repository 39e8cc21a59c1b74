-- Timelines, frames and action timelines through their bindings: results
-- under their own classes, the number rules of the readers, the argument
-- lists tried and the texts of the refused calls.
local texts = dofile("texts.lua")
local registry = debug.getregistry()

-- Frames: made by their classes only; a clone arrives under its own class.
expect_eq(rawget(registry["ccs.Frame"], "new"), nil, "ccs.Frame has no new")
expect_eq(rawget(registry["ccs.Frame"], "create"), nil, "ccs.Frame has no create")
local position = ccs.PositionFrame:create()
position:setX(3)
position:setY(4)
local copy = position:clone()
expect_eq(tolua.type(copy), "ccs.PositionFrame", "clone class")
expect_eq(copy:getX(), 3, "clone x")
expect_eq(copy:getPosition().y, 4, "clone position")
expect_eq(tolua.type(ccs.ScaleFrame:new():clone()), "ccs.ScaleFrame", "new, then clone")

position:setEasingParams({0.25, "x", 0.75})
local params = position:getEasingParams()
expect_eq(#params, 2, "non-numbers skipped")
expect_eq(params[1] + params[2], 1, "the two numbers")
position:setFrameIndex(-1)
expect_eq(position:getFrameIndex(), 4294967295, "unsigned 32-bit frame index")
position:setTweenType(4)
expect_eq(position:getTweenType(), 4, "tween type as an integer")

local alpha = ccs.AlphaFrame:create()
alpha:setAlpha(300)
expect_eq(alpha:getAlpha(), 44, "alpha keeps the low 8 bits")

local skew = ccs.RotationSkewFrame:create()
skew:setSkewY(2)
skew:setFrameIndex(3)
expect_eq(skew:getSkewY() + skew:getSkewX(), 2, "rotation-skew frame through ccs.SkewFrame")
expect_eq(skew:getFrameIndex(), 3, "and through ccs.Frame")

local event = ccs.EventFrame:create()
event:setEvent("hit")
expect_eq(event:getEvent(), "hit", "event text")
expect_true(event:init() == event, "init returns self")
expect_eq(event:getEvent(), "", "init clears the event")
expect_true(event:isEnterWhenPassed(), "events are entered when passed")

local inner = ccs.InnerActionFrame:create()
inner:setInnerActionType(2)
inner:setSingleFrameIndex(7)
expect_eq(inner:getInnerActionType() * 10 + inner:getSingleFrameIndex(), 27, "inner action settings")

-- Timelines hold frames; the frames know their timeline.
local timeline = ccs.Timeline:create()
timeline:addFrame(position)
timeline:insertFrame(alpha, 0)
timeline:addFrame(nil)
local frames = timeline:getFrames()
expect_eq(#frames, 2, "a null frame is not added")
expect_eq(tolua.type(frames[1]), "ccs.AlphaFrame", "inserted first")
expect_true(position:getTimeline() == timeline, "frame's timeline")
expect_error(function() timeline:insertFrame(position) end, texts.wrong_count("ccs.Timeline:insertFrame", 1, 2),
             "insertFrame without index")
expect_error(function() timeline:addFrame({}) end, texts.invalid("lua_cc_studio_Timeline_addFrame"),
             "addFrame with a table")
timeline:removeFrame(alpha)
expect_eq(#timeline:getFrames(), 1, "removed")
expect_eq(alpha:getTimeline(), nil, "a removed frame has no timeline")

-- Action timelines.
local action = ccs.ActionTimeline:create()
action:setDuration(30)
action:addTimeline(timeline)
expect_eq(#action:getTimelines(), 1, "timelines")
expect_true(timeline:getActionTimeline() == action, "timeline's action")
action:gotoFrameAndPlay(7)
expect_eq(action:getCurrentFrame(), 7, "one-argument form")
expect_eq(action:getEndFrame(), 30, "to the duration")
action:gotoFrameAndPlay(2, 10, 4, false)
expect_eq(action:getStartFrame() * 100 + action:getEndFrame() * 10 + action:getCurrentFrame(), 304,
          "four-argument form: 2 .. 10 from 4")
expect_error(function() action:gotoFrameAndPlay(1, 2, 3, true, 5) end,
             texts.wrong_count("ccs.ActionTimeline:gotoFrameAndPlay", 5, 4), "five arguments")
action:gotoFrameAndPause(5)
expect_eq(action:isPlaying(), false, "paused")
expect_eq(action:getCurrentFrame(), 5, "paused on the frame")

action:addAnimationInfo({name = "walk", startIndex = 0, endIndex = 20})
local info = action:getAnimationInfo("walk")
expect_eq(keys(info), "endIndex,name,startIndex", "info keys")
expect_eq(info.name .. info.startIndex .. ":" .. info.endIndex, "walk0:20", "info values")
expect_true(action:IsAnimationInfoExists("walk"), "clip exists")
expect_error(function() action:addAnimationInfo("walk") end,
             texts.invalid("lua_cc_studio_ActionTimeline_addAnimationInfo"), "info as a string")
action:play("walk", true)
expect_eq(action:getEndFrame(), 20, "play by name")
action:addFrameEndCallFunc(3, "key", function() error("never called") end)
expect_error(function() action:addFrameEndCallFunc(3, "key") end,
             texts.wrong_count("ccs.ActionTimeline:addFrameEndCallFunc", 2, 3), "without the function")
expect_error(function() action:setAnimationEndCallFunc("walk") end,
             texts.wrong_count("ccs.ActionTimeline:setAnimationEndCallFunc", 1, 2), "without the function")

local data = ccs.ActionTimelineData:create(12)
expect_eq(data:getActionTag(), 12, "action tag")

expect_eq(ccs.ActionTimelineNode:create(nil, nil), nil, "node of nothing")
local root = cc.Node:create()
local holder = ccs.ActionTimelineNode:create(root, action)
expect_true(holder:getRoot() == root and holder:getActionTimeline() == action, "root and action")
expect_true(root:getParent() == holder, "the root is shown by the node")

-- The node runs its timeline on its root; when the node goes, never shown
-- or taken out of the scene without cleanup, its root and its timeline go
-- with it (nothing else holds them).
local director = cc.Director:getInstance()
local function alive(object) return (pcall(function() return object:getReferenceCount() end)) end
local ends = {
  {"never shown", function() end},
  {"shown, then taken out without cleanup", function(node)
    test_scene:addChild(node)
    director:mainLoop(1 / 60)
    node:removeFromParent(false)
  end},
}
for _, ending in ipairs(ends) do
  local made = {}
  for _ = 1, 3 do
    local shown, timeline = cc.Node:create(), ccs.ActionTimeline:create()
    local node = ccs.ActionTimelineNode:create(shown, timeline)
    ending[2](node)
    made[#made + 1] = {node = node, root = shown, timeline = timeline}
  end
  for _ = 1, 2 do director:mainLoop(1 / 60) end
  collectgarbage("collect")
  for _, part in ipairs({"node", "root", "timeline"}) do
    local left = 0
    for _, objects in ipairs(made) do if alive(objects[part]) then left = left + 1 end end
    expect_eq(left, 0, ending[1] .. ": " .. part .. "s of 3 alive after the drain")
  end
end

expect_error(function() ccs.ActionTimelineCache.createAction("scenes/none.csb") end,
             texts.wrong_count_static("ccs.ActionTimelineCache:createAction", 0, 1), "called with a dot")
expect_eq(ccs.ActionTimelineCache:createAction("scenes/none.csb"), nil, "no such file")

test_done()
