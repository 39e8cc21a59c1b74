-- Module db through the game-module list. FIXTURES holds knight_ske.json
-- (armature "hero", slots "body" and "head", animations "walk" 0.5 s and
-- "idle" 1 s), knight_tex.json and broken.json; SKELETON is the skeleton text.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "
local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end
local function invalid(binding)
    return "invalid arguments in function '" .. binding .. "'"
end
local registry = debug.getregistry()

-- Classes, their bases as registered, and the methods of each class table.
local classes = {
    {"Slot", 23}, {"CCArmatureDisplay", 12}, {"IAnimatable", 3}, {"AnimationState", 22},
    {"BaseFactory", 17}, {"Animation", 23}, {"DragonBonesData", 8}, {"CCFactory", 8},
    {"CCSlot", 4}, {"Armature", 38}, {"WorldClock", 3}, {"CCTextureAtlasData", 4},
}
local total = 0
for _, row in ipairs(classes) do
    local name, count = row[1], row[2]
    local mt = registry["db." .. name]
    expect_eq(type(mt), "table", "db." .. name .. " metatable")
    local found = 0
    for key, value in pairs(mt) do
        if type(key) == "string" and type(value) == "function" and not key:find("^__") and key:sub(1, 1) ~= "." then
            found = found + 1
        end
    end
    expect_eq(found, count, "db." .. name .. " methods")
    total = total + found
end
expect_eq(total, 165, "functions of module db")

-- Type tests through the recorded base names, registered or not.
local atlas = db.CCTextureAtlasData:new()
expect_eq(tolua.type(atlas), "db.CCTextureAtlasData", "atlas type")
expect_true(tolua.iskindof(atlas, "db.TextureAtlasData"), "atlas passes for its unregistered base")
expect_true(tolua.iskindof(db.AnimationState:new(), "db.BaseObject"), "state passes for db.BaseObject")

-- Statics: type indexes and the factory.
expect_eq(db.Armature:getTypeIndex(), db.Armature.getTypeIndex({}), "type index whatever the first argument")
expect_error(function() db.Armature.getTypeIndex(nil, 1) end, wrong("db.Armature:getTypeIndex", 1, 0, STATIC),
    "getTypeIndex with an argument")
local factory = db.CCFactory:getFactory()
expect_eq(tolua.type(factory), "db.CCFactory", "factory type")
expect_true(rawequal(factory, db.CCFactory:getFactory()), "getFactory yields the same userdata")
expect_eq(tolua.type(db.CCFactory:getClock()), "db.WorldClock", "factory clock")

-- Counts and readers of the factory.
expect_error(function() factory:buildArmature("a", "b", "c", "d", "e") end,
    wrong("db.BaseFactory:buildArmature", 5, 1), "buildArmature with five")
for n = 2, 4 do
    local args = {"a", nil, "n", 1}
    expect_error(function() factory:parseTextureAtlasData(unpack(args, 1, n)) end,
        invalid("lua_dragonbones_BaseFactory_parseTextureAtlasData"), "parseTextureAtlasData with " .. n)
end
expect_error(function() factory:parseTextureAtlasData("a") end,
    wrong("db.BaseFactory:parseTextureAtlasData", 1, 2), "parseTextureAtlasData with one")
expect_error(function() factory:changeSkin(nil, nil, {}) end, invalid("lua_dragonbones_BaseFactory_changeSkin"),
    "changeSkin with a table of names")
expect_error(function() factory:replaceSkin(nil, {}) end, invalid("lua_dragonbones_BaseFactory_replaceSkin"),
    "replaceSkin with a table as skin")
expect_eq(factory:changeSkin(nil, nil, nil), false, "changeSkin with nils")

-- Raw data keeps its length: bytes after a zero byte are part of the data.
expect_eq(factory:parseDragonBonesData(SKELETON .. "\0 trailing", "cut"), nil, "data with bytes after a zero")
expect_eq(factory:parseDragonBonesData(nil, "none"), nil, "nil data reads as empty text")
expect_error(function() factory:parseDragonBonesData({}) end, invalid("lua_dragonbones_BaseFactory_parseDragonBonesData"),
    "raw data as a table")
local data = factory:parseDragonBonesData(SKELETON, "raw")
expect_eq(tolua.type(data), "db.DragonBonesData", "parsed data")
expect_eq(table.concat(data:getArmatureNames(), ","), "hero", "armature names")
expect_true(rawequal(factory:getDragonBonesData("raw"), data), "data by name")
expect_eq(factory:getDragonBonesData("nothing"), nil, "unknown data")

-- Data a script made is dropped by the factory once it is collected.
do
    local own = db.DragonBonesData:new()
    factory:addDragonBonesData(own, "own")
    expect_true(rawequal(factory:getDragonBonesData("own"), own), "script data added")
end
collectgarbage()
collectgarbage()
expect_eq(factory:getDragonBonesData("own"), nil, "collected data is gone from the factory")

-- Files.
expect_eq(factory:loadDragonBonesData(FIXTURES .. "broken.json"), nil, "broken skeleton file")
expect_eq(tolua.type(factory:loadDragonBonesData(FIXTURES .. "knight_ske.json", "knight")), "db.DragonBonesData",
    "skeleton file")
expect_eq(tolua.type(factory:loadTextureAtlasData(FIXTURES .. "knight_tex.json")), "db.CCTextureAtlasData",
    "atlas file arrives under its run-time class")
expect_error(function() factory:loadDragonBonesData({}) end,
    invalid("lua_dragonbones_CCFactory_loadDragonBonesData"), "file path as a table")

-- A display: node methods, its armature and animation.
expect_eq(factory:buildArmatureDisplay("nobody"), nil, "unknown armature")
local display = factory:buildArmatureDisplay("hero", "knight")
expect_eq(tolua.type(display), "db.CCArmatureDisplay", "display type")
display:setPosition(3, 4)
expect_eq(display:getPositionX(), 3, "node methods on a display")
local armature = display:getArmature()
expect_eq(tolua.type(armature), "db.Armature", "armature type")
expect_eq(armature:getName(), "hero", "armature name")
expect_eq(tolua.type(armature:getSlot("head")), "db.CCSlot", "engine slot")
expect_eq(armature:getSlot("tail"), nil, "unknown slot")
expect_true(rawequal(armature:getProxy(), display), "proxy is the display")
expect_true(rawequal(armature:getEventDispatcher(), display), "event dispatcher is the display")
expect_eq(tolua.type(armature:getAnimatable()), "db.Armature", "animatable arrives as the armature")
expect_eq(armature:getClassTypeIndex(), db.Armature:getTypeIndex(), "class type index")
-- Objects a script made stay the script's: a slot it adds leaves the armature
-- when collected; an armature shows on one display at a time.
do
    local own = db.CCSlot:new()
    armature:addSlot(own, "")
    expect_true(rawequal(armature:getSlot(""), own), "the added slot is in the list")
    local other = factory:buildArmatureDisplay("hero", "knight")
    other:getArmature():_addSlotToSlotList(own)
    expect_eq(armature:getSlot(""), nil, "a slot moves from one armature to the other")
    own = nil
    collectgarbage()
    collectgarbage()
    expect_eq(other:getArmature():getSlot(""), nil, "a collected slot leaves its armature")
    local borrowed = other:getArmature()
    local second = db.CCArmatureDisplay:new()
    second:dbInit(borrowed)
    expect_eq(other:getArmature(), nil, "the first display lets the armature go")
    expect_true(rawequal(borrowed:getProxy(), second), "the second display shows it")
    other:dispose()
    expect_true(rawequal(second:getArmature(), borrowed), "disposing the first display leaves it alone")
    borrowed:dispose()
    expect_eq(second:getArmature(), nil, "a disposed armature leaves its display")
    local child = factory:buildArmature("hero", "knight")
    armature:getSlot("head"):setChildArmature(child)
    expect_true(rawequal(child:getParent(), armature:getSlot("head")), "child armature's parent slot")
    child:dispose()
    expect_eq(armature:getSlot("head"):getChildArmature(), nil, "a disposed child armature leaves its slot")
end
expect_eq(armature:getFlipX(), false, "flip before")
armature:setFlipX(true)
expect_eq(armature:getFlipX(), true, "flip after")
expect_eq(tolua.type(armature:getClock()), "db.WorldClock", "armature runs on the factory clock")
expect_error(function() armature:intersectsSegment(0, 0, 1, 1, {}) end,
    invalid("lua_dragonbones_Armature_intersectsSegment"), "segment with a table point")
expect_eq(armature:intersectsSegment(0, 0, 1, 1, nil), nil, "segment with a nil point")
for _, row in ipairs({{"_sortZOrder", 2}, {"getBoneByDisplay", 1}, {"getSlotByDisplay", 1}, {"init", 4},
                      {"setReplacedTexture", 1}}) do
    local args = {}
    for i = 1, row[2] do args[i] = 0 end
    expect_error(function() armature[row[1]](armature, unpack(args, 1, row[2])) end,
        invalid("lua_dragonbones_Armature_" .. row[1]), row[1] .. " always fails")
end

-- The animation player.
local animation = display:getAnimation()
expect_eq(table.concat(animation:getAnimationNames(), ","), "walk,idle", "animation names")
local state = animation:play()
expect_eq(tolua.type(state), "db.AnimationState", "play with no argument")
expect_eq(state:getName(), "walk", "first animation played")
expect_error(function() animation:fadeIn("walk", 0, 1, 0, "", 3, 7) end, wrong("db.Animation:fadeIn", 7, 1),
    "fadeIn with seven")
expect_error(function() animation:stop() end, wrong("db.Animation:stop", 0, 1), "stop without a name")
local idle = animation:fadeIn("idle", 0.25)
expect_true(idle:isFadeIn(), "fading in")
local fading = animation:getState("walk")
expect_true(fading:isFadeOut(), "the same layer fades out")
db.CCFactory:getClock():advanceTime(0.3)
expect_eq(animation:getState("walk"), nil, "the faded-out state went back to the kit")
expect_eq(tolua.isnull(fading), true, "a state the kit released reads as null")
do
    local ok, message = pcall(function() fading:getName() end)
    message = tostring(message)
    expect_true(not ok and message:find("db.AnimationState:getName: self is not a valid db.AnimationState object "
        .. "(it was freed in frame ", 1, true) and message:find(" by the engine or its kit, disposed or let go by its "
        .. "owner)", 1, true), "a released state refuses calls and says how it went: " .. message)
end
expect_eq(animation:gotoAndPlayByFrame("nothing", -1), nil, "unknown animation")
local frame = animation:gotoAndStopByFrame("idle", 12)
expect_eq(frame:getCurrentTime(), 0.5, "frame 12 at 24 frames a second")
expect_eq(frame:isPlaying(), false, "stopped at the frame")
state = animation:play("walk", 1)
db.CCFactory:getClock():advanceTime(0.6)
expect_eq(state:isCompleted(), true, "one play of walk after 0.6 s")
expect_eq(state:getCurrentPlayTimes(), 1, "play times")
state:addBoneMask("arm")
expect_eq(state:containsBoneMask("arm"), true, "bone mask")

-- The defaults the bindings pass (-1) leave play counts and fade times to the
-- data: "walk" loops and fades in over 0.5 s, "jump" has no count and plays once.
do
    factory:parseDragonBonesData('{"name":"loops","armature":[{"name":"loop","animation":[' ..
        '{"name":"walk","duration":12,"playTimes":0,"fadeInTime":0.5},{"name":"jump","duration":12}]}]}', "loops")
    local looper = factory:buildArmature("loop", "loops")
    local walk = looper:getAnimation():play("walk")
    looper:advanceTime(3)
    expect_eq(walk:isPlaying(), true, "play: walk loops as its data asks")
    expect_true(walk:getCurrentPlayTimes() >= 5, "walk looped " .. walk:getCurrentPlayTimes() .. " times in 3 s")
    local faded = looper:getAnimation():fadeIn("walk")
    expect_eq(faded:isFadeIn(), true, "fadeIn: fading in")
    looper:advanceTime(0.25)
    expect_eq(faded:isFadeIn(), true, "fadeIn: still fading at half the data's fade time")
    looper:advanceTime(0.3)
    expect_eq(faded:isFadeComplete(), true, "fadeIn: done after the data's fade time")
    local jump = looper:getAnimation():gotoAndPlayByTime("jump")
    looper:advanceTime(3)
    expect_eq(jump:isCompleted(), true, "gotoAndPlayByTime: an animation without a count plays once")
    expect_eq(jump:getCurrentPlayTimes(), 1, "once")
    looper:dispose()
end

-- Clocks and events.
local clock = db.WorldClock:new(2)
expect_eq(tolua.type(clock), "db.WorldClock", "new clock")
expect_error(function() db.WorldClock:new({}) end, invalid("lua_dragonbones_WorldClock_constructor"), "clock time")
expect_error(function() db.WorldClock:new(1, 2) end, wrong("db.WorldClock:WorldClock", 2, 0), "clock count")
expect_eq(display:addDBEventListener("complete", 5), display, "addDBEventListener returns the display")
expect_eq(display:hasDBEventListener("complete"), false, "a value that is no function leaves no listener")
local dispatched = {}
display:addDBEventListener("complete", function(event) dispatched[#dispatched + 1] = event end)
expect_eq(display:hasDBEventListener("complete"), true, "a function listens")
display:dispatchDBEvent("complete", nil)
expect_eq(#dispatched, 1, "dispatchDBEvent calls the function")
expect_eq(dispatched[1].type .. "|" .. dispatched[1].name .. "|" .. dispatched[1].animationName, "complete||",
          "a dispatched event without an event object")
expect_error(function() display:addDBEventListener("complete") end,
             wrong("db.CCArmatureDisplay:addDBEventListener", 1, 2), "addDBEventListener count")
expect_error(function() display:removeDBEventListener({}, print) end,
             invalid("lua_dragonbones_CCArmatureDisplay_removeDBEventListener"), "removeDBEventListener type")
expect_eq(db.CCArmatureDisplay.dispose(nil), nil, "dispose of nil")
expect_eq(select("#", db.CCArmatureDisplay.dispose(nil)), 0, "dispose of nil returns nothing")
display:dispose()
expect_eq(display:getArmature(), nil, "disposed display")
expect_eq(tolua.type(db.CCArmatureDisplay:create()), "db.CCArmatureDisplay", "create")

-- Links a script sets between objects: each is held, refused (the link stays
-- as it was) or cleared when the linked object goes; a frame drains the pool
-- and steps the kit, which destroys what was released, then the link is read
-- and used.
local function frame() cc.Director:getInstance():mainLoop(1 / 60) end
do
    local host = factory:buildArmatureDisplay("hero", "knight")
    host:retain()
    local slot = host:getArmature():getSlot("head")
    -- Built first: a frame that destroys released objects also drops data
    -- no display's atlas holds.
    local child = factory:buildArmature("hero", "knight")
    local grandchild = factory:buildArmature("hero", "knight")
    -- Held: the slot's node, the atlas's texture.
    local atlas = db.CCTextureAtlasData:new()
    slot:setCCDisplay(cc.Node:create())
    atlas:setRenderTexture(cc.Texture2D:new())
    frame()
    slot:getCCDisplay():setPosition(5, 6)
    expect_eq(slot:getCCDisplay():getPositionX(), 5, "CCSlot:setCCDisplay: the node is held")
    expect_eq(atlas:getRenderTexture():getPixelsWide(), 0, "CCTextureAtlasData:setRenderTexture: the texture is held")
    -- Refused: links that would hold the holder or close a loop.
    local kept = slot:getCCDisplay()
    local outer = cc.Node:create()
    outer:addChild(host)
    slot:setChildArmature(child)
    child:getSlot("body"):setChildArmature(grandchild)
    local clocks = {db.WorldClock:new(), db.WorldClock:new()}
    clocks[1]:setClock(clocks[2])
    local refusals = {
        {"CCSlot:setCCDisplay with the armature's display", function() slot:setCCDisplay(host) end,
         function() return slot:getCCDisplay() end, kept},
        {"CCSlot:setCCDisplay with a node that holds the display", function() slot:setCCDisplay(outer) end,
         function() return slot:getCCDisplay() end, kept},
        {"CCSlot:setCCDisplay under a child armature", function() grandchild:getSlot("body"):setCCDisplay(host) end,
         function() return grandchild:getSlot("body"):getCCDisplay() end, nil},
        {"Slot:setChildArmature with its own armature", function() slot:setChildArmature(host:getArmature()) end,
         function() return slot:getChildArmature() end, child},
        {"Slot:setChildArmature with an armature above", function()
            grandchild:getSlot("head"):setChildArmature(host:getArmature()) end,
         function() return grandchild:getSlot("head"):getChildArmature() end, nil},
        {"WorldClock:setClock with a clock it advances", function() clocks[2]:setClock(clocks[1]) end,
         function() return clocks[2]:getClock() end, nil},
    }
    for _, row in ipairs(refusals) do
        row[2]()
        expect_true(rawequal(row[3](), row[4]), row[1] .. ": refused")
    end
    clocks[1]:advanceTime(1)
    host:getArmature():setClock(nil)
    host:getArmature():advanceTime(1)
    -- Cleared when the other side goes: a disposed child armature, a
    -- collected clock.
    host:getArmature():setClock(clocks[2])
    clocks = nil
    collectgarbage()
    collectgarbage()
    child:dispose()
    frame()
    expect_eq(host:getArmature():getClock(), nil, "Armature:setClock: a collected clock is cleared")
    expect_eq(slot:getChildArmature(), nil, "Slot:setChildArmature: a disposed armature is cleared")
    host:getArmature():advanceTime(1)
    host:release()
end

test_done()
