-- Scroll views on injected touches and frames: the inner container dragged
-- and clamped at its ends, dragged past them and springing back with
-- bounce on, auto-scrolls over frames held to the maximum speed, percents,
-- and the exact texts of the bindings. Frame coordinates: y down,
-- GL y = 320 - y; the view spans GL (190, 110) to (290, 210).

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local EV = {top = 0, bottom = 1, scrolling = 4, bounce_top = 5, moved = 9, began = 10, ended = 11, auto_ended = 12}

local function y_of(view)
    return view:getInnerContainerPosition().y
end

local function scroll_view()
    local view = ccui.ScrollView:create()
    view:setContentSize({width = 100, height = 100})
    view:setPosition(190, 110)
    view:setInnerContainerSize({width = 100, height = 300})
    scene:addChild(view)
    expect_eq(view:getDirection(), 1, "vertical by default")
    expect_eq(y_of(view), -200, "the container's top at the view's top")
    local child = ccui.Widget:create()
    view:addChild(child)
    expect_eq(child:getParent(), view:getInnerContainer(), "children go into the container")

    local log = {}
    view:addEventListener(function(sender, code) log[#log + 1] = code end)
    local function seen(code)
        for _, c in ipairs(log) do if c == code then return true end end
        return false
    end

    -- Dragged up past the bottom end: clamped there.
    view:setInertiaScrollEnabled(false)
    input.touch("began", 1, 240, 200)
    input.touch("moved", 1, 240, 100)
    expect_eq(y_of(view), -100, "follows the finger")
    input.touch("moved", 1, 240, -100)
    expect_eq(y_of(view), 0, "clamped at the bottom")
    input.touch("ended", 1, 240, -100)
    input.frames(30)
    expect_eq(y_of(view), 0, "stays clamped after frames")
    expect_eq(log[1], EV.began, "scrolling began first")
    expect_true(seen(EV.moved) and seen(EV.scrolling) and seen(EV.bottom), "moved, scrolling, reached the bottom")
    expect_eq(log[#log], EV.ended, "scrolling ended last")

    -- With bounce: dragged past the top, it springs back over frames.
    view:jumpToTop()
    view:setBounceEnabled(true)
    log = {}
    input.touch("began", 1, 240, 120)
    input.touch("moved", 1, 240, 220)
    expect_eq(y_of(view), -300, "past the top")
    input.touch("ended", 1, 240, 220)
    expect_true(seen(EV.bounce_top) and view:isAutoScrolling(), "bounces from the top")
    input.frames(5)
    expect_true(y_of(view) > -300 and y_of(view) < -200, "on its way back")
    input.frames(40)
    expect_eq(y_of(view) .. " " .. log[#log], "-200 " .. EV.auto_ended, "back at the top; auto-scroll ended")

    -- Auto-scrolls, held to the maximum speed (points per second).
    view:scrollToBottom(0.1, false)
    input.frames(10)
    expect_eq(y_of(view), 0, "reaches the bottom in its time")
    view:jumpToTop()
    view:setMaxSpeed(60)
    view:scrollToBottom(0.1, false)
    input.frames(6)
    expect_true(math.abs(y_of(view) + 194) < 0.01, "six frames at one point a frame")
    expect_true(view:isAutoScrolling(), "still scrolling")
    view:stopAutoScroll()
    view:setMaxSpeed(0)

    -- Percents: 0 is the top.
    view:jumpToPercentVertical(25)
    expect_eq(y_of(view) .. " " .. view:getScrolledPercentVertical(), "-150 25", "a quarter down")
    view:jumpToBottom()
    expect_eq(view:getScrolledPercentVertical(), 100, "at the bottom")
    view:setInnerContainerPosition({x = 0, y = -999})
    expect_eq(y_of(view), -200, "positions kept in range")

    view:setMaxSpeed(2.5)
    expect_eq(view:setAutoScrollTimeFactor(2):getAutoScrollTimeFactor(), 2, "time factor")
    expect_error(function() view:scrollToBottom(1) end, string.format(INSTANCE, "ccui.ScrollView:scrollToBottom", 1, 2),
        "both arguments are needed")
    view:removeFromParent()
end

scroll_view()
test_done()
