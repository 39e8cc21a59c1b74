-- The 3D particle systems: their state, quotas and stored fields, the
-- creation forms and the members whose argument types no module registers.
local STOP, RUNNING, PAUSE = 0, 1, 2

local system = cc.ParticleSystem3D:new()
expect_eq(system:getState(), STOP, "stopped at first")
system:startParticleSystem()
expect_eq(system:getState(), RUNNING, "running")
system:pauseParticleSystem()
expect_eq(system:getState(), PAUSE, "paused")
system:resumeParticleSystem()
expect_eq(system:getState(), RUNNING, "resumed")
system:stopParticleSystem()
expect_eq(system:getState(), STOP, "stopped")
system:setParticleQuota(4294967295)
expect_eq(system:getParticleQuota(), 4294967295, "unsigned 32-bit quota")
system:setKeepLocal(true)
expect_true(system:isKeepLocal(), "keep local")
system:setBlendFunc({src = 1, dst = 0})
expect_eq(system:getBlendFunc().dst, 0, "blend function")
expect_eq(system:getRender(), nil, "no render")
expect_true(system:setRender(nil) == system, "a nil render passes")
expect_error(function() system:addAffector(cc.Node:create()) end,
  "invalid arguments in function 'lua_cc_extension_ParticleSystem3D_addAffector'", "affector of no registered type")
expect_eq(system:getAliveParticleCount(), 0, "no particles without an emitter")
expect_eq(system:getParticlePool(), nil, "the pool has no Lua class")
expect_error(function() system:getParticlePool(1) end,
  "cc.ParticleSystem3D:getParticlePool has wrong number of arguments: 1, was expecting 0 \n", "pool count")

local pu = cc.PUParticleSystem3D:create()
expect_eq(tolua.type(pu), "cc.PUParticleSystem3D", "create without arguments")
expect_eq(pu:getParticleQuota(), 500, "the format's default quota")
expect_error(function() cc.PUParticleSystem3D:create({}) end,
  "cc.PUParticleSystem3D:create has wrong number of arguments: 1, was expecting 2", "create with a table")
expect_error(function() cc.PUParticleSystem3D:create("a", "b", "c") end,
  "cc.PUParticleSystem3D:create has wrong number of arguments: 3, was expecting 2", "create with three strings")
expect_eq(cc.PUParticleSystem3D:create("no such file.pu"), nil, "a missing system file")
local file = os.tmpname()
local handle = io.open(file, "w")
handle:write("system example {}\n")
handle:close()
expect_eq(tolua.type(cc.PUParticleSystem3D:create(file)), "cc.PUParticleSystem3D", "create with a file")
expect_eq(tolua.type(cc.PUParticleSystem3D:create(file, file)), "cc.PUParticleSystem3D", "create with two files")
-- A script with an emitter emits once started.
handle = io.open(file, "w")
handle:write("system sparks { technique { visual_particle_quota 50\n",
  "emitter Point { emission_rate 30\n time_to_live 5 } } }\n")
handle:close()
local sparks = cc.PUParticleSystem3D:create(file)
sparks:startParticleSystem()
sparks:forceUpdate(0.5)
expect_eq(sparks:getAliveParticleCount(), 15, "half a second at 30 a second")
sparks:stopParticleSystem()
expect_eq(sparks:getAliveParticleCount(), 0, "stopped")
os.remove(file)

pu:setMarkedForEmission(true)
expect_true(pu:isMarkedForEmission(), "marked for emission")
pu:setEmittedSystemQuota(7)
expect_eq(pu:getEmittedSystemQuota(), 7, "emitted system quota")
pu:setEmittedEmitterQuota(3)
expect_eq(pu:getEmittedEmitterQuota(), 3, "emitted emitter quota")
pu:setParticleSystemScaleVelocity(2.5)
expect_eq(pu:getParticleSystemScaleVelocity(), 2.5, "scale velocity")
pu:setMaterialName("glow")
pu:setDefaultWidth(4)
pu:setParticleQuota(10)
local copy = pu:clone()
expect_eq(copy:getMaterialName(), "glow", "clone keeps the material")
expect_eq(copy:getDefaultWidth(), 4, "clone keeps the default width")
expect_true(copy:isMarkedForEmission(), "clone keeps the mark")
expect_eq(copy:getParentParticleSystem(), nil, "no parent system")

-- Forced emission fills the pool up to the quota; clearing empties it.
pu:startParticleSystem()
pu:forceEmission(nil, 25)
expect_eq(pu:getAliveParticleCount(), 10, "emission capped by the quota")
pu:clearAllParticles()
expect_eq(pu:getAliveParticleCount(), 0, "cleared")
pu:forceUpdate(0.5)
expect_true(pu:getTimeElapsedSinceStart() >= 0, "time since start")

pu:setPosition({x = 5, y = 6})
expect_eq(pu:getDerivedPosition().x, 5, "derived position")
expect_true(pu:rotationOffset({x = 1, y = 2, z = 3}) == pu, "rotationOffset returns the system")
expect_error(function() pu:makeParticleLocal(1) end,
  "invalid arguments in function 'lua_cc_extension_PUParticleSystem3D_makeParticleLocal'", "particle record")
expect_error(function() pu:makeParticleLocal() end,
  "cc.PUParticleSystem3D:makeParticleLocal has wrong number of arguments: 0, was expecting 1 \n", "no particle")
expect_error(function() pu:addEmitter(copy) end,
  "invalid arguments in function 'lua_cc_extension_PUParticleSystem3D_addEmitter'", "a system is no emitter")
test_done()
