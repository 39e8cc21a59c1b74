-- Soak game: a running scene, drawn every frame, in which each frame creates
-- and destroys what a script can make through the bindings (nodes,
-- components, scheduled functions, handlers, actions, listeners, labels,
-- particles, physics bodies); it runs for a number of frames and writes its
-- resident memory after a warm-up and at the end. scripts/soak.sh reads
-- those lines. Every churn must run: one that cannot is a script error.
--
-- The frame count comes from the environment variable DORVANE_SOAK_FRAMES
-- (default 100000).

local frames = tonumber(os.getenv("DORVANE_SOAK_FRAMES")) or 100000
-- Memory is measured from a quarter of the run, once caches and the
-- allocator's pools have settled.
local warmup = math.max(1, math.floor(frames / 4))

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
-- The scene is 480 x 320 points whatever the frame: scripts/soak.sh runs it
-- in a small frame, where every node is still drawn but the driver fills few
-- pixels.
director:getOpenGLView():setDesignResolutionSize(480, 320, 0)
local scheduler = director:getScheduler()
local handlers = ScriptHandlerMgr:getInstance()
local NODE_HANDLER = 0

-- The running scene, with physics; each frame's children hang under root.
local scene = cc.Scene:createWithPhysics()
local root = cc.Node:create()
root:retain()
scene:addChild(root)
-- Kept for the whole run and redrawn every frame: a label whose text
-- changes and a particle system.
local status = cc.Label:createWithSystemFont("", "DejaVu Sans", 14)
status:setPosition(240, 300)
scene:addChild(status)
local fire = cc.ParticleFire:create()
fire:setPosition(240, 40)
scene:addChild(fire)

local calls = 0
local function count()
    calls = calls + 1
end

-- name -> function(frame).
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
    end },
    { "components", function(frame)
        local node = cc.Node:create()
        local component = cc.Component:create()
        component:setName("soak")
        node:addComponent(component)
        if frame % 2 == 0 then
            node:removeComponent("soak")
        end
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
    end },
    { "actions", function(frame)
        -- Each lives two frames: it moves, fades, calls back and removes its node.
        local node = cc.Sprite:create()
        node:setTextureRect({x = 0, y = 0, width = 8, height = 8})
        root:addChild(node)
        node:runAction(cc.Sequence:create(cc.MoveBy:create(1 / 60, {x = 1, y = 1}), cc.FadeOut:create(0),
                                          cc.CallFunc:create(count), cc.RemoveSelf:create()))
        local stopped = cc.Node:create()
        root:addChild(stopped)
        stopped:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 90)))
        stopped:removeFromParent()
    end },
    { "listeners", function(frame)
        local dispatcher = director:getEventDispatcher()
        local listener = cc.EventListenerCustom:create("soak", count)
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
        dispatcher:removeEventListener(listener)
    end },
    { "labels", function(frame)
        status:setString(string.format("frame %d", frame))
        local label = cc.Label:createWithSystemFont("soak " .. frame % 97, "DejaVu Sans", 12 + frame % 5)
        label:setPosition(frame % 480, 160)
        root:addChild(label)
        if frame % 2 == 0 then
            label:removeFromParent()
        else
            label:runAction(cc.RemoveSelf:create())
        end
    end },
    { "particles", function(frame)
        if frame % 10 ~= 0 then
            return
        end
        -- Short-lived particles: with the explosion's own lives of seconds,
        -- how many bursts are alive (and the memory they hold) would follow
        -- the machine's frame rate rather than the frame count.
        local burst = cc.ParticleExplosion:create()
        burst:setDuration(0.05)
        burst:setLife(0.05)
        burst:setLifeVar(0)
        burst:setAutoRemoveOnFinish(true)
        burst:setPosition(frame % 480, 100)
        root:addChild(burst)
    end },
    { "physics bodies", function(frame)
        local node = cc.Node:create()
        node:setPhysicsBody(frame % 2 == 0 and cc.PhysicsBody:createBox({width = 10, height = 10})
                            or cc.PhysicsBody:createCircle(5))
        node:setPosition(frame % 480, 200)
        root:addChild(node)
        node:runAction(cc.Sequence:create(cc.DelayTime:create(0.05), cc.RemoveSelf:create()))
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
        churn[2](frame)
        ran[churn[1]] = true
    end
    if frame == warmup then
        report("start")
    end
    if frame >= frames then
        scheduler:unscheduleScriptEntry(ticker)
        report("end")
        local names = {}
        for _, churn in ipairs(churns) do
            assert(ran[churn[1]], churn[1] .. " never ran")
            names[#names + 1] = churn[1]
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
director:runWithScene(scene)
ticker = scheduler:scheduleScriptFunc(function()
    xpcall(step, __G__TRACKBACK__)
end, 0, false)
say("soak: running %d frames", frames)
