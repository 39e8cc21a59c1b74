-- Module sp through the spine module opener, on the script engine's state.
-- The fixture hero.json / hero.atlas: animations walk (1 s, "step" events
-- at 0.25 and 0.75), run (0.5 s) and wave (1 s); skins default and armor.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"
local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end
local function invalid(binding)
    return "invalid arguments in function '" .. binding .. "'"
end
local registry = debug.getregistry()

-- The classes, their bases and their functions (the hand-written ones of
-- sp.SkeletonAnimation beside the generated ones; create is replaced).
local functions = {
    ["sp.SkeletonRenderer"] = {"new", "setTimeScale", "getDebugSlotsEnabled", "setBonesToSetupPose", "initWithData",
        "setDebugSlotsEnabled", "initWithJsonFile", "setSlotsToSetupPose", "initWithBinaryFile", "setToSetupPose",
        "getBlendFunc", "initialize", "setDebugBonesEnabled", "getDebugBonesEnabled", "getTimeScale",
        "setBlendFunc", "setSkin", "getSkeleton", "createWithFile", "create"},
    ["sp.SkeletonAnimation"] = {"setTrackCompleteListener", "findAnimation", "setTrackEventListener", "setMix",
        "setTrackStartListener", "setDisposeListener", "setTrackInterruptListener", "setEndListener",
        "setTrackDisposeListener", "setEventListener", "setCompleteListener", "clearTrack", "setInterruptListener",
        "clearTracks", "setTrackEndListener", "setStartListener", "createWithBinaryFile", "create",
        "createWithJsonFile", "registerSpineEventHandler", "unregisterSpineEventHandler", "setBlendFunc",
        "addAnimation", "setAnimation"},
}
for name, list in pairs(functions) do
    local mt = registry[name]
    local expected = {}
    for _, fn in ipairs(list) do expected[fn] = true end
    for key, value in pairs(mt) do
        if type(key) == "string" and type(value) == "function" and not key:find("^__") and key:sub(1, 1) ~= "." then
            expect_true(expected[key], name .. " has no function " .. key)
            expected[key] = nil
        end
    end
    expect_eq(next(expected), nil, name .. " lacks a function")
end
expect_true(tolua.iskindof(sp.SkeletonAnimation:createWithJsonFile("hero.json", "hero.atlas"), "cc.Node"),
    "a skeleton animation is a cc.Node")

-- sp.SkeletonRenderer: construction and its counts.
expect_error(function() sp.SkeletonRenderer:new("hero.json") end,
    wrong("sp.SkeletonRenderer:SkeletonRenderer", 1, 2), "new with one argument")
expect_error(function() sp.SkeletonRenderer:new({}, {}) end,
    wrong("sp.SkeletonRenderer:SkeletonRenderer", 2, 2), "new with two tables")
local renderer = sp.SkeletonRenderer:new("hero.json", "hero.atlas")
expect_eq(tolua.type(renderer), "sp.SkeletonRenderer", "new with two strings")
expect_true(renderer:setSkin("armor"), "the loaded renderer has the armor skin")
expect_eq(tolua.type(sp.SkeletonRenderer:new()), "sp.SkeletonRenderer", "empty renderer")
expect_eq(sp.SkeletonRenderer:createWithFile("hero.json", "missing.atlas"), nil, "createWithFile without its atlas")
expect_eq(tolua.type(sp.SkeletonRenderer:createWithFile("hero.json", "hero.atlas", 2)), "sp.SkeletonRenderer",
    "createWithFile with a scale")
expect_error(function() sp.SkeletonRenderer:createWithFile("hero.json") end,
    wrong("sp.SkeletonRenderer:createWithFile", 1, 2, BARE), "createWithFile with one argument")
expect_error(function() renderer:initWithData(nil) end, invalid("lua_cc_spine_SkeletonRenderer_initWithData"),
    "initWithData never reads")
expect_error(function() renderer:initWithData() end, wrong("sp.SkeletonRenderer:initWithData", 0, 1),
    "initWithData without argument")
expect_error(function() renderer:initWithJsonFile("hero.json") end,
    wrong("sp.SkeletonRenderer:initWithJsonFile", 1, 2), "initWithJsonFile with one argument")
expect_true(rawequal(renderer:initWithBinaryFile("hero.json", "hero.atlas", 1), renderer), "init returns self")
expect_error(function() renderer:setSkin({}) end, wrong("sp.SkeletonRenderer:setSkin", 1, 1), "setSkin with a table")
expect_eq(renderer:setSkin(7), false, "a number is looked up as its text")
expect_eq(renderer:setSkin("default"), true, "setSkin with a name")
renderer:setTimeScale(0.1)
expect_true(math.abs(renderer:getTimeScale() - 0.1) < 1e-7 and renderer:getTimeScale() ~= 0.1,
    "time scale narrowed to single precision")
renderer:setDebugBonesEnabled(true)
expect_eq(renderer:getDebugBonesEnabled(), true, "debug bones")
expect_eq(renderer:getDebugSlotsEnabled(), false, "debug slots")
-- Results without a Lua form yield the stack top.
expect_true(rawequal(renderer:getSkeleton(), renderer), "getSkeleton yields the stack top")

-- Blend functions: the table form, and the two-number form of sp.SkeletonAnimation.
renderer:setBlendFunc({src = 1, dst = 771})
local blend = renderer:getBlendFunc()
expect_eq(blend.src .. "," .. blend.dst, "1,771", "table form")
local skeleton = sp.SkeletonAnimation:create("hero.json", "hero.atlas")
skeleton:setBlendFunc(770, 1)
blend = skeleton:getBlendFunc()
expect_eq(blend.src .. "," .. blend.dst, "770,1", "two-number form")
skeleton:setBlendFunc({src = 0, dst = 1})
expect_eq(skeleton:getBlendFunc().src, 0, "one table goes to the generated form")
expect_error(function() skeleton:setBlendFunc() end, wrong("sp.SkeletonRenderer:setBlendFunc", 0, 1),
    "no argument goes to the generated form")

-- sp.SkeletonAnimation: create and its counts.
expect_eq(tolua.type(skeleton), "sp.SkeletonAnimation", "create")
expect_error(function() sp.SkeletonAnimation:create("hero.json") end,
    "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n",
    "create with one argument")
expect_eq(sp.SkeletonAnimation:create("hero.json", "missing.atlas"), nil, "create without the atlas")
expect_eq(sp.SkeletonAnimation:create("missing.json", "hero.atlas", 1), nil, "create without the data")
expect_eq(sp.SkeletonAnimation:create({}, "hero.atlas"), nil, "a table reads as the empty text")
expect_eq(tolua.type(sp.SkeletonAnimation:createWithBinaryFile("hero.json", "hero.atlas")), "sp.SkeletonAnimation",
    "createWithBinaryFile")
expect_error(function() skeleton:setTrackEndListener(1, 2) end,
    invalid("lua_cc_spine_SkeletonAnimation_setTrackEndListener"), "a track listener never reads")
expect_error(function() skeleton:setTrackEndListener(1) end,
    wrong("sp.SkeletonAnimation:setTrackEndListener", 1, 2), "track listener with one argument")
expect_error(function() skeleton:setCompleteListener() end,
    wrong("sp.SkeletonAnimation:setCompleteListener", 0, 1), "setCompleteListener without argument")
expect_true(rawequal(skeleton:setCompleteListener(42), skeleton), "setCompleteListener returns self")
expect_error(function() skeleton:addAnimation(0, "walk") end, wrong("addAnimation", 2, 3), "addAnimation with two")
expect_error(function() skeleton:setAnimation(0, "walk", true, 1) end, wrong("setAnimation", 4, 3),
    "setAnimation with four")
expect_eq(select("#", skeleton:setAnimation({}, "walk", true)), 0, "an unreadable track gives no result")
expect_true(rawequal(skeleton:setAnimation(0, "walk", true), skeleton), "setAnimation returns self")
expect_error(function() skeleton.setAnimation(renderer, 0, "walk", true) end,
    "sp.SkeletonAnimation:setAnimation: self is not a valid sp.SkeletonAnimation object", "a renderer is no skeleton")
expect_eq(skeleton:findAnimation("walk"), "walk", "findAnimation yields the stack top, its argument")

-- Handlers of the animation state's events.
expect_error(function() skeleton:registerSpineEventHandler(1, 0) end, HANDLER_TYPE_ERROR, "handler not a function")
expect_error(function() skeleton:unregisterSpineEventHandler() end, UNREGISTER_ERROR, "unregister without type")
local log = {}
local function record(event)
    local line = string.format("%s %s %d %d", event.type, event.animation, event.trackIndex, event.loopCount)
    if event.eventData then
        local d = event.eventData
        line = line .. string.format(" %s/%d/%g/%s", d.name, d.intValue, d.floatValue, d.stringValue)
    end
    log[#log + 1] = line
end
local function take()
    local text = table.concat(log, "; ")
    log = {}
    return text
end
skeleton = sp.SkeletonAnimation:create("hero.json", "hero.atlas")
for kind = 0, 5 do skeleton:registerSpineEventHandler(record, kind) end
skeleton:registerSpineEventHandler(record, 6)
sp.SkeletonAnimation.registerSpineEventHandler(nil, record, 0)
skeleton:setAnimation(0, "walk", true)
expect_eq(take(), "start walk 0 0", "start: no event data")
skeleton:update(0.5)
expect_eq(take(), "event walk 0 0 step/1/0.5/left", "user event")
skeleton:update(2.0)
-- Each loop's events, then its completion, in time order.
expect_eq(take(), "event walk 0 2 step/2/0.5/right; complete walk 0 2; event walk 0 2 step/1/0.5/left; "
    .. "event walk 0 2 step/2/0.5/right; complete walk 0 2; event walk 0 2 step/1/0.5/left", "2.5 s of a 1 s loop")
-- The generated setter leaves the listener of a Lua handler in place.
skeleton:setCompleteListener(nil)
skeleton:setMix("walk", "run", 0.2)
skeleton:setAnimation(0, "run", false)
expect_eq(take(), "interrupt walk 0 2; start run 0 0", "mixed replacement")
skeleton:update(0.25)
expect_eq(take(), "end walk 0 2; dispose walk 0 2", "the mix ends")
skeleton:addAnimation(0, "wave", false)
skeleton:update(0.3)
expect_eq(take(), "complete run 0 1; interrupt run 0 1; end run 0 1; dispose run 0 1; start wave 0 0",
    "queued after the end")
skeleton:addAnimation(1, "walk", false, 0.5)
expect_eq(take(), "start walk 1 0", "a delayed entry starts at once")
skeleton:update(0.25)
expect_eq(take(), "", "its time waits for the delay")
skeleton:update(0.5)
expect_eq(take(), "event wave 0 0 shout/0/0/; event walk 1 0 step/1/0.5/left", "after the delay")
skeleton:clearTrack()
expect_eq(take(), "end wave 0 0; dispose wave 0 0", "clearTrack without argument clears track 0")
skeleton:unregisterSpineEventHandler(9)
skeleton:setAnimation(0, "run", false)
expect_eq(take(), "", "type 9 unregistered the start handler")
skeleton:clearTracks()
expect_eq(take(), "end run 0 0; dispose run 0 0; end walk 1 0; dispose walk 1 0", "clearTracks in track order")
SKELETON = skeleton

test_done()
