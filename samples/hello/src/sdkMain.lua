-- The first script the host runs. It builds a small scene with what the
-- engine offers (src/game/scene.lua), lets it run for a fixed number of
-- frames, saves a picture of the last frame in the writable path and ends
-- the game.
--
-- `print` is silent in this host: scripts write to the log with release_print.

local FRAMES = 120 -- two seconds at 60 frames a second
local PICTURE = "hello.png"

local function say(format, ...)
    release_print(string.format(format, ...))
end

-- Positions are fractional; "%d" would cut 151.99 to 151.
local function round(value)
    return math.floor(value + 0.5)
end

-- Errors in callbacks reach this handler (without one, the host logs them
-- as "[LUA ERROR]" and goes on). This sample stops at the first error. (The handler is looked up when a call
-- starts, so the body of this script runs under xpcall below.)
function __G__TRACKBACK__(message)
    say("script error: %s\n%s", tostring(message), debug.traceback())
    cc.Director:getInstance():endToLua()
end

local function main()
    say("hello: src/sdkMain.lua is running")
    local director = cc.Director:getInstance()
    local root, sprites = require("game.scene").build()
    local crate = sprites.crate
    director:runWithScene(root)
    local size = director:getWinSize()
    say("hello: the scene is %d x %d; running %d frames", size.width, size.height, FRAMES)

    -- Progress twice a second through the director's scheduler.
    local scheduler = director:getScheduler()
    local progress = scheduler:scheduleScriptFunc(function()
        say("hello: frame %d, the crate is at y = %d", director:getTotalFrames(), round(crate:getPositionY()))
    end, 0.5, false)

    -- After the last frame is drawn, save it and end the game.
    local frames = 0
    root:scheduleUpdateWithPriorityLua(function()
        frames = frames + 1
        if frames ~= FRAMES then
            return
        end
        scheduler:unscheduleScriptEntry(progress)
        for _, name in ipairs({"ball", "crate"}) do
            local sprite = sprites[name]
            say("hello: the %s stands at (%d, %d)", name, round(sprite:getPositionX()), round(sprite:getPositionY()))
        end
        cc.utils:captureScreen(function(saved, path)
            if saved then
                say("hello: saved the frame to %s", path)
            else
                say("hello: could not save the frame to %s", path)
            end
            say("hello: done, ending the director")
            director:endToLua()
        end, PICTURE)
    end, 0)
end

xpcall(main, __G__TRACKBACK__)
