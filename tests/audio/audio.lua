-- cc.SimpleAudioEngine, ccexp.AudioEngine and ccexp.AudioProfile: the
-- registered names, the exact error texts, what the bindings pass on and
-- the profile's fields.
local short, long, ogg = FIXTURES .. "short.wav", FIXTURES .. "long.wav", FIXTURES .. "music.ogg"
local missing = FIXTURES .. "missing.wav"
local Engine, Profile, Simple = ccexp.AudioEngine, ccexp.AudioProfile, cc.SimpleAudioEngine

-- The names of the functions stored in a class's metatable, sorted.
local function functions_of(type_name)
  local names = {}
  for k, v in pairs(debug.getregistry()[type_name]) do
    if type(k) == "string" and type(v) == "function" and k:find("^%a") then
      names[#names + 1] = k
    end
  end
  table.sort(names)
  return table.concat(names, ",")
end

local function sorted(list)
  local copy = {}
  for name in list:gmatch("[^,]+") do copy[#copy + 1] = name end
  table.sort(copy)
  return table.concat(copy, ",")
end

local function registered_names()
  expect_eq(functions_of("cc.SimpleAudioEngine"), sorted(
    "preloadMusic,stopMusic,stopAllEffects,getMusicVolume,resumeMusic,setMusicVolume,preloadEffect," ..
    "isMusicPlaying,getEffectsVolume,willPlayMusic,pauseEffect,playEffect,rewindMusic,playMusic," ..
    "resumeAllEffects,setEffectsVolume,stopEffect,pauseMusic,pauseAllEffects,unloadEffect,resumeEffect," ..
    "destroyInstance,getInstance"), "cc.SimpleAudioEngine functions")
  expect_eq(functions_of("ccexp.AudioEngine"), sorted(
    "lazyInit,setCurrentTime,getVolume,uncache,resumeAll,stopAll,pause,getMaxAudioInstance,isEnabled," ..
    "getCurrentTime,setMaxAudioInstance,isLoop,pauseAll,uncacheAll,setVolume,preload,setEnabled,play2d," ..
    "getState,resume,stop,endToLua,getDuration,setLoop,getDefaultProfile,getProfile,getPlayingAudioCount," ..
    "setFinishCallback"), "ccexp.AudioEngine functions")
  expect_eq(functions_of("ccexp.AudioProfile"), "new", "ccexp.AudioProfile functions")
end

local function simple_audio_engine()
  local audio = Simple:getInstance()
  expect_eq(tolua.type(audio), "cc.SimpleAudioEngine", "instance type")
  expect_true(Simple:getInstance() == audio, "one instance")
  expect_eq(audio.playBackgroundMusic, nil, "only the short names")

  local id = audio:playEffect(long)
  expect_true(id >= 0, "effect id")
  expect_cases("effect alone", {
    {Engine:isLoop(id), false}, {audio_probe.pitch(id), 1}, {audio_probe.pan(id), 0}, {Engine:getVolume(id), 1},
  }, function(v) return v end)
  id = audio:playEffect(long, true, 1.5)
  expect_cases("effect with loop and pitch", {
    {Engine:isLoop(id), true}, {audio_probe.pitch(id), 1.5}, {audio_probe.pan(id), 0}, {Engine:getVolume(id), 1},
  }, function(v) return v end)
  expect_eq(audio:playEffect(missing), 4294967295, "no instance, as an unsigned id")

  expect_error(function() audio:playEffect(long, "yes") end,
    "invalid arguments in function 'lua_cc_simpleaudio_SimpleAudioEngine_playEffect'", "string loop flag")
  expect_error(function() audio:playEffect() end,
    "cc.SimpleAudioEngine:playEffect has wrong number of arguments: 0, was expecting 1 \n", "no arguments")
  expect_error(function() audio:playEffect(long, false, 1, 0, 1, 9) end,
    "cc.SimpleAudioEngine:playEffect has wrong number of arguments: 6, was expecting 1 \n", "six arguments")
  expect_error(function() audio:stopMusic(true, 1) end,
    "cc.SimpleAudioEngine:stopBackgroundMusic has wrong number of arguments: 2, was expecting 0 \n", "stopMusic")
  expect_error(function() audio:playMusic() end,
    "cc.SimpleAudioEngine:playBackgroundMusic has wrong number of arguments: 0, was expecting 1 \n", "playMusic")
  expect_error(function() Simple:destroyInstance(1) end,
    "cc.SimpleAudioEngine:end has wrong number of arguments: 1, was expecting 0\n ", "destroyInstance")
  expect_error(function() Simple.stopAllEffects(5) end,
    "cc.SimpleAudioEngine:stopAllEffects: self is not a valid cc.SimpleAudioEngine object", "receiver")

  expect_true(audio:playMusic(ogg, true) == audio, "playMusic returns self")
  expect_eq(audio:isMusicPlaying(), true, "music plays")
  audio:pauseMusic()
  expect_eq(audio:isMusicPlaying(), false, "music paused")
  audio:resumeMusic()
  expect_eq(audio:isMusicPlaying(), true, "music resumed")
  expect_eq(audio:willPlayMusic(), false, "willPlayMusic")
  expect_eq(audio:setMusicVolume(0.25):getMusicVolume(), 0.25, "music volume")
  expect_eq(audio:setEffectsVolume(0.5):getEffectsVolume(), 0.5, "effects volume")
  audio:stopMusic()
  expect_eq(audio_probe.cached(ogg), true, "stopMusic keeps the data")
  audio:playMusic(ogg)
  audio:stopMusic(true)
  expect_eq(audio_probe.cached(ogg), false, "stopMusic(true) releases it")

  expect_true(Simple:destroyInstance() == Simple, "destroyInstance returns the class table")
  expect_eq(audio:getEffectsVolume(), 1, "a kept value reads the reset instance")
  expect_eq(Engine:getPlayingAudioCount(), 0, "nothing plays after destroyInstance")
end

local function audio_engine()
  local id = Engine:play2d(short)
  expect_true(id >= 0, "play2d id")
  expect_eq(Engine:getState(id), 1, "playing")
  expect_eq(Engine:isLoop(id), false, "no loop by default")
  expect_eq(Engine:getVolume(id), 1, "full volume by default")
  expect_true(math.abs(Engine:getDuration(id) - 0.1) < 1e-4, "duration of the WAV clip")
  id = Engine:play2d(ogg, true, 0.5, nil)
  expect_eq(Engine:isLoop(id), true, "loop given")
  expect_eq(Engine:getVolume(id), 0.5, "volume given")
  expect_true(math.abs(Engine:getDuration(id) - 0.5) < 1e-4, "duration of the OGG clip")
  expect_eq(Engine:pause(id), Engine, "a function without result returns the class table")
  expect_eq(Engine:getState(id), 2, "paused")
  expect_eq(Engine:getState(9999), -1, "unknown id")
  expect_eq(Engine:getDuration(9999), -1, "unknown duration")
  expect_eq(Engine:play2d(nil), -1, "nil path")
  expect_eq(Engine:play2d(missing), -1, "missing file")
  expect_eq(Engine:setMaxAudioInstance(0), false, "instance count refused")
  expect_eq(Engine:getMaxAudioInstance(), 32, "default instance count")

  expect_error(function() Engine:play2d() end,
    "ccexp.AudioEngine:play2d has wrong number of arguments: 0, was expecting 1\n ", "play2d without path")
  expect_error(function() Engine.play2d(short) end,
    "ccexp.AudioEngine:play2d has wrong number of arguments: 0, was expecting 1\n ", "play2d with a dot")
  expect_error(function() Engine:play2d(short, "x") end,
    "invalid arguments in function 'lua_cc_audioengine_AudioEngine_play2d'", "play2d loop flag")
  expect_error(function() Engine:preload({}) end,
    "ccexp.AudioEngine:preload has wrong number of arguments: 1, was expecting 1", "preload table")
  expect_error(function() Engine:getProfile({}) end,
    "ccexp.AudioEngine:getProfile has wrong number of arguments: 1, was expecting 1", "getProfile table")
  expect_error(function() Engine:endToLua(1) end,
    "ccexp.AudioEngine:end has wrong number of arguments: 1, was expecting 0\n ", "endToLua")
  expect_error(function() Engine:setFinishCallback(1) end,
    "ccexp.AudioEngine:setFinishCallback has wrong number of arguments: 1, was expecting 2\n ", "setFinishCallback")

  expect_eq(Engine:preload(long, function() error("never called") end), Engine, "preload with a callback")
  expect_eq(audio_probe.cached(long), true, "preloaded")

  local p = Profile:new()
  p.name = "3"
  p.maxInstances = 1
  expect_true(Engine:play2d(long, false, 1, p) >= 0, "first under the profile")
  expect_eq(Engine:play2d(long, false, 1, p), -1, "the profile's limit refuses the second")
  local kept = Engine:getProfile(3)
  expect_eq(tolua.type(kept), "ccexp.AudioProfile", "engine profile")
  expect_eq(kept.name, "3", "looked up by the number's text")
  expect_eq(kept.maxInstances, 1, "the engine's copy")
  expect_eq(Engine:getProfile("nope"), nil, "unknown profile")
  expect_eq(Engine:getDefaultProfile().maxInstances, 0, "default profile")

  expect_eq(Engine:endToLua(), Engine, "endToLua returns the class table")
  expect_eq(Engine:getPlayingAudioCount(), 0, "nothing plays after endToLua")
end

local function audio_profile()
  expect_error(function() Profile:new(1) end,
    "ccexp.AudioProfile:AudioProfile has wrong number of arguments: 1, was expecting 0 \n", "new with one")
  local p = Profile:new()
  expect_eq(tolua.type(p), "ccexp.AudioProfile", "new profile")
  expect_cases("fields of a new profile", {{"name", ""}, {"maxInstances", 0}, {"minDelay", 0}},
    function(field) return p[field] end)
  p.name = "steps"
  p.name = {}
  expect_eq(p.name, "steps", "a table leaves the name unchanged")
  p.name = nil
  expect_eq(p.name, "steps", "nil leaves the name unchanged")
  p.name = 12
  expect_eq(p.name, "12", "a number as its text")
  p.maxInstances = 3.7
  expect_eq(p.maxInstances, 3, "maxInstances truncated")
  p.minDelay = 0.25
  expect_eq(p.minDelay, 0.25, "minDelay")
  p.maxInstances = nil
  expect_eq(p.maxInstances, 0, "nil reads as 0")
  expect_eq(type(debug.getregistry()["ccexp.AudioProfile"][".collector"]), "function",
    "profiles made by new are deleted by a collector")
  p = nil
  collectgarbage("collect")  -- the sanitizer build's leak check sees the delete
end

registered_names()
simple_audio_engine()
audio_engine()
audio_profile()
test_done()
