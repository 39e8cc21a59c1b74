-- cc.GLView and cc.GLViewImpl through their bindings: creation and zoom,
-- the five resolution policies' visible areas, scissor and viewport, and the
-- calls that have no Lua form.
local function near(a, b) return math.abs(a - b) < 1e-3 end

local function expect_size(actual, w, h, label)
  expect_true(near(actual.width, w) and near(actual.height, h),
    string.format("%s: expected %gx%g, got %gx%g", label, w, h, actual.width, actual.height))
end

local function creation()
  local view = cc.GLViewImpl:createWithRect("zoomed", {x = 0, y = 0, width = 960, height = 640})
  expect_eq(tolua.type(view), "cc.GLViewImpl", "type")
  expect_eq(view:getFrameZoomFactor(), 1, "default zoom")
  expect_eq(view:getViewName(), "zoomed", "name")
  expect_size(view:getFrameSize(), 960, 640, "frame")
  local half = cc.GLViewImpl:createWithRect("half", {x = 0, y = 0, width = 96, height = 64}, 0.5)
  expect_eq(half:getFrameZoomFactor(), 0.5, "zoom argument")
  expect_error(function() cc.GLViewImpl:createWithRect("a", {}, 1, 2) end,
    "cc.GLViewImpl:createWithRect has wrong number of arguments: 4, was expecting 2\n ", "four arguments")
  expect_error(function() cc.GLViewImpl:createWithRect("a", 5) end,
    "invalid arguments in function 'lua_cc_GLViewImpl_createWithRect'", "bad rectangle")
  expect_eq(tolua.type(cc.GLViewImpl:create("plain")), "cc.GLViewImpl", "create")
  expect_eq(tolua.type(cc.GLViewImpl:createWithFullScreen("full")), "cc.GLViewImpl", "createWithFullScreen")
end

local function policies()
  local view = cc.GLViewImpl:createWithRect("policies", {x = 0, y = 0, width = 100, height = 50})
  view:setFrameSize(1000, 500)
  -- policy, visible size, visible origin, viewport
  local cases = {
    {cc.ResolutionPolicy and cc.ResolutionPolicy.EXACT_FIT or 0, {500, 500}, {0, 0}, {0, 0, 1000, 500}},
    {1, {500, 250}, {0, 125}, {0, -250, 1000, 1000}},
    {2, {500, 500}, {0, 0}, {250, 0, 500, 500}},
    {3, {1000, 500}, {0, 0}, {0, 0, 1000, 500}},
    {4, {500, 250}, {0, 0}, {0, 0, 1000, 500}},
  }
  for _, case in ipairs(cases) do
    local label = "policy " .. case[1]
    expect_true(rawequal(view:setDesignResolutionSize(500, 500, case[1]), view), label .. " returns self")
    expect_eq(view:getResolutionPolicy(), case[1], label)
    expect_size(view:getVisibleSize(), case[2][1], case[2][2], label .. " visible size")
    local origin = view:getVisibleOrigin()
    expect_true(near(origin.x, case[3][1]) and near(origin.y, case[3][2]), label .. " visible origin")
    local rect = view:getVisibleRect()
    expect_true(near(rect.x, case[3][1]) and near(rect.width, case[2][1]), label .. " visible rect")
    local viewport = view:getViewPortRect()
    expect_true(near(viewport.x, case[4][1]) and near(viewport.y, case[4][2]) and near(viewport.width, case[4][3])
      and near(viewport.height, case[4][4]), label .. " viewport")
  end
  expect_eq(view:isScissorEnabled(), false, "no scissor yet")
  view:setScissorInPoints(1, 2, 3, 4)
  local scissor = view:getScissorRect()
  expect_eq(view:isScissorEnabled(), true, "scissor on")
  expect_true(scissor.x == 1 and scissor.y == 2 and scissor.width == 3 and scissor.height == 4, "scissor rect")
end

local function without_lua_form()
  local view = cc.GLViewImpl:create("forms")
  expect_true(rawequal(cc.GLView:getGLContextAttrs(), cc.GLView), "getGLContextAttrs returns the class table")
  expect_error(function() cc.GLView:setGLContextAttrs({}) end,
    "invalid arguments in function 'lua_cc_GLView_setGLContextAttrs'", "context attributes")
  expect_error(function() cc.GLView:setGLContextAttrs() end,
    "cc.GLView:setGLContextAttrs has wrong number of arguments: 0, was expecting 1\n ", "no attributes")
  expect_true(rawequal(view:setVR(nil), view), "setVR(nil) returns self")
  expect_eq(view:getVR(), nil, "no renderer")
  expect_error(function() view:setVR({}) end, "invalid arguments in function 'lua_cc_GLView_setVR'", "setVR table")
  expect_true(rawequal(view:renderScene(nil, nil), view), "renderScene without a renderer")
  expect_eq(view:setContentScaleFactor(2), false, "content scale is fixed")
  expect_eq(cc.GLView["end"], nil, "no method named end")
  expect_eq(#view:getAllTouches(), 0, "no touches")
  expect_true(rawequal(view:endToLua(), view), "endToLua returns the view")
  expect_eq(view:isOpenGLReady(), false, "ended")
  expect_error(function() view:endToLua(1) end,
    "cc.GLView:end has wrong number of arguments: 1, was expecting 0 \n", "end's message name")
end

creation()
policies()
without_lua_form()
test_done()
