-- A script may point armatures, skins and tweens at a bone that does not
-- keep them; once the bone is freed each reads nil or leaves it alone.
local manager = ccs.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo("armatures/hero.json")

local loose = ccs.Bone:create("loose")
local created = ccs.Armature:create("weapon", loose)
local initialised = ccs.Armature:create()
initialised:init("weapon", loose)
local set = ccs.Armature:create("weapon"):setParentBone(loose)
local skin = ccs.Skin:create():setBone(loose)
local hero = ccs.Armature:create("hero")
hero:getBone("body"):getTween():init(loose)
local kept = {created, initialised, set, skin, hero}
for _, object in ipairs(kept) do object:retain() end
for name, object in pairs({create = created, init = initialised, setParentBone = set}) do
  expect_true(object:getParentBone() == loose, name .. ": the parent bone while it lives")
end
expect_true(skin:getBone() == loose, "the skin's bone while it lives")

cc.Director:getInstance():mainLoop() -- nothing keeps the loose bone
for name, object in pairs({create = created, init = initialised, setParentBone = set}) do
  expect_eq(object:getParentBone(), nil, name .. ": the parent bone once freed")
end
expect_eq(skin:getBone(), nil, "the skin's bone once freed")
local events = 0
hero:getAnimation():setFrameEventCallFunc(function() events = events + 1 end)
hero:getAnimation():play("walk")
hero:update(2 / 60)
expect_eq(events, 0, "the tween pointed at the freed bone raises nothing")
expect_eq(hero:getBone("body"):getPositionX(), 10, "nor moves its own bone")
for _, object in ipairs(kept) do object:release() end
test_done()
