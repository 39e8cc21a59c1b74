-- Events of the kit reach Lua functions, stepped frame by frame by the
-- script. "attack" (0.5 s at 24 frames a second) sounds "swish" at its start
-- and posts "hit" at 0.25 s; "rest" lasts 1 s.
local factory = db.CCFactory:getFactory()
local director = cc.Director:getInstance()
local function frame(time) director:mainLoop(time) end

expect_true(factory:parseDragonBonesData([[{"name":"events","frameRate":24,"version":"5.5","armature":[
  {"name":"fighter","bone":[{"name":"root"}],"slot":[{"name":"body","parent":"root"}],
   "animation":[{"name":"attack","duration":12,"frame":[{"duration":6,"sound":"swish"},{"duration":6,"events":[{"name":"hit"}]}]},
                {"name":"rest","duration":24}]}]}]], "events") ~= nil, "skeleton data")
-- A scene of its own, whatever an earlier test left running.
local scene = cc.Scene:create()
if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end
frame(0)

local display = factory:buildArmatureDisplay("fighter", "events")
scene:addChild(display)
local log = {}
local function record(event)
    log[#log + 1] = event.type .. (event.name ~= "" and ":" .. event.name or "") .. "@" .. event.animationName
end
local TYPES = {"start", "loopComplete", "complete", "fadeIn", "fadeInComplete", "fadeOut", "fadeOutComplete",
               "frameEvent", "soundEvent"}
for _, type in ipairs(TYPES) do
    expect_eq(display:hasDBEventListener(type), false, "no listener of " .. type .. " yet")
    display:addDBEventListener(type, record)
    expect_eq(display:hasDBEventListener(type), true, "a listener of " .. type)
end
-- Several functions on one type are all called, in the order they came.
local hits = {}
display:addDBEventListener("frameEvent", function(event) hits[#hits + 1] = event.name end)
-- An error in one is logged and the others go on.
display:addDBEventListener("complete", function() error("a listener that fails") end)
display:addDBEventListener("complete", function() log[#log + 1] = "after the failure" end)
-- Sound events reach the event manager's listeners too.
local manager = factory:getSoundEventManager()
local sounds = {}
manager:addDBEventListener("soundEvent", function(event) sounds[#sounds + 1] = event.name .. "@" .. event.animationName end)

local function step(time)
    log = {}
    frame(time)
    return table.concat(log, ", ")
end
display:getAnimation():play("attack", 2)
expect_eq(step(0.1), "fadeIn@attack, fadeInComplete@attack, start@attack, soundEvent:swish@attack", "first step")
expect_eq(step(0.2), "frameEvent:hit@attack", "the hit at 0.25 s")
expect_eq(step(0.3), "loopComplete@attack, soundEvent:swish@attack", "the first loop's end and the second's start")
expect_eq(step(0.5), "frameEvent:hit@attack, loopComplete@attack, complete@attack, after the failure",
          "the last loop ends with loopComplete, then complete")
expect_eq(step(0.5), "", "nothing after the end")
expect_eq(table.concat(hits, ","), "hit,hit", "the second frame listener")
expect_eq(table.concat(sounds, ","), "swish@attack,swish@attack", "the event manager's sound listener")

-- A fade: the old state fades out as the new one fades in.
display:getAnimation():fadeIn("rest", 0.2)
expect_eq(step(0.1), "fadeOut@attack, fadeIn@rest, start@rest", "fading")
expect_eq(step(0.1), "fadeOutComplete@attack, fadeInComplete@rest", "faded")

-- removeDBEventListener stops every call of that type.
display:removeDBEventListener("frameEvent", record)
expect_eq(display:hasDBEventListener("frameEvent"), false, "no frame listener left")
hits = {}
display:getAnimation():play("attack", 1)
expect_eq(step(0.3), "fadeIn@attack, fadeInComplete@attack, start@attack, soundEvent:swish@attack", "no frame event")
expect_eq(#hits, 0, "the second frame listener went too")
manager:removeDBEventListener("soundEvent", print)

-- The functions are released when they are removed and when the display goes.
local held = setmetatable({}, {__mode = "k"})
local function kept()
    collectgarbage()
    collectgarbage()
    local left = {}
    for _, type in pairs(held) do left[#left + 1] = type end
    table.sort(left)
    return table.concat(left, ",")
end
local other = factory:buildArmatureDisplay("fighter", "events")
scene:addChild(other)
for _, type in ipairs({"start", "complete"}) do
    local f = function() end
    held[f] = type
    other:addDBEventListener(type, f)
end
expect_eq(kept(), "complete,start", "both functions held while they listen")
other:removeDBEventListener("start", nil)
frame(0) -- the listener itself goes with the frame's pool
expect_eq(kept(), "complete", "the removed type's function is released")
other:removeFromParent()
other = nil
frame(0)
expect_eq(kept(), "", "the display's functions are released with it")
display:removeFromParent()
frame(0)
test_done()
