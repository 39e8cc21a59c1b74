-- The first script the host runs. It walks the main road with what the host
-- offers so far and ends the game after a few seconds.
--
-- `print` is silent in this host: scripts write to the log with release_print.

local function say(format, ...)
    release_print(string.format(format, ...))
end

-- Errors in callbacks reach this handler; nothing else reports them. This
-- sample stops at the first error. (The handler is looked up when a call
-- starts, so the body of this script runs under xpcall below.)
function __G__TRACKBACK__(message)
    say("script error: %s\n%s", tostring(message), debug.traceback())
    cc.Director:getInstance():endToLua()
end

local function main()
    say("hello: src/sdkMain.lua is running")
    -- The command line as the host hands it to scripts, with the launcher's
    -- parameter appended.
    say("hello: command line: %s", Dorvane:getCommandLine())

    -- Lua C modules that the host files in package.preload.
    local preloaded = {}
    for name in pairs(package.preload) do
        preloaded[#preloaded + 1] = name
    end
    table.sort(preloaded)
    say("hello: modules ready for require: %s", table.concat(preloaded, ", "))

    -- JSON, as a game reads its settings or a server's answer.
    local cjson = require "cjson"
    local text = cjson.encode({ player = "ada", level = 3, items = { "key", "map" } })
    local settings = cjson.decode(text)
    say("hello: cjson round trip: player %s, level %d, %d items", settings.player, settings.level, #settings.items)

    -- Binary packing, as a game frames its network messages:
    -- a 4-byte big-endian length, then the payload.
    require "pack"
    local payload = "ping"
    local frame = string.pack(">IA", #payload, payload)
    local _, length = string.unpack(frame, ">I")
    say("hello: pack made a %d-byte frame whose header says %d", #frame, length)

    -- Engine nodes, built by a module of the game (src/game/board.lua).
    local board = require("game.board").build({ "a1", "b1", "c1" })
    local middle = board:getChildByName("b1")
    say("hello: board has %d cells; b1 is at x = %d", board:getChildrenCount(), middle:getPositionX())

    -- A callback every half second through the director's scheduler; the third
    -- call ends the director, which ends the program.
    local director = cc.Director:getInstance()
    local scheduler = director:getScheduler()
    local calls = 0
    local entry
    entry = scheduler:scheduleScriptFunc(function(dt)
        calls = calls + 1
        say("hello: tick %d", calls)
        if calls == 3 then
            scheduler:unscheduleScriptEntry(entry)
            say("hello: done, ending the director")
            director:endToLua()
        end
    end, 0.5, false)
    say("hello: waiting for three ticks")
end

xpcall(main, __G__TRACKBACK__)
