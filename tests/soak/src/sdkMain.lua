-- Soak game: every frame it creates and destroys what a script can make
-- through the bindings, runs for a number of frames, and writes its resident
-- memory after a warm-up and at the end. scripts/soak.sh reads those lines.
--
-- The frame count comes from the environment variable DORVANE_SOAK_FRAMES
-- (default 100000). Each churn below is skipped while its binding is not
-- there yet, so a new class joins the run by adding one entry to `churns`.

local frames = tonumber(os.getenv("DORVANE_SOAK_FRAMES")) or 100000
local warmup = math.min(1000, math.floor(frames / 10))

local function say(format, ...)
    release_print(string.format(format, ...))
end

local function residentKb()
    local file = io.open("/proc/self/status", "r")
    if not file then
        return -1
    end
    local kb = -1
    for line in file:lines() do
        local value = line:match("^VmRSS:%s*(%d+)")
        if value then
            kb = tonumber(value)
            break
        end
    end
    file:close()
    return kb
end

local director = cc.Director:getInstance()
local scheduler = director:getScheduler()
local handlers = ScriptHandlerMgr:getInstance()
local NODE_HANDLER = 0

-- A node kept for the whole run; each frame's children hang under it.
local root = cc.Node:create()
root:retain()

local calls = 0
local function count()
    calls = calls + 1
end

-- name -> function(frame); true when the binding exists and the churn ran.
local churns = {
    { "nodes", function(frame)
        local parent = cc.Node:create()
        parent:setName("soak")
        parent:setTag(frame)
        root:addChild(parent)
        for i = 1, 4 do
            local child = cc.Node:create()
            child:setPosition(i, frame % 100)
            parent:addChild(child, i, "child" .. i)
        end
        parent:getChildByName("child2"):removeFromParent()
        parent:removeFromParent()
        -- Created and never added: the frame's pool drains it.
        cc.Node:create():setName("loose")
        return true
    end },
    { "components", function(frame)
        if not (cc.Component and cc.Component.create) then
            return false
        end
        local node = cc.Node:create()
        local component = cc.Component:create()
        component:setName("soak")
        node:addComponent(component)
        if frame % 2 == 0 then
            node:removeComponent("soak")
        end
        return true
    end },
    { "scheduled functions", function(frame)
        -- One entry fires once and unschedules itself; one never fires.
        local entry
        entry = scheduler:scheduleScriptFunc(function()
            count()
            scheduler:unscheduleScriptEntry(entry)
        end, 0, false)
        local idle = scheduler:scheduleScriptFunc(count, 1000, false)
        scheduler:unscheduleScriptEntry(idle)
        return true
    end },
    { "handlers", function(frame)
        local node = cc.Node:create()
        handlers:registerScriptHandler(node, count, NODE_HANDLER)
        if frame % 2 == 0 then
            handlers:unregisterScriptHandler(node, NODE_HANDLER)
        elseif frame % 3 == 0 then
            handlers:removeObjectAllHandlers(node)
        end
        -- Otherwise the node's end releases its handler.
        return true
    end },
    { "actions", function(frame)
        if not (cc.MoveBy and cc.MoveBy.create and cc.Sequence and cc.Sequence.create
                and cc.RemoveSelf and cc.RemoveSelf.create and cc.p) then
            return false
        end
        local node = cc.Node:create()
        root:addChild(node)
        node:runAction(cc.Sequence:create(cc.MoveBy:create(0, cc.p(1, 1)), cc.RemoveSelf:create()))
        return true
    end },
    { "listeners", function(frame)
        if not (cc.EventListenerCustom and cc.EventListenerCustom.create) then
            return false
        end
        local dispatcher = director:getEventDispatcher()
        local listener = cc.EventListenerCustom:create("soak", count)
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
        dispatcher:removeEventListener(listener)
        return true
    end },
}

local ran = {}
local frame = 0
local ticker

local function report(label)
    collectgarbage("collect")
    collectgarbage("collect")
    say("soak: %s frame %d rss %d kB lua %d kB", label, frame, residentKb(), collectgarbage("count"))
end

local function step()
    frame = frame + 1
    for _, churn in ipairs(churns) do
        if churn[2](frame) then
            ran[churn[1]] = true
        end
    end
    if frame == warmup then
        report("start")
    end
    if frame >= frames then
        scheduler:unscheduleScriptEntry(ticker)
        report("end")
        local names = {}
        for _, churn in ipairs(churns) do
            names[#names + 1] = churn[1] .. (ran[churn[1]] and "" or " (not bound yet)")
        end
        say("soak: churned %s", table.concat(names, ", "))
        say("soak: children left %d, scheduled calls %d", root:getChildrenCount(), calls)
        root:release()
        director:endToLua()
    end
end

function __G__TRACKBACK__(message)
    say("soak: script error: %s\n%s", tostring(message), debug.traceback())
    director:endToLua()
end

director:setAnimationInterval(1e-6)
ticker = scheduler:scheduleScriptFunc(function()
    xpcall(step, __G__TRACKBACK__)
end, 0, false)
say("soak: running %d frames", frames)
