-- Layers and particle systems from Lua: colours, gradients, switching, the
-- blend-function forms, emission over frames and auto-removal, presets and
-- particle data, with the exact texts of their bindings. FIXTURES holds
-- digits.png and burst.plist (10 particles, life 1 s, endless) and
-- short.plist (the same for 0.1 s); fresh_scene is a cc.Scene to run.
local director = cc.Director:getInstance()
local dt = 1 / 60

local function frames(n)
  for _ = 1, n do director:mainLoop(dt) end
end
local function instance_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", message, given, expected)
end
local function static_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", message, given, expected)
end
local function bare_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", message, given, expected)
end
local function invalid(binding)
  return "invalid arguments in function '" .. binding .. "'"
end
local red = {r = 255, g = 0, b = 0, a = 128}
local blue = {r = 0, g = 0, b = 255, a = 255}

local function layers()
  local win = director:getWinSize()
  local colour = cc.LayerColor:create(red, 100, 50)
  expect_eq(colour:getContentSize().width .. "x" .. colour:getContentSize().height, "100x50", "sized")
  expect_eq(colour:getColor().r, 255, "colour")
  expect_eq(colour:getOpacity(), 128, "opacity from alpha")
  colour:changeWidthAndHeight(10, 20)
  expect_eq(colour:getContentSize().height, 20, "changed")
  local full = cc.LayerColor:create(blue)
  expect_eq(full:getContentSize().width, win.width, "colour only: the window")
  expect_error(function() cc.LayerColor:create(red, 1) end, bare_form("cc.LayerColor:create", 2, 1), "two arguments")
  expect_error(function() cc.LayerColor:create(5) end, bare_form("cc.LayerColor:create", 1, 1), "non-table")
  expect_error(function() colour:initWithColor(red, 1) end, instance_form("cc.LayerColor:initWithColor", 2, 3),
               "colour and one number")
  colour:setBlendFunc(1, 0)
  expect_eq(colour:getBlendFunc().src .. "," .. colour:getBlendFunc().dst, "1,0", "two-integer wrapper")
  colour:setBlendFunc({src = 0x302, dst = 0x303})
  expect_eq(colour:getBlendFunc().src, 0x302, "table form behind the wrapper")

  local gradient = cc.LayerGradient:create(red, blue, {x = 1, y = 0})
  expect_eq(gradient:getVector().x, 1, "direction vector")
  expect_eq(gradient:getStartColor().r, 255, "start colour")
  expect_eq(gradient:getEndColor().b, 255, "end colour")
  expect_eq(gradient:getStartOpacity(), 128, "start opacity")
  expect_eq(cc.LayerGradient:create(red, blue):getVector().y, -1, "straight down by default")
  expect_error(function() cc.LayerGradient:create(red, blue, 3) end, bare_form("cc.LayerGradient:create", 3, 3),
               "non-table direction")
  expect_error(function() gradient:initWithColor(red) end, instance_form("cc.LayerGradient:initWithColor", 1, 2),
               "one colour")
  gradient:setBlendFunc(1, 1)
  expect_eq(gradient:getBlendFunc().dst, 1, "a gradient reaches the colour layer's wrapper")

  local radial = cc.LayerRadialGradient:create(red, blue, 10, {x = 5, y = 6}, 0.5)
  expect_eq(radial:getRadius(), 10, "radius")
  expect_eq(radial:getCenter().y, 6, "centre")
  expect_eq(radial:getExpand(), 0.5, "expand")
  radial:setStartColor({r = 1, g = 2, b = 3})
  expect_eq(radial:getStartColor().a, 255, "the Color4B form with alpha 255")
  expect_eq(keys(radial:getStartColor3B()), "b,g,r", "3B form without alpha")
  expect_error(function() radial:setStartColor(1) end, instance_form("cc.LayerRadialGradient:setStartColor", 1, 1),
               "non-table colour")
  expect_error(function() radial:setBlendFunc(1, 1) end, instance_form("cc.LayerRadialGradient:setBlendFunc", 2, 1),
               "no wrapper on the radial gradient")

  local a, b, c = cc.Layer:create(), cc.Layer:create(), cc.Layer:create()
  local multiplex = cc.LayerMultiplex:new()
  expect_true(multiplex:initWithArray({a, b}), "initWithArray")
  multiplex:addLayer(c)
  expect_true(rawequal(a:getParent(), multiplex), "the first layer shown")
  multiplex:switchTo(1)
  expect_eq(a:getParent(), nil, "switched away")
  expect_true(rawequal(b:getParent(), multiplex), "second layer shown")
  multiplex:switchTo(2, nil)
  expect_true(rawequal(c:getParent(), multiplex), "nil clean-up flag switches")
  multiplex:switchTo(7)
  expect_true(rawequal(c:getParent(), multiplex), "out of range changes nothing")
  expect_error(function() multiplex:switchTo(0, 1) end, instance_form("cc.LayerMultiplex:switchTo", 2, 1),
               "a number as clean-up flag")
  multiplex:switchToAndReleaseMe(0)
  expect_true(rawequal(a:getParent(), multiplex), "switched back")
  multiplex:switchTo(1)
  expect_true(rawequal(b:getParent(), multiplex), "the released layer left the list")
end

local function particles()
  local scene = director:getRunningScene()
  if not scene then
    scene = fresh_scene
    director:runWithScene(scene)
    frames(1)
  end
  local system = cc.ParticleSystemQuad:create(FIXTURES .. "burst.plist")
  system:retain() -- used after it leaves the scene
  expect_eq(tolua.type(system), "cc.ParticleSystemQuad", "from a file")
  expect_eq(system:getTotalParticles(), 10, "maxParticles")
  expect_eq(system:getEmissionRate(), 10, "total over life")
  expect_eq(system:getResourceFile(), FIXTURES .. "burst.plist", "resource file")
  expect_eq(system:getGravity().y, -50, "gravity")
  expect_eq(system:getStartColor().r, 1, "start colour")
  expect_eq(system:getParticleCount(), 0, "nothing before frames")
  system:setLife(2) -- the rate stays 10 a second; nothing dies in the first two
  scene:addChild(system)
  frames(30)
  local count = system:getParticleCount()
  expect_true(count >= 4 and count <= 6, "about 5 particles after half a second, got " .. count)
  frames(60)
  expect_eq(system:getParticleCount(), 10, "count grows to the total")
  expect_true(system:isFull(), "full")
  system:stopSystem()
  frames(150)
  expect_eq(system:getParticleCount(), 0, "all died after stopping")
  expect_true(rawequal(system:getParent(), scene), "stays without auto-remove")
  system:removeFromParent()

  local short = cc.ParticleSystemQuad:create(FIXTURES .. "short.plist")
  short:setAutoRemoveOnFinish(true)
  short:retain() -- kept past its removal to look at it
  scene:addChild(short)
  frames(12)
  expect_true(short:getParticleCount() > 0, "emitting")
  frames(90)
  expect_eq(short:isActive(), false, "duration over")
  expect_eq(short:getParent(), nil, "auto-removed when done")
  expect_eq(short:getParticleCount(), 0, "the last particle died first")
  short:release()

  local empty = cc.ParticleSystemQuad:create()
  expect_eq(empty:getParticleCount(), 0, "an empty emitter")
  local dict = {maxParticles = 3, particleLifespan = 1, duration = -1}
  expect_eq(cc.ParticleSystemQuad:create(dict):getTotalParticles(), 3, "from a dictionary")
  expect_error(function() cc.ParticleSystemQuad:create("a", 1) end, bare_form("cc.ParticleSystemQuad:create", 2, 1),
               "two arguments")
  expect_error(function() system:initWithDictionary(dict, "", 1) end,
               instance_form("cc.ParticleSystem:initWithDictionary", 3, 1), "three arguments")
  expect_true(system:initWithDictionary(dict, 5), "a number as directory")
  expect_error(function() cc.ParticleSystem:create() end, static_form("cc.ParticleSystem:create", 0, 1), "create()")

  system:setBlendFunc(770, 1)
  expect_true(system:isBlendAdditive(), "two-integer wrapper")
  system:setBlendFunc({src = 1, dst = 771})
  expect_eq(system:getBlendFunc().dst, 771, "one table through the wrapper")
  expect_error(function() system:setBlendFunc(1) end, invalid("lua_cc_ParticleSystem_setBlendFunc"), "a number")
  local found = false
  for _, s in ipairs(cc.ParticleSystem:getAllParticleSystems()) do
    if rawequal(s, system) then found = true end
  end
  expect_true(found, "listed among all systems")
  system:release()

  -- Presets.
  local totals = {Explosion = 700, Fire = 250, Fireworks = 1500, Flower = 250, Galaxy = 200, Meteor = 150,
                  Rain = 1000, Smoke = 200, Snow = 700, Spiral = 500, Sun = 350}
  for name, total in pairs(totals) do
    local preset = cc["Particle" .. name]:create()
    expect_eq(tolua.type(preset), "cc.Particle" .. name, name .. " type")
    expect_eq(preset:getTotalParticles(), total, name .. " total")
    expect_eq(cc["Particle" .. name]:createWithTotalParticles(7):getTotalParticles(), 7, name .. " total given")
  end
  expect_eq(cc.ParticleExplosion:create():getDuration() > 0, true, "an explosion ends")
  local registry = debug.getregistry()
  local fire = cc.ParticleFire:create()
  expect_eq(rawget(registry["cc.ParticleFire"], "init"), nil, "no init of the fire's own")
  expect_true(rawequal(fire.init, rawget(registry["cc.Node"], "init")), "the node's init")
  expect_true(rawequal(fire.initWithTotalParticles, rawget(registry["cc.ParticleSystem"], "initWithTotalParticles")),
              "the system's initWithTotalParticles")
  local sun = cc.ParticleSun:new()
  expect_true(sun:initWithTotalParticles(20), "initWithTotalParticles")
  expect_eq(sun:getTotalParticles(), 20, "20 particles")

  -- Batch node.
  local batch = cc.ParticleBatchNode:create(FIXTURES .. "digits.png")
  expect_true(rawequal(batch:getTextureAtlas(), batch), "the atlas has no Lua type: self")
  expect_error(function() batch:setTextureAtlas(batch) end, invalid("lua_cc_ParticleBatchNode_setTextureAtlas"),
               "only nil passes")
  batch:setTextureAtlas(nil)
  batch:setBlendFunc(1, 0)
  expect_eq(batch:getBlendFunc().src, 1, "batch node wrapper")
  local child = cc.ParticleSystemQuad:createWithTotalParticles(5)
  batch:addChild(child)
  expect_true(rawequal(child:getBatchNode(), batch), "the system joins the batch")
  batch:removeChildAtIndex(0, true)
  expect_eq(child:getBatchNode(), nil, "and leaves it")
  expect_eq(cc.ParticleBatchNode:create("missing.png"), nil, "missing texture")

  -- Particle data: a record outside reference counting.
  local data = cc.ParticleData:new()
  expect_eq(data:getMaxCount(), 0, "empty")
  expect_true(data:init(4), "room for 4")
  expect_eq(data:getMaxCount(), 4, "max count")
  data:copyParticle(0, 3)
  data:copyParticle(0, 99)
  expect_true(rawequal(data:release(), data), "release is the record's own")
  expect_eq(data:getMaxCount(), 0, "released")
  expect_eq(data:init(-1), false, "a negative count")
end

layers()
particles()
test_done()
