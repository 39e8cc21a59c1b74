-- Module "hook": the call profiler.
local t = require("testlib")
local hook = require("hook")

t.eq(type(hook.new), "function", "hook.new")

local source = debug.getinfo(1, "S").source

-- A profiler object that records what it is given.
local function recorder(verbose)
    local r = { saved = {}, logged = {}, config = { verbose = verbose } }
    function r.save(name, start, finish)
        r.saved[#r.saved + 1] = { name = name, start = start, finish = finish }
    end
    function r.log(text)
        r.logged[#r.logged + 1] = text
    end
    return r
end

local function savedOf(r, name)
    local list = {}
    for _, s in ipairs(r.saved) do
        if s.name == name then
            list[#list + 1] = s
        end
    end
    return list
end

local function nameOf(f, name)
    return string.format("<%s:%d> %s", source, debug.getinfo(f, "S").linedefined, name)
end

local function work()
    local x = 0
    for i = 1, 1000 do
        x = x + i
    end
    return x
end

local function twoCalls()
    local r = recorder(false)
    debug.sethook(hook.new(r), "cr")
    work()
    work()
    debug.sethook()
    local saved = savedOf(r, nameOf(work, "work"))
    t.eq(#saved, 2, "each outermost call is saved")
    for _, s in ipairs(saved) do
        t.truthy(type(s.start) == "number" and s.start <= s.finish, "start <= end")
        -- a whole number of milliseconds divided by 1000: start * 1000 is
        -- only close to whole (1001 / 1000 * 1000 is not 1001 in doubles)
        t.eq(s.start, math.floor(s.start * 1000 + 0.5) / 1000, "whole milliseconds")
    end
    t.truthy(saved[1].finish <= saved[2].start, "calls in order")
    t.eq(#r.logged, 0, "no log without verbose")
end

local function recursion()
    local r = recorder(false)
    local function fact(n)
        if n <= 1 then
            return 1
        end
        return n * fact(n - 1)
    end
    debug.sethook(hook.new(r), "cr")
    fact(6)
    fact(3)
    debug.sethook()
    t.eq(#savedOf(r, nameOf(fact, "fact")), 2, "recursion saves the outermost calls only")
end

local function builtins()
    local r = recorder(false)
    debug.sethook(hook.new(r), "cr")
    string.rep("x", 3)
    debug.sethook()
    t.eq(#savedOf(r, "<Builtin> rep"), 1, "a native function")
end

local function verbose()
    local r = recorder(true)
    debug.sethook(hook.new(r), "crl")
    work()
    debug.sethook()
    local name = nameOf(work, "work")
    local seen = {}
    for _, text in ipairs(r.logged) do
        seen[text] = true
        t.truthy(text:find(": [a-z ]+$"), "log line " .. text)
    end
    t.truthy(seen[name .. ": call"], "call logged")
    t.truthy(seen[name .. ": return"], "return logged")
    t.truthy(seen[name .. ": line"], "line logged")
end

local function unnamedAndCached()
    local r = recorder(false)
    local fns = { function() end,
        function() end }
    local function alpha() end
    debug.sethook(hook.new(r), "cr")
    pcall(fns[1])
    pcall(fns[2])
    alpha()
    local beta = alpha
    beta()
    debug.sethook()
    local first = nameOf(fns[1], "::UNKNOWN::")
    local second = nameOf(fns[2], "::UNKNOWN::")
    t.truthy(first ~= second, "unnamed functions on different lines")
    t.eq(#savedOf(r, first), 1, "first unnamed")
    t.eq(#savedOf(r, second), 1, "second unnamed")
    t.eq(#savedOf(r, nameOf(alpha, "alpha")), 2, "a function seen again keeps its cached name")
end

-- The hook called directly: level 1 is the caller, which names the entry.
local function eventDispatch()
    local r = recorder(false)
    local h = hook.new(r)
    local function driver(event)
        h(event)
    end
    local name = nameOf(driver, "driver")
    driver("return")  -- no call recorded: ignored
    driver("call")
    driver("count")  -- taken as a call
    driver("line")
    driver("tail return")
    driver("return")
    t.eq(#savedOf(r, name), 0, "inner return does not save")
    driver("return")
    t.eq(#savedOf(r, name), 1, "outermost return saves")
end

local function failures()
    local function f() end
    -- the hook goes in inside the protected call and out in its error handler,
    -- so no event outside the call reaches it
    local function profiled(object)
        return xpcall(function()
            debug.sethook(hook.new(object), "cr")
            f()
        end, function(e)
            debug.sethook()
            return e
        end)
    end
    local ok, err = profiled({ config = {} })
    t.truthy(not ok and tostring(err):find("attempt to call"), "missing save: " .. tostring(err))

    ok, err = profiled({ config = {}, save = function() error("save failed") end })
    t.eq(ok, false, "errors of save propagate")
    t.truthy(tostring(err):find("save failed"), "message of save")

    ok, err = profiled({ config = { verbose = true }, save = function() end })
    t.truthy(not ok and tostring(err):find("attempt to call"), "verbose without log: " .. tostring(err))

    -- log is only needed with verbose
    local quiet = { config = { verbose = false }, save = function() end }
    debug.sethook(hook.new(quiet), "cr")
    ok = pcall(f)
    debug.sethook()
    t.eq(ok, true, "no log needed without verbose")
end

twoCalls()
recursion()
builtins()
verbose()
unnamedAndCached()
eventDispatch()
failures()

test_done()
