-- LOVE side of the sprite comparison (bench/peer_love/run.sh). Env:
--   PEER_N (sprites), PEER_MODE: draw  = love.graphics.draw per sprite (LOVE autobatches them),
--                                batch = one SpriteBatch, batch:set per sprite per frame, one draw,
--                                nodraw = positions updated, nothing drawn (script cost alone);
--   PEER_SCALE (1; 0.125 = 2x2-pixel quads), PEER_FRAMES (timed frames, 300), PEER_WARMUP (20), PEER_JIT (0 = jit.off(), LOVE runs LuaJIT).
-- Same scene as proj/src/sdkMain.lua: N sprites of one 16x16 texture at Park-Miller positions
-- (seed 12345), each with a velocity of -1..1 px per frame in x and y, bouncing at the edges.
-- Frame = update (move every sprite) + clear + draw + present (present waits for llvmpipe: the
-- swap reads the frame back for Xvfb). Timed with love.timer.getTime (wall) and os.clock (CPU).
-- Prints: peer love mode M n N frames F frame_ms W cpu_ms C update_ms U draw_ms D renderer R
local N = tonumber(os.getenv("PEER_N") or "") or 10000
local MODE = os.getenv("PEER_MODE") or "draw"
local FRAMES = tonumber(os.getenv("PEER_FRAMES") or "") or 300
local WARMUP = tonumber(os.getenv("PEER_WARMUP") or "") or 20
if os.getenv("PEER_JIT") == "0" and jit then jit.off() end
local SCALE = tonumber(os.getenv("PEER_SCALE") or "") or 1 -- 0.125: 2x2-pixel quads (CPU side alone)
local W, H, S = 960, 640, 16

local x, y, vx, vy = {}, {}, {}, {}
local img, batch, ids
local function init()
  local seed = 12345
  local function nxt() seed = seed * 16807 % 2147483647; return seed end
  for i = 1, N do
    x[i] = S / 2 + nxt() % (W - S); y[i] = S / 2 + nxt() % (H - S)
    vx[i] = (nxt() % 201 - 100) / 100; vy[i] = (nxt() % 201 - 100) / 100
  end
  img = love.graphics.newImage("tile16.png")
  if MODE == "batch" then
    batch = love.graphics.newSpriteBatch(img, math.max(N, 1), "stream")
    ids = {}
    for i = 1, N do ids[i] = batch:add(x[i], y[i], 0, SCALE, SCALE, S / 2, S / 2) end
  end
end

local function move()
  for i = 1, N do
    local nx, ny = x[i] + vx[i], y[i] + vy[i]
    if nx < S / 2 or nx > W - S / 2 then vx[i] = -vx[i]; nx = x[i] + vx[i] end
    if ny < S / 2 or ny > H - S / 2 then vy[i] = -vy[i]; ny = y[i] + vy[i] end
    x[i], y[i] = nx, ny
  end
  if batch then
    for i = 1, N do batch:set(ids[i], x[i], y[i], 0, SCALE, SCALE, S / 2, S / 2) end
  end
end

local function draw()
  local g = love.graphics
  if MODE == "draw" then
    local d = g.draw
    for i = 1, N do d(img, x[i], y[i], 0, SCALE, SCALE, S / 2, S / 2) end
  elseif MODE == "batch" then
    g.draw(batch)
  end
end

function love.run()
  init()
  local timer, g, ev = love.timer, love.graphics, love.event
  local frame, t0, c0, upd, drw = 0, 0, 0, 0, 0
  return function()
    ev.pump()
    for name in ev.poll() do if name == "quit" then return 0 end end
    frame = frame + 1
    local ts = timer.getTime()
    if frame == WARMUP + 1 then t0, c0, upd, drw = ts, os.clock(), 0, 0 end
    if frame == WARMUP + FRAMES + 1 then
      local name, version, vendor, device = g.getRendererInfo()
      io.write(string.format("peer love mode %s n %d frames %d frame_ms %.4f cpu_ms %.4f update_ms %.4f draw_ms %.4f renderer %s\n",
        MODE .. (os.getenv("PEER_JIT") == "0" and "-nojit" or "") .. (SCALE ~= 1 and ("-x" .. SCALE) or ""), N, FRAMES, (ts - t0) * 1000 / FRAMES,
        (os.clock() - c0) * 1000 / FRAMES, upd * 1000 / FRAMES, drw * 1000 / FRAMES, (device or "?"):gsub("%s", "_")))
      io.flush()
      return 0
    end
    move()
    local t1 = timer.getTime()
    g.origin(); g.clear(0, 0, 0, 1)
    draw()
    local t2 = timer.getTime()
    g.present()
    upd = upd + (t1 - ts); drw = drw + (t2 - t1)
  end
end
