-- The program's side of the sprite comparison (bench/peer_love/run.sh); the same scene as love/main.lua.
-- Env: PEER_N, PEER_MODE: sprites   = cc.Sprite children of a cc.Layer,
--                         batchnode = cc.Sprite children of a cc.SpriteBatchNode on the layer,
--                         nodraw    = the sprites are made and moved but the layer is invisible
--                                     (script + setPosition cost alone);
--      PEER_FRAMES (300), PEER_WARMUP (20), PEER_FINISH (1: gl.finish after each frame's draw,
--      as LOVE's present waits for llvmpipe; 0: only the swap's glFlush), PEER_PROJ (2d: orthographic
--      projection instead of the default 3D one; an experiment, not used by run.sh).
-- The program's own main loop runs the frames (animation interval 1e-6 s: no pacing, as vsync off);
-- the layer's scheduled update moves every sprite with node:setPosition(x, y) from Lua.
-- Frame time = interval between the starts of the update callbacks (wall, LuaSocket) and os.clock.
-- Prints: peer ours mode M n N frames F frame_ms W cpu_ms C update_ms U
local N = tonumber(os.getenv("PEER_N") or "") or 10000
local MODE = os.getenv("PEER_MODE") or "sprites"
local FRAMES = tonumber(os.getenv("PEER_FRAMES") or "") or 300
local WARMUP = tonumber(os.getenv("PEER_WARMUP") or "") or 20
local FINISH = os.getenv("PEER_FINISH") ~= "0"
local SCALE = tonumber(os.getenv("PEER_SCALE") or "") or 1 -- 0.125: 2x2-pixel quads, the fill nearly gone (CPU side alone)
local PROJ2D = os.getenv("PEER_PROJ") == "2d" -- experiment: orthographic projection (Director::Projection::_2D = 0)
local W, H, S = 960, 640, 16
local clock = require("socket").gettime
local d = cc.Director:getInstance()
local ok, err = pcall(function()
  d:setAnimationInterval(1e-6)
  if PROJ2D then d:setProjection(0) end
  local scene = cc.Scene:create()
  d:runWithScene(scene)
  local layer = cc.Layer:create()
  scene:addChild(layer)
  local tex = assert(d:getTextureCache():addImage("tile16.png"), "no texture")
  local parent = layer
  if MODE == "batchnode" then
    parent = cc.SpriteBatchNode:createWithTexture(tex, math.max(N, 1))
    layer:addChild(parent)
  end
  if MODE == "nodraw" then layer:setVisible(false) end
  local x, y, vx, vy, sp = {}, {}, {}, {}, {}
  local seed = 12345
  local function nxt() seed = seed * 16807 % 2147483647; return seed end
  for i = 1, N do
    x[i] = S / 2 + nxt() % (W - S); y[i] = S / 2 + nxt() % (H - S)
    vx[i] = (nxt() % 201 - 100) / 100; vy[i] = (nxt() % 201 - 100) / 100
    local s = cc.Sprite:createWithTexture(tex)
    s:setPosition(x[i], y[i])
    if SCALE ~= 1 then s:setScale(SCALE) end
    parent:addChild(s)
    sp[i] = s
  end
  if FINISH then
    local l = cc.EventListenerCustom:create("director_after_draw", function() gl.finish() end)
    d:getEventDispatcher():addEventListenerWithFixedPriority(l, 1)
  end
  local frame, t0, c0, upd = 0, 0, 0, 0
  layer:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    local ts = clock()
    if frame == WARMUP + 1 then t0, c0, upd = ts, os.clock(), 0 end
    if frame == WARMUP + FRAMES + 1 then
      io.write(string.format("peer ours mode %s%s n %d frames %d frame_ms %.4f cpu_ms %.4f update_ms %.4f\n",
        MODE, SCALE ~= 1 and ("-x" .. SCALE) or "", N, FRAMES, (ts - t0) * 1000 / FRAMES, (os.clock() - c0) * 1000 / FRAMES, upd * 1000 / FRAMES))
      io.flush()
      layer:unscheduleUpdate()
      d:endToLua()
      return
    end
    for i = 1, N do
      local nx, ny = x[i] + vx[i], y[i] + vy[i]
      if nx < S / 2 or nx > W - S / 2 then vx[i] = -vx[i]; nx = x[i] + vx[i] end
      if ny < S / 2 or ny > H - S / 2 then vy[i] = -vy[i]; ny = y[i] + vy[i] end
      x[i], y[i] = nx, ny
      sp[i]:setPosition(nx, ny)
    end
    upd = upd + (clock() - ts)
  end, 0)
end)
if not ok then io.write("peer ours error " .. tostring(err) .. "\n"); io.flush(); os.exit(1) end
