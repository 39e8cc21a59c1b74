-- cc.Application, cc.Device, cc.AsyncTaskPool and cc.Image through their
-- bindings: results, the forms without a Lua value, and their errors.
local dir = fixture.folder

local function application()
  local app = cc.Application:getInstance()
  expect_eq(tolua.type(app), "cc.Application", "the application")
  expect_eq(type(app:getTargetPlatform()), "number", "platform number")
  expect_eq(type(app:getCurrentLanguage()), "number", "language number")
  expect_eq(type(app:getCurrentLanguageCode()), "string", "language code")
  expect_eq(type(app:getVersion()), "string", "version")
  expect_true(rawequal(app:setAnimationInterval(1 / 30, 0), app), "interval with a reason")
  expect_true(rawequal(app:setAnimationInterval(1 / 60), app), "interval alone")
  expect_error(function() app:setAnimationInterval({}) end,
    "cc.Application:setAnimationInterval has wrong number of arguments: 1, was expecting 1 \n", "table interval")
  expect_eq(app:isIOS64bit(), false, "isIOS64bit")
  expect_eq(app:is64BitIOSDevice(), false, "is64BitIOSDevice")
  expect_error(function() app:isIOS64bit(1) end,
    "cc.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n", "isIOS64bit count")
end

local function device()
  expect_eq(cc.Device:getDPI(), 96, "dpi")
  expect_true(rawequal(cc.Device:vibrate(0.5), cc.Device), "vibrate returns the class")
  expect_true(rawequal(cc.Device:setKeepScreenOn(true), cc.Device), "keep screen on")
  expect_error(function() cc.Device:vibrate() end,
    "cc.Device:vibrate has wrong number of arguments: 0, was expecting 1\n ", "vibrate count")
end

local function task_pool()
  local pool = cc.AsyncTaskPool:new()
  expect_eq(tolua.type(pool), "cc.AsyncTaskPool", "new pool")
  expect_true(rawequal(pool:enqueue(0, function() end), pool), "two arguments return the pool")
  expect_error(function() pool:enqueue(0, print, 1, print) end,
    "cc.AsyncTaskPool:enqueue has wrong number of arguments: 4, was expecting 4 \n", "four arguments")
  expect_error(function() pool:enqueue({}, print) end,
    "cc.AsyncTaskPool:enqueue has wrong number of arguments: 2, was expecting 4 \n", "refused type")
  expect_true(rawequal(pool:stopTasks(1), pool), "stopTasks")
  expect_error(function() cc.AsyncTaskPool:new(1) end,
    "cc.AsyncTaskPool:AsyncTaskPool has wrong number of arguments: 1, was expecting 0 \n", "new with an argument")
  expect_eq(tolua.type(cc.AsyncTaskPool:getInstance()), "cc.AsyncTaskPool", "shared pool")
  pool = nil
  collectgarbage()
end

local function image()
  local img = cc.Image:new()
  expect_eq(tolua.type(img), "cc.Image", "new image")
  expect_eq(img:initWithImageFile(dir .. "absent.png"), false, "missing file")
  expect_error(function() cc.Image:new(1) end,
    "cc.Image:Image has wrong number of arguments: 1, was expecting 0 \n", "new with an argument")
  expect_error(function() img:saveToFile() end,
    "cc.Image:saveToFile has wrong number of arguments: 0, was expecting 1 \n", "saveToFile without a path")
  -- A 2x1 picture saved and read back through the bindings.
  local src = cc.Image:new()
  expect_eq(src:getNumberOfMipmaps(), 0, "nothing loaded")
  expect_eq(src:isCompressed(), false, "never compressed")
  expect_eq(cc.Image:setPNGPremultipliedAlphaEnabled(false), cc.Image, "static returns the class")
  cc.Image:setPNGPremultipliedAlphaEnabled(true)
  expect_eq(cc.Image:setPVRImagesHavePremultipliedAlpha(true), cc.Image, "static returns the class")
  expect_eq(fixture.writePicture(dir .. "pic.png"), true, "fixture picture")
  expect_eq(img:initWithImageFile(dir .. "pic.png"), true, "load")
  expect_eq(img:getWidth(), 2, "width")
  expect_eq(img:getHeight(), 1, "height")
  expect_eq(img:hasAlpha(), true, "alpha")
  expect_eq(img:getNumberOfMipmaps(), 1, "one level")
  local c = img:getPixelColor(1, 0)
  expect_true(c.r == 0 and c.g == 0 and c.b == 0 and c.a == 4, "pixel (1, 0), premultiplied")
  expect_eq(img:hasPremultipliedAlpha(), true, "PNG with alpha premultiplied by default")
  cc.Image:setPNGPremultipliedAlphaEnabled(false)
  local straight = cc.Image:new()
  expect_eq(straight:initWithImageFile(dir .. "pic.png"), true, "load straight")
  cc.Image:setPNGPremultipliedAlphaEnabled(true)
  c = straight:getPixelColor(1, 0)
  expect_true(c.r == 1 and c.g == 2 and c.b == 3 and c.a == 4, "pixel (1, 0), straight")
  expect_eq(straight:hasPremultipliedAlpha(), false, "kept straight")
  c = img:getPixelColor("0", 0)
  expect_true(c.r == 200 and c.a == 255, "numeric text reads")
  expect_error(function() img:getPixelColor(1) end,
    "cc.Image:getPixelColor has wrong number of arguments: 1, was expecting 2 \n", "one argument")
  expect_error(function() img:getPixelColor("x", 0) end,
    "invalid arguments in function 'lua_cc_Image_getPixelColor'", "text x")
  expect_eq(img:saveToFile(dir .. "copy.png", false), true, "saved keeping alpha")
  local copy = cc.Image:new()
  copy:initWithImageFile(dir .. "copy.png")
  expect_eq(copy:getPixelColor(1, 0).a, 4, "alpha kept with false")
  expect_eq(img:saveToFile(dir .. "rgb.png"), true, "saved as RGB by default")
  copy:initWithImageFile(dir .. "rgb.png")
  expect_eq(copy:hasAlpha(), false, "true drops the alpha")
end

local function destroyed_singletons()
  local cases = {
    {cc.FileUtils, "getWritablePath", {}},
    {cc.AsyncTaskPool, "stopTasks", {0}},
  }
  for _, case in ipairs(cases) do
    local class, method = case[1], case[2]
    local kept = class:getInstance()
    local name = tolua.type(kept)
    expect_true(rawequal(class:destroyInstance(), class), name .. ": destroyInstance returns the class")
    expect_error(function() kept[method](kept, unpack(case[3])) end,
      name .. ":" .. method .. ": self is not a valid " .. name .. " object", name .. ": the kept object is gone")
    local fresh = class:getInstance()
    expect_true(not rawequal(fresh, kept), name .. ": a new instance, a new value")
    expect_true(fresh[method](fresh, unpack(case[3])) ~= nil, name .. ": the new instance works")
    expect_error(function() class:destroyInstance(1) end,
      name .. ":destroyInstance has wrong number of arguments: 1, was expecting 0\n ", name .. ": count")
  end
end

application()
device()
task_pool()
image()
destroyed_singletons()
test_done()
