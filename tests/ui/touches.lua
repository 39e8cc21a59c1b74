-- Widgets on injected touches: the touch and click handlers in order on a
-- tap, cancellation when the touch leaves, nothing when disabled, hidden or
-- not touch-enabled; swallowing; highlight; focus changes and their listener.
-- Frame coordinates: y down, GL y = 320 - y; widgets sit at the centre.

local TOUCH = {began = 0, moved = 1, ended = 2, cancelled = 3}

-- A 100 x 40 widget centred on GL (240, 160) in the scene, recording its
-- events into `log` as "name:code" and "name:click".
local function target(name, log, class)
    local w = (class or ccui.Widget):create()
    w:setContentSize({width = 100, height = 40})
    w:setPosition(240, 160)
    w:setTouchEnabled(true)
    w:addTouchEventListener(function(sender, code)
        expect_eq(sender, w, "sender")
        log[#log + 1] = name .. ":" .. code
    end)
    w:addClickEventListener(function(sender)
        expect_eq(sender, w, "click sender")
        log[#log + 1] = name .. ":click"
    end)
    scene:addChild(w)
    return w
end

local function clear(t)
    for k in pairs(t) do t[k] = nil end
end

local function tap(x, y)
    input.touch("began", 1, x, y)
    input.touch("ended", 1, x, y)
end

local function taps()
    local log = {}
    local w = target("w", log)
    tap(240, 160)
    expect_eq(table.concat(log, ","), "w:0,w:2,w:click", "a tap: began, ended, click")
    local r = ccui.Helper:convertBoundingBoxToScreen(w)
    expect_eq(r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height, "190,140,100,40", "the widget in window pixels")
    local began = w:getTouchBeganPosition()
    expect_eq(began.x .. "," .. began.y, "240,160", "began position in GL")

    clear(log)
    input.touch("began", 1, 250, 165)
    expect_eq(w:isHighlighted(), true, "highlighted while pressed")
    input.touch("moved", 1, 400, 20)
    expect_eq(w:isHighlighted(), false, "moved out: not highlighted")
    input.touch("ended", 1, 400, 20)
    expect_eq(table.concat(log, ","), "w:0,w:1,w:3", "released outside: cancelled, no click")
    local moved, ended = w:getTouchMovePosition(), w:getTouchEndPosition()
    expect_eq(moved.x .. "," .. moved.y .. " " .. ended.x .. "," .. ended.y, "400,300 400,300", "move and end positions")

    clear(log)
    input.touch("began", 1, 240, 160)
    input.touch("cancelled", 1, 240, 160)
    expect_eq(table.concat(log, ","), "w:0,w:3", "a cancelled touch")

end

local function refusals()
    local log = {}
    local w = target("w", log)
    local parent = ccui.Widget:create()
    scene:addChild(parent)
    local cases = {
        {"disabled", function() w:setEnabled(false) end, function() w:setEnabled(true) end},
        {"not touch-enabled", function() w:setTouchEnabled(false) end, function() w:setTouchEnabled(true) end},
        {"hidden", function() w:setVisible(false) end, function() w:setVisible(true) end},
        {"hidden parent", function() w:retain(); w:removeFromParent(); parent:addChild(w); parent:setVisible(false) end,
            function() parent:setVisible(true) end},
        {"disabled parent widget", function() parent:setEnabled(false) end, function() parent:setEnabled(true) end},
    }
    for _, case in ipairs(cases) do
        clear(log)
        case[2]()
        tap(240, 160)
        case[3]()
        expect_eq(table.concat(log, ","), "", case[1])
    end
    tap(20, 160)
    expect_eq(table.concat(log, ","), "", "a touch beside the widget")
    tap(240, 160)
    expect_eq(table.concat(log, ","), "w:0,w:2,w:click", "all restored")
    w:release()
    parent:removeFromParent()
end

local function swallowing()
    local log = {}
    local below = target("below", log)
    local above = target("above", log)
    tap(240, 160)
    expect_eq(table.concat(log, ","), "above:0,above:2,above:click", "the widget drawn last takes the touch")
    clear(log)
    expect_eq(above:isSwallowTouches(), true, "swallows by default")
    above:setSwallowTouches(false)
    tap(240, 160)
    expect_eq(table.concat(log, ","), "above:0,below:0,above:2,above:click,below:2,below:click",
        "both see a touch that is not swallowed")
    below:removeFromParent()
    above:removeFromParent()
end

-- Only the last listener is called; the handlers follow the widget.
local function listeners()
    local calls = {}
    local w = target("w", {})
    w:addTouchEventListener(function(_, code) calls[#calls + 1] = "second:" .. code end)
    tap(240, 160)
    expect_eq(table.concat(calls, ","), "second:0,second:2", "the later listener replaces the earlier")
    expect_error(function() w:addTouchEventListener() end,
        "'addTouchEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n", "count")
    expect_error(function() w:addClickEventListener(print, print) end,
        "'addClickEventListener' function of Widget has wrong number of arguments: 2, was expecting 1\n", "count")
    w:removeFromParent()
end

local function focus()
    local a, b = ccui.Widget:create(), ccui.Widget:create()
    a:setPosition(100, 100)
    b:setPosition(200, 100)
    scene:addChild(a)
    scene:addChild(b)
    local changes = {}
    local listener = cc.EventListenerFocus:create()
    expect_eq(tolua.type(listener), "cc.EventListenerFocus", "focus listener")
    listener:registerScriptHandler(function(lost, got)
        changes[#changes + 1] = tostring(lost == a and "a" or lost) .. ">" .. tostring(got == b and "b" or got == a and "a" or got)
    end)
    local copy = listener:clone()
    local dispatcher = cc.Director:getInstance():getEventDispatcher()
    dispatcher:addEventListenerWithFixedPriority(copy, 1)

    a:requestFocus()
    expect_eq(a:isFocused(), true, "a focused")
    expect_eq(ccui.Widget:getCurrentFocusedWidget(), a, "current focused widget")
    b:requestFocus()
    expect_eq(a:isFocused(), false, "a lost the focus")
    expect_eq(ccui.Widget:getCurrentFocusedWidget(), b, "b focused")
    expect_eq(table.concat(changes, ","), "nil>a,a>b", "the clone's handler saw both changes")
    expect_eq(a:findNextFocusedWidget(1, a), b, "b lies to the right of a")
    expect_eq(a:findNextFocusedWidget(0, a), a, "nothing to the left")
    expect_eq(ccui.Widget:enableDpadNavigation(true), ccui.Widget, "static returns the class table")
    expect_error(function() listener:registerScriptHandler() end,
        "cc.EventListenerFocus:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n", "count")
    expect_eq(tolua.type(cc.EventListenerFocus:create():clone()), "cc.EventListenerFocus", "clone without handler")
    dispatcher:removeEventListener(copy)
    b:setFocused(false)
    expect_eq(ccui.Widget:getCurrentFocusedWidget(), nil, "no focus")
    a:removeFromParent()
    b:removeFromParent()
end

refusals()
taps()
swallowing()
listeners()
focus()
test_done()
