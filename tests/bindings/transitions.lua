-- Scene transitions run frame by frame through the director, and the
-- texts and results of the transition bindings. Runs in the script engine's
-- state (node events reach Lua handlers there).
local director = cc.Director:getInstance()
local dt = 1 / 60

local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-3, string.format("%s: expected %g, got %g", label, expected, actual))
end

local function watch(node, name, log)
  node:registerScriptHandler(function(event) log[#log + 1] = name .. ":" .. event end)
end

local function replace_over_frames()
  local log = {}
  local outgoing = cc.Scene:create()
  watch(outgoing, "out", log)
  director:runWithScene(outgoing)
  director:mainLoop(dt)
  expect_true(rawequal(director:getRunningScene(), outgoing), "the first scene runs")
  expect_eq(table.concat(log, ","), "out:enter,out:enterTransitionFinish", "the first scene entered")

  -- Made after the frame: an unretained scene does not outlive the frame's drain.
  local incoming = cc.Scene:create()
  watch(incoming, "in", log)
  for i = #log, 1, -1 do log[i] = nil end
  local width = director:getWinSize().width
  local transition = cc.TransitionMoveInL:create(0.5, incoming)
  expect_eq(tolua.type(transition), "cc.TransitionMoveInL", "create makes its own class")
  expect_true(rawequal(transition:getInScene(), incoming), "the incoming scene")
  near(transition:getDuration(), 0.5, "the duration")
  director:replaceScene(transition)
  director:mainLoop(dt)
  expect_true(rawequal(director:getRunningScene(), transition), "the transition runs")
  expect_eq(table.concat(log, ","), "out:exitTransitionStart,in:enter", "the transition started both scenes")
  near(incoming:getPositionX(), -width, "the incoming scene starts a window to the left")

  for _ = 1, 15 do director:mainLoop(dt) end
  expect_true(rawequal(director:getRunningScene(), transition), "still the transition half way")
  near(incoming:getPositionX(), -width / 2, "the incoming scene half way in")

  local frames = 16
  while not rawequal(director:getRunningScene(), incoming) and frames < 120 do
    director:mainLoop(dt)
    frames = frames + 1
  end
  expect_true(rawequal(director:getRunningScene(), incoming), "the incoming scene runs at the end")
  expect_true(frames >= 31 and frames <= 34, "the hand-over follows the duration: " .. frames .. " frames")
  expect_eq(table.concat(log, ","),
            "out:exitTransitionStart,in:enter,out:exit,in:enterTransitionFinish,out:cleanup",
            "both scenes saw the engine's order")
  near(incoming:getPositionX(), 0, "the incoming scene at rest")
  expect_eq(incoming:isRunning(), true, "the incoming scene runs")
  expect_eq(tolua.isnull(outgoing), true, "the outgoing scene is released with the transition")
end

local function creation_texts()
  local scene = cc.Scene:create()
  expect_eq(tolua.type(cc.TransitionCrossFade:create(1, scene)), "cc.TransitionCrossFade", "cross fade")
  expect_error(function() cc.TransitionCrossFade:create(1, cc.Node:create()) end,
               "invalid arguments in function 'lua_cc_TransitionCrossFade_create'", "a node is no scene")
  local empty = cc.TransitionCrossFade:create(1, nil)
  expect_eq(empty:getInScene(), nil, "a null incoming scene reads as nil")

  expect_eq(tolua.type(cc.TransitionFade:create(1, scene, {r = 255, g = 255, b = 255})), "cc.TransitionFade",
            "fade through a colour")
  expect_error(function() cc.TransitionFade:create(1, scene, 5) end,
               "cc.TransitionFade:create has wrong number of arguments: 3, was expecting 3", "fade with a number")
  expect_eq(tolua.type(cc.TransitionFlipX:create(1, scene)), "cc.TransitionFlipX", "flip without orientation")
  expect_eq(tolua.type(cc.TransitionFlipX:create(1, scene, 1)), "cc.TransitionFlipX", "flip with orientation")
  expect_error(function() cc.TransitionFlipX:create(1, scene, 1, 2) end,
               "cc.TransitionFlipX:create has wrong number of arguments: 4, was expecting 3", "flip with four")
  expect_error(function() cc.TransitionPageTurn:create(1, scene) end,
               "cc.TransitionPageTurn:create has wrong number of arguments: 2, was expecting 3\n ",
               "page turn without its direction")
  expect_error(function() cc.TransitionSceneOriented:create(1, scene) end,
               "cc.TransitionSceneOriented:create has wrong number of arguments: 2, was expecting 3\n ",
               "oriented base without orientation")
  expect_error(function() cc.TransitionFade:new():initWithDuration(1) end,
               "cc.TransitionFade:initWithDuration has wrong number of arguments: 1, was expecting 3 \n",
               "fade init with one")

  local base = cc.TransitionScene:create(2, cc.TransitionFade:create(1, scene))
  expect_eq(tolua.type(base:getInScene()), "cc.TransitionFade", "the incoming scene under its own class")
  expect_true(rawequal(base:finish(), base), "finish returns the transition")
  expect_true(rawequal(base:hideOutShowIn(), base), "hideOutShowIn returns the transition")
  expect_eq(base:getInScene():isVisible(), true, "hideOutShowIn shows the incoming scene")
  expect_eq(cc.TransitionScene:new():initWithDuration(0.25, scene), true, "init of a new transition")

  -- Every class of the family, through `new` and `create`.
  local classes = {
    "TransitionScene", "TransitionMoveInL", "TransitionMoveInB", "TransitionMoveInT", "TransitionMoveInR",
    "TransitionRotoZoom", "TransitionProgress", "TransitionProgressVertical", "TransitionFadeTR",
    "TransitionFadeDown", "TransitionProgressHorizontal", "TransitionSplitCols", "TransitionShrinkGrow",
    "TransitionJumpZoom", "TransitionFadeBL", "TransitionTurnOffTiles", "TransitionSplitRows",
    "TransitionProgressRadialCCW", "TransitionFade", "TransitionCrossFade", "TransitionSlideInL",
    "TransitionSlideInT", "TransitionProgressInOut", "TransitionFadeUp", "TransitionProgressOutIn",
    "TransitionProgressRadialCW", "TransitionSlideInR", "TransitionSlideInB", "TransitionFlipX",
    "TransitionFlipAngular", "TransitionZoomFlipAngular", "TransitionFlipY", "TransitionZoomFlipX",
    "TransitionZoomFlipY"}
  for _, name in ipairs(classes) do
    expect_eq(tolua.type(cc[name]:new()), "cc." .. name, name .. ":new")
    expect_eq(tolua.type(cc[name]:create(1, scene)), "cc." .. name, name .. ":create")
  end
  expect_eq(tolua.type(cc.TransitionPageTurn:create(1, scene, true)), "cc.TransitionPageTurn", "page turn")
  expect_eq(tolua.type(cc.TransitionSceneOriented:create(1, scene, 0)), "cc.TransitionSceneOriented", "oriented")
end

-- Overrides reached through a base class's binding run the object's own class.
local function own_class_overrides()
  local scene = cc.Scene:create()
  local size = {width = 12, height = 16}
  expect_cases("actionWithSize", {
    {"TransitionFadeTR", "cc.FadeOutTRTiles"},
    {"TransitionFadeBL", "cc.FadeOutBLTiles"},
    {"TransitionFadeUp", "cc.FadeOutUpTiles"},
    {"TransitionFadeDown", "cc.FadeOutDownTiles"},
    {"TransitionPageTurn", "cc.PageTurn3D"},
  }, function(name)
    local transition = name == "TransitionPageTurn" and cc[name]:create(1, scene, false) or cc[name]:create(1, scene)
    return tolua.type(transition:actionWithSize(size))
  end)
  expect_cases("action", {
    {"TransitionSplitCols", "cc.SplitCols"},
    {"TransitionSplitRows", "cc.SplitRows"},
  }, function(name) return tolua.type(cc[name]:create(1, scene):action()) end)
  expect_eq(cc.TransitionSlideInR:create(1, scene):action(), nil, "no slide action before the move actions")

  local tiles = cc.TransitionSplitCols:create(1, scene):action()
  expect_true(rawequal(cc.TransitionFadeTR:create(1, scene):easeActionWithAction(tiles), tiles),
              "the tile fade uses the action as it is")
  expect_true(rawequal(cc.TransitionEaseScene.easeActionWithAction(cc.TransitionSlideInB:create(1, scene), tiles),
                       tiles), "the interface binding reaches an implementing transition")
  expect_error(function() cc.TransitionEaseScene.easeActionWithAction(cc.TransitionCrossFade:create(1, scene), tiles) end,
               "cc.TransitionEaseScene:easeActionWithAction: self is not a valid cc.TransitionEaseScene object",
               "a transition without the interface")
  expect_error(function() cc.TransitionEaseScene.easeActionWithAction(cc.TransitionShrinkGrow:create(1, scene), scene) end,
               "invalid arguments in function 'lua_cc_TransitionEaseScene_easeActionWithAction'",
               "the interface binding's argument")
end

replace_over_frames()
creation_texts()
own_class_overrides()
test_done()
