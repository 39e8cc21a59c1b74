-- Grids and grid actions from Lua: the forms of the multi-form creators, the
-- actions' parameters, their grids on a grid node, and the refused calls.
local function near(actual, expected, label)
  expect_true(math.abs(actual - expected) < 1e-4, string.format("%s: expected %g, got %g", label, expected, actual))
end

local function grids()
  local g = cc.Grid3D:create({width = 4, height = 2}, {x = 0, y = 0, width = 40, height = 20})
  expect_eq(tolua.type(g), "cc.Grid3D", "size and rectangle")
  near(g:getStep().x, 10, "step x")
  near(g:getStep().y, 10, "step y")
  expect_eq(g:getGridRect().width, 40, "the rectangle")
  expect_eq(g:getGridSize().width, 4, "the size")
  expect_eq(g:isActive(), false, "not active at first")
  expect_eq(tolua.type(cc.Grid3D:create({width = 3, height = 3})), "cc.Grid3D", "size only")
  local flipped = cc.Grid3D:create({width = 2, height = 2}, nil, true)
  expect_eq(flipped:isTextureFlipped(), true, "size, null texture and flag")
  expect_eq(cc.Grid3D:create({width = 0, height = 2}), nil, "an empty grid is refused")
  expect_eq(g:initWithSize({width = 2, height = 2}, {x = 0, y = 0, width = 10, height = 10}), true, "initWithSize")
  near(g:getStep().x, 5, "new step")
  expect_error(function() g:initWithSize({width = 1, height = 1}, nil, true, {x = 0, y = 0, width = 1, height = 1}, 5) end,
    "cc.GridBase:initWithSize has wrong number of arguments: 5, was expecting 4 \n", "initWithSize with five")
  expect_error(function() cc.GridBase:create({width = 1, height = 1}, nil) end,
    "cc.GridBase:create has wrong number of arguments: 2, was expecting 3", "GridBase create with two")
  g:setReuseGrid(2)
  expect_eq(g:getReuseGrid(), 2, "reuse count")
  g:setNeedDepthTestForBlit(true)
  expect_eq(g:getNeedDepthTestForBlit(), true, "depth test for blit")
  expect_eq(tolua.type(cc.TiledGrid3D:create({width = 2, height = 2})), "cc.TiledGrid3D", "a tiled grid")
end

local function tile_fades()
  local bl = cc.FadeOutBLTiles:create(1, {width = 8, height = 6})
  expect_eq(tolua.type(bl), "cc.FadeOutBLTiles", "create makes its own class")
  expect_error(function() cc.FadeOutBLTiles:create(1, 5) end,
    "invalid arguments in function 'lua_cc_FadeOutBLTiles_create'", "a number as the grid size")
  expect_error(function() cc.FadeOutBLTiles:create(1) end,
    "cc.FadeOutBLTiles:create has wrong number of arguments: 1, was expecting 2\n ", "one argument")
  local up = cc.FadeOutUpTiles:create(1, {width = 8, height = 6})
  near(up:testFunc({width = 0, height = 3}, 0.5), 1, "the front's row")
  near(up:testFunc({width = 5, height = 1.5}, 0.5), 0.015625, "half way to the front (its own class)")
  local tr = cc.FadeOutTRTiles:create(1, {width = 8, height = 6})
  near(tr:testFunc({width = 3, height = 4}, 0.5), 1, "on the diagonal front")

  local node = cc.NodeGrid:new()
  node:setGridRect({x = 0, y = 0, width = 80, height = 60})
  tr:startWithTarget(node)
  local grid = node:getGrid()
  expect_eq(tolua.type(grid), "cc.TiledGrid3D", "the action gives the node a tiled grid")
  expect_eq(grid:isActive(), true, "active")
  near(grid:getStep().x, 10, "grid step over the node's rectangle")
  expect_true(rawequal(tr:turnOffTile({x = 0, y = 0}), tr), "turnOffTile returns self")
  expect_true(rawequal(tr:turnOnTile({x = 0, y = 0}), tr), "turnOnTile returns self")
  expect_true(rawequal(tr:transformTile({x = 1, y = 1}, 0.5), tr), "transformTile returns self")
  tr:update(0.5)
end

local function effects()
  local flip = cc.FlipX3D:create(2)
  expect_eq(tolua.type(flip), "cc.FlipX3D", "FlipX3D")
  expect_eq(flip:initWithSize({width = 1, height = 1}, 3), true, "a one-cell grid")
  expect_eq(flip:initWithSize({width = 2, height = 1}, 3), false, "a larger grid is refused")
  expect_error(function() flip:initWithSize(1, {width = 1, height = 1}) end,
    "invalid arguments in function 'lua_cc_FlipX3D_initWithSize'", "the duration first")
  expect_eq(tolua.type(cc.FlipY3D:create(1)), "cc.FlipY3D", "FlipY3D")

  local lens = cc.Lens3D:create(1, {width = 4, height = 4}, {x = 10, y = 10}, 30)
  expect_true(rawequal(lens:setPosition({x = 100, y = 50}), lens), "setPosition returns the action")
  expect_eq(lens:getPosition().x, 100, "the lens moved, x")
  expect_eq(lens:getPosition().y, 50, "the lens moved, y")
  near(lens:getLensEffect(), 0.7, "default lens effect")
  lens:setLensEffect(2)
  near(lens:getLensEffect(), 2, "lens effect")

  local liquid = cc.Liquid:create(2, {width = 4, height = 4}, 3, 10)
  near(liquid:getAmplitude(), 10, "liquid amplitude")
  near(liquid:getAmplitudeRate(), 1, "liquid amplitude rate")
  liquid:setAmplitudeRate(0.25)
  near(liquid:getAmplitudeRate(), 0.25, "new rate")
  local jump = cc.JumpTiles3D:create(2, {width = 4, height = 4}, 2, 30)
  near(jump:getAmplitude(), 30, "jump amplitude")
  jump:setAmplitude(5)
  near(jump:getAmplitude(), 5, "new jump amplitude")
  expect_eq(jump:initWithDuration(1, {width = 2, height = 2}, 1, 4), true, "initWithDuration")
  near(jump:getAmplitude(), 4, "amplitude from initWithDuration")

  local node = cc.NodeGrid:new()
  node:setGridRect({x = 0, y = 0, width = 40, height = 40})
  liquid:startWithTarget(node)
  expect_eq(tolua.type(liquid:getGrid()), "cc.Grid3D", "getGrid makes a 3D grid")
  expect_eq(tolua.type(node:getGrid()), "cc.Grid3D", "the node's grid")
  expect_eq(liquid:getGridRect().width, 40, "the grid's rectangle")
  liquid:update(0.3)

  expect_eq(tolua.type(cc.PageTurn3D:create(1, {width = 2, height = 2})), "cc.PageTurn3D", "PageTurn3D")
  expect_eq(rawget(cc.PageTurn3D, "new"), nil, "PageTurn3D has no new")
  expect_eq(rawget(cc.GridAction, "create"), nil, "GridAction has no create")
  expect_eq(rawget(cc.Grid3DAction, "new"), nil, "Grid3DAction has no new")
end

local function shuffles_and_switches()
  local a = cc.ShuffleTiles:create(1, {width = 4, height = 3}, 7)
  local b = cc.ShuffleTiles:create(1, {width = 4, height = 3}, 7)
  local c = cc.ShuffleTiles:create(1, {width = 4, height = 3}, 8)
  local same, differs, sum = true, false, {0, 0}
  for x = 0, 3 do
    for y = 0, 2 do
      local da, db, dc = a:getDelta({width = x, height = y}), b:getDelta({width = x, height = y}), c:getDelta({width = x, height = y})
      same = same and da.width == db.width and da.height == db.height
      differs = differs or da.width ~= dc.width or da.height ~= dc.height
      sum[1], sum[2] = sum[1] + da.width, sum[2] + da.height
    end
  end
  expect_true(same, "the same seed shuffles the same way")
  expect_true(differs, "another seed shuffles another way")
  expect_eq(sum[1] .. "," .. sum[2], "0,0", "a permutation: the moves cancel out")
  expect_eq(a:getDelta({width = 9, height = 0}).width, 0, "outside the grid")

  local off = cc.TurnOffTiles:create(1, {width = 2, height = 2}, 3)
  expect_eq(tolua.type(off), "cc.TurnOffTiles", "with a seed")
  expect_eq(tolua.type(cc.TurnOffTiles:create(1, {width = 2, height = 2})), "cc.TurnOffTiles", "without")
  expect_error(function() cc.TurnOffTiles:create(1) end,
    "cc.TurnOffTiles:create has wrong number of arguments: 1, was expecting 2", "one argument")
  local node = cc.NodeGrid:new()
  node:setGridRect({x = 0, y = 0, width = 20, height = 20})
  off:startWithTarget(node)
  expect_true(rawequal(off:turnOffTile({x = 1, y = 1}), off), "turnOffTile")
  expect_true(rawequal(off:turnOnTile({x = 1, y = 1}), off), "turnOnTile")
  local grid = node:getGrid()
  local reuse = cc.ReuseGrid:create(2)
  reuse:startWithTarget(node)
  expect_eq(grid:getReuseGrid(), 2, "ReuseGrid adds its count to the active grid")
  cc.StopGrid:create():startWithTarget(node)
  expect_eq(grid:isActive(), false, "StopGrid switches the grid off")
end

local function more_effects()
  local twirl = cc.Twirl:create(1, {width = 4, height = 4}, {x = 5, y = 6}, 2, 3)
  expect_eq(tolua.type(twirl), "cc.Twirl", "Twirl")
  expect_eq(twirl:getPosition().y, 6, "twirl position")
  near(twirl:getAmplitude(), 3, "twirl amplitude")
  expect_error(function() twirl:initWithDuration(1, {width = 1, height = 1}, 5, 2, 3) end,
    "invalid arguments in function 'lua_cc_Twirl_initWithDuration'", "a number as the position")
  local ripple = cc.Ripple3D:create(1, {width = 4, height = 4}, {x = 1, y = 2}, 10, 2, 5)
  ripple:setPosition({x = 7, y = 8})
  expect_eq(ripple:getPosition().x, 7, "ripple position")
  local cases = {
    {cc.Waves3D:create(1, {width = 2, height = 2}, 1, 4), "cc.Waves3D"},
    {cc.WavesTiles3D:create(1, {width = 2, height = 2}, 1, 4), "cc.WavesTiles3D"},
    {cc.Waves:create(1, {width = 2, height = 2}, 1, 4, true, false), "cc.Waves"},
  }
  for _, case in ipairs(cases) do
    expect_eq(tolua.type(case[1]), case[2], case[2] .. " create")
    near(case[1]:getAmplitude(), 4, case[2] .. " amplitude")
    case[1]:setAmplitudeRate(0.5)
    near(case[1]:getAmplitudeRate(), 0.5, case[2] .. " rate")
  end
  expect_eq(tolua.type(cc.Shaky3D:create(1, {width = 2, height = 2}, 3, true)), "cc.Shaky3D", "Shaky3D")
  expect_eq(tolua.type(cc.ShakyTiles3D:create(1, {width = 2, height = 2}, 3, true)), "cc.ShakyTiles3D", "ShakyTiles3D")
  expect_eq(tolua.type(cc.ShatteredTiles3D:create(1, {width = 2, height = 2}, 3, true)), "cc.ShatteredTiles3D",
    "ShatteredTiles3D")
  expect_eq(tolua.type(cc.SplitRows:create(1, 3)), "cc.SplitRows", "SplitRows from a row count")
  expect_eq(tolua.type(cc.SplitCols:create(1, 3)), "cc.SplitCols", "SplitCols from a column count")
  expect_eq(tolua.type(cc.TiledGrid3D:new()), "cc.TiledGrid3D", "TiledGrid3D new")
  expect_error(function() cc.TiledGrid3D:create() end,
    "cc.TiledGrid3D:create has wrong number of arguments: 0, was expecting 4", "TiledGrid3D create without arguments")
end

-- A grid effect reverses into a real action: the effect run backwards, which
-- still gives its target a grid when it starts.
local function reverses()
  local split = cc.SplitCols:create(2, 3)
  local back = split:reverse()
  -- The reverse is no grid action, so it never passes for one.
  expect_eq(tolua.type(back), "cc.ActionInterval", "the reverse of a grid effect")
  near(back:getDuration(), 2, "same duration")
  local node = cc.NodeGrid:new()
  node:setGridRect({x = 0, y = 0, width = 30, height = 30})
  back:startWithTarget(node)
  back:update(0.5)
  expect_eq(tolua.type(node:getGrid()), "cc.TiledGrid3D", "the reversed effect gives the node its grid")
  expect_eq(node:getGrid():getGridSize().width, 3, "of the effect's size")
  expect_eq(cc.ActionInterval.getGrid, nil, "so getGrid cannot reach it")
  expect_eq(tolua.type(cc.Twirl:create(1, {width = 2, height = 2}, {x = 0, y = 0}, 1, 1):reverse()),
    "cc.ActionInterval", "a 3D grid effect too")
end

-- A grid effect made by new has no grid size, so no copy of it can be made:
-- its clone and reverse are nil, and so are those of the actions around it.
local function uncopyable()
  -- The grid effects that scripts can make with new.
  local names = {"Lens3D", "Liquid", "FlipX3D", "FlipY3D", "FadeOutTRTiles", "FadeOutBLTiles",
    "FadeOutUpTiles", "FadeOutDownTiles", "JumpTiles3D"}
  for _, name in ipairs(names) do
    expect_true(cc[name].new ~= nil, name .. " has new")
    local bare = cc[name]:new()
    local copy = bare:clone()
    if copy ~= nil then
      expect_eq(tolua.type(copy), "cc." .. name, name .. " clone keeps its class")
    end
    local back = bare:reverse()
    if back ~= nil then
      expect_eq(tolua.type(back), "cc.ActionInterval", name .. " reverse")
    end
    local eased = cc.EaseBezierAction:create(bare)
    if eased then
      eased:setBezierParamer(0, 0.3, 0.6, 1)
      local eased_copy = eased:clone()
      local eased_back = eased:reverse()
      expect_true(eased_copy == nil or tolua.type(eased_copy) == "cc.EaseBezierAction", name .. " eased clone")
      expect_true(eased_back == nil or tolua.type(eased_back) == "cc.EaseBezierAction", name .. " eased reverse")
    end
  end
  expect_eq(cc.Lens3D:new():clone(), nil, "a lens without a grid size has no copy")
  expect_eq(cc.Lens3D:new():reverse(), nil, "nor a reverse")
  expect_eq(cc.EaseBezierAction:create(cc.Lens3D:new()):clone(), nil, "nor an ease around it")
  local lens = cc.Lens3D:create(1, {width = 4, height = 4}, {x = 5, y = 5}, 10)
  lens:setConcave(true)
  lens:setLensEffect(0.25)
  local copy = lens:clone()
  near(copy:getLensEffect(), 0.25, "a made lens copies its effect")
  expect_eq(copy:getPosition().x, 5, "and its position")
end

grids()
uncopyable()
reverses()
more_effects()
shuffles_and_switches()
tile_fades()
effects()
test_done()
