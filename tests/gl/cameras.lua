-- Cameras, their brushes and lights from Lua on a 64 x 48 window: the
-- projections of known points and the texts of the calls the bindings refuse.
local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-3, string.format("%s: expected %g, got %g", label, expected, actual))
end
local function near_point(p, x, y, label)
  near(p.x, x, label .. " x")
  near(p.y, y, label .. " y")
end

local function perspective()
  local aspect = 64 / 48
  local cam = cc.Camera:createPerspective(60, aspect, 1, 1000)
  expect_eq(tolua.type(cam), "cc.Camera", "createPerspective makes a camera")
  expect_eq(cam:getType(), 1, "perspective type")
  near(cam:getNearPlane(), 1, "near plane")
  near(cam:getFarPlane(), 1000, "far plane")
  cam:setPosition3D({x = 0, y = 0, z = 10})
  local t = math.tan(math.rad(30))
  near_point(cam:project({x = 0, y = 0, z = 0}), 32, 24, "the centre")
  -- Half way to the frustum's right side and to its top, 10 units ahead.
  near_point(cam:project({x = 5 * aspect * t, y = 5 * t, z = 0}), 48, 12, "screen y runs downward")
  near_point(cam:projectGL({x = 5 * aspect * t, y = 5 * t, z = 0}), 48, 36, "GL y runs upward")
  near(cam:getDepthInView({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, -5, 1}), 15, "depth in view")

  -- Looking along +x from the same place: a point ahead is in the centre.
  expect_true(rawequal(cam:lookAt({x = 10, y = 0, z = 10}), cam), "lookAt with one vector returns self")
  near_point(cam:project({x = 30, y = 0, z = 10}), 32, 24, "after lookAt")
  local view = cam:getViewMatrix()
  expect_eq(#view, 16, "the view matrix is 16 numbers")
  expect_error(function() cam:lookAt({x = 0, y = 0, z = 0}, {x = 0, y = 1, z = 0}, 1) end,
    "cc.Camera:lookAt has wrong number of arguments: 3, was expecting 1 \n", "lookAt with three arguments")
end

local function orthographic()
  local cam = cc.Camera:createOrthographic(64, 48, 1, 100)
  expect_eq(cam:getType(), 2, "orthographic type")
  cam:setPosition3D({x = 0, y = 0, z = 10})
  near_point(cam:project({x = 16, y = 12, z = 0}), 16, 36, "orthographic point")
  near_point(cam:project({x = 16, y = 12, z = -50}), 16, 36, "depth does not move it")
end

local function fields_and_flags()
  local cam = cc.Camera:create()
  expect_eq(cam:setDepth(3), cam, "setDepth returns self")
  expect_eq(cam:getDepth(), 3, "depth")
  cam:setDepth(257)
  expect_eq(cam:getDepth(), 1, "depth keeps its low 8 bits")
  cam:setCameraFlag(0x10004)
  expect_eq(cam:getCameraFlag(), 4, "camera flag keeps its low 16 bits")
  local default = cc.Camera:getDefaultCamera()
  expect_true(default == nil or tolua.type(default) == "cc.Camera", "the default camera")
  expect_true(rawequal(cc.Camera:getDefaultViewport(), cc.Camera), "getDefaultViewport returns its first argument")
  expect_error(function() cc.Camera:setDefaultViewport({}) end,
    "invalid arguments in function 'lua_cc_Camera_setDefaultViewport'", "setDefaultViewport, one argument")
  expect_error(function() cc.Camera:setDefaultViewport() end,
    "cc.Camera:setDefaultViewport has wrong number of arguments: 0, was expecting 1\n ", "setDefaultViewport, none")
  expect_error(function() cam:setViewport(7) end,
    "invalid arguments in function 'lua_cc_Camera_setViewport'", "setViewport, one argument")
  expect_error(function() cam:setViewport() end,
    "cc.Camera:setViewport has wrong number of arguments: 0, was expecting 1 \n", "setViewport, none")
  expect_true(rawequal(cam:setFrameBufferObject(nil), cam), "a nil frame buffer")
  expect_error(function() cam:setFrameBufferObject({}) end,
    "invalid arguments in function 'lua_cc_Camera_setFrameBufferObject'", "a table as frame buffer")
  expect_eq(cam:isVisibleInFrustum(nil), false, "no box is not visible")
end

local function brushes()
  local cam = cc.Camera:create()
  expect_eq(tolua.type(cam:getBackgroundBrush()), "cc.CameraBackgroundDepthBrush", "a camera starts with a depth brush")
  local depth = cc.CameraBackgroundBrush:createDepthBrush()
  expect_eq(tolua.type(depth), "cc.CameraBackgroundDepthBrush", "createDepthBrush")
  expect_eq(depth:getBrushType(), 1, "depth brush type")
  expect_error(function() cc.CameraBackgroundBrush:createDepthBrush(1, 2) end,
    "cc.CameraBackgroundBrush:createDepthBrush has wrong number of arguments: 2, was expecting 0\n ",
    "createDepthBrush with two arguments")
  local color = cc.CameraBackgroundBrush:createColorBrush({r = 1, g = 0, b = 0, a = 1}, 1)
  expect_eq(tolua.type(color), "cc.CameraBackgroundColorBrush", "createColorBrush")
  expect_eq(color:getBrushType(), 2, "colour brush type")
  expect_true(rawequal(cam:setBackgroundBrush(color), cam), "setBackgroundBrush returns self")
  expect_true(rawequal(cam:getBackgroundBrush(), color), "the brush set")
  expect_eq(cam:isBrushValid(), true, "a colour brush is valid")
  expect_eq(tolua.type(cc.CameraBackgroundBrush:createNoneBrush()), "cc.CameraBackgroundBrush", "none brush")

  local sky = cc.CameraBackgroundSkyBoxBrush:create("a", "b", "c", "d", "e", "f")
  expect_eq(tolua.type(sky), "cc.CameraBackgroundSkyBoxBrush", "sky box brush from six files")
  expect_eq(sky:isActived(), true, "active at first")
  expect_eq(sky:isValid(), false, "not valid without a texture")
  sky:setTextureValid(true)
  expect_eq(sky:isValid(), true, "valid with a valid texture")
  sky:setActived(false)
  expect_eq(sky:isValid(), false, "not valid when inactive")
  expect_eq(tolua.type(cc.CameraBackgroundSkyBoxBrush:create()), "cc.CameraBackgroundSkyBoxBrush", "without files")
  expect_error(function() cc.CameraBackgroundSkyBoxBrush:create("a", "b", "c", "d", "e", {}) end,
    "cc.CameraBackgroundSkyBoxBrush:create has wrong number of arguments: 6, was expecting 6",
    "sky box create with a table")
  expect_error(function() cc.CameraBackgroundBrush:createSkyboxBrush("a", "b", "c", "d", "e", {}) end,
    "invalid arguments in function 'lua_cc_CameraBackgroundBrush_createSkyboxBrush'", "createSkyboxBrush with a table")
end

local function lights()
  local ambient = cc.AmbientLight:create({r = 10, g = 20, b = 30})
  expect_eq(ambient:getLightType(), 3, "ambient type")
  expect_eq(ambient:getColor().g, 20, "the light's colour is the node's")
  local dir = cc.DirectionLight:create({x = 0, y = -2, z = 0}, {r = 255, g = 255, b = 255})
  expect_eq(dir:getLightType(), 0, "directional type")
  near(dir:getDirection().y, -1, "the direction is a unit vector")
  dir:setRotation3D({x = 0, y = 0, z = 90})
  local world = dir:getDirectionInWorld()
  near(math.abs(world.x), 1, "the world direction turns with the node")
  dir:setDirection({x = 0, y = 0, z = 0})
  near(dir:getDirection().y, -1, "a zero direction keeps the one before")
  local point = cc.PointLight:create({x = 1, y = 2, z = 3}, {r = 1, g = 2, b = 3}, 50)
  expect_eq(point:getLightType(), 1, "point type")
  near(point:getRange(), 50, "range")
  near(point:getPosition3D().z, 3, "position")
  expect_eq(point:isEnabled(), true, "enabled at first")
  point:setEnabled(false)
  point:setIntensity(0.5)
  point:setLightFlag(4)
  expect_eq(point:isEnabled(), false, "disabled")
  near(point:getIntensity(), 0.5, "intensity")
  expect_eq(point:getLightFlag(), 4, "light flag")
end

-- unproject takes a window point back into the world: the centre at depth 0
-- lies on the near plane straight ahead, and projecting the result returns
-- the window point.
local function unprojection()
  local cam = cc.Camera:createPerspective(60, 64 / 48, 1, 1000)
  cam:setPosition3D({x = 0, y = 0, z = 10})
  local centre = cam:unproject({x = 32, y = 24, z = 0})
  near(centre.x, 0, "near centre x")
  near(centre.z, 9, "on the near plane")
  local world = cam:unproject({x = 10, y = 40, z = 0.5})
  near_point(cam:project(world), 10, 40, "back where it came from")
  local dst = cam:unproject({width = 64, height = 48}, {x = 32, y = 24, z = 0}, {x = 0, y = 0, z = 0})
  near(dst.z, 9, "the three-argument form gives the destination")
  expect_eq(select("#", cam:unproject({width = 64, height = 48}, 5, {x = 0, y = 0, z = 0})), 0,
    "a source that does not read: no result")
  expect_error(function() cam:unproject(5) end, "invalid arguments in function 'lua_cc_Camera_unproject'",
    "a number as the point")
  expect_error(function() cam:unproject({}, {}) end,
    "cc.Camera:unproject has wrong number of arguments: 2, was expecting 3 \n", "two arguments")
end

perspective()
unprojection()
orthographic()
fields_and_flags()
brushes()
lights()
test_done()
