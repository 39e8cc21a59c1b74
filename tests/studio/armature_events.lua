-- Armature events reach Lua handlers: movement events with the armature,
-- type and id, frame events with the bone, name and frame indexes; a
-- second setter replaces the first handler; an asynchronous load reports
-- its progress on a later frame.
local function wrong(method, class, given, expected)
  return string.format("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n",
                       method, class, given, expected)
end

local manager = ccs.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo("armatures/hero.json")
local hero = ccs.Armature:create("hero")
local animation = hero:getAnimation()

local replaced = 0
animation:setMovementEventCallFunc(function() replaced = replaced + 1 end)
local movements, frames = {}, {}
animation:setMovementEventCallFunc(function(armature, kind, id)
  expect_true(armature == hero, "the armature")
  movements[#movements + 1] = kind .. ":" .. id
end)
animation:setFrameEventCallFunc(function(bone, name, origin, current)
  expect_eq(tolua.type(bone), "ccs.Bone", "bone type")
  frames[#frames + 1] = table.concat({bone:getName(), name, origin, current}, ":")
end)
animation:play("wave")
hero:update(3 / 60)
hero:update(5 / 60)
expect_eq(table.concat(movements, ","), "0:wave,1:wave", "start and complete")
expect_eq(table.concat(frames, ","), "arm:peak:2:3", "the frame event")
expect_eq(replaced, 0, "the first handler was replaced")

expect_error(function() animation:setFrameEventCallFunc() end,
             wrong("setFrameEventCallFunc", "ArmatureAnimation", 0, 1), "no handler")
local body = hero:getBone("body")
body:setIgnoreMovementBoneData(true)
expect_eq(body:getIgnoreMovementBoneData(), true, "ignore flag")
expect_eq(body:isIgnoreMovementBoneData(), true, "the generated getter agrees")
expect_error(function() body:getIgnoreMovementBoneData(1) end,
             wrong("getIgnoreMovementBoneData", "Bone ", 1, 0), "two blanks before has")

expect_error(function() manager:addArmatureFileInfoAsync("a", "b", function() end) end,
             wrong("addArmatureFileInfoAsync", "ArmatureDataManager", 3, 2), "three arguments")
manager:removeArmatureFileInfo("armatures/hero.json")
local progress
manager:addArmatureFileInfoAsync("armatures/hero.json", function(value) progress = value end)
expect_eq(progress, nil, "not yet")
expect_eq(manager:getArmatureData("hero"), nil, "not loaded yet")
cc.Director:getInstance():mainLoop()
expect_eq(progress, 1, "reported")
expect_true(manager:getArmatureData("hero") ~= nil, "loaded")
test_done()
