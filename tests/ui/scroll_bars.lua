-- Scroll bars drawn over the container, read back from the frame: sized by
-- the visible share, placed by the scrolled share, the corner distances and
-- the width, in the bar's colour and opacity, and fading with auto-hide.
-- Each view spans GL (100, 100) to (200, 200) over a black frame.

local function pixel(x, y)
    local r, g, b = input.pixel(x, y)
    return {r, g, b}
end

local function near(a, b)
    return math.abs(a - b) <= 3
end

local function expect_colour(x, y, want, what)
    local got = pixel(x, y)
    local ok = near(got[1], want[1]) and near(got[2], want[2]) and near(got[3], want[3])
    expect_true(ok, string.format("%s at (%d, %d): got %d,%d,%d, want %d,%d,%d", what, x, y,
        got[1], got[2], got[3], want[1], want[2], want[3]))
end

local BLACK = {0, 0, 0}

local function make(class, inner)
    local view = class:create()
    view:setContentSize({width = 100, height = 100})
    view:setPosition(100, 100)
    view:setInnerContainerSize(inner)
    view:setScrollBarWidth(6)
    view:setScrollBarPositionFromCornerForVertical({x = 4, y = 10})
    view:setScrollBarPositionFromCornerForHorizontal({x = 10, y = 4})
    view:setScrollBarColor({r = 255, g = 0, b = 0})
    view:setScrollBarOpacity(255)
    view:setScrollBarAutoHideEnabled(false)
    scene:addChild(view)
    return view
end

-- A vertical track of 80 (10 from top and bottom), a quarter of the
-- container visible: a bar of 20, centred 4 from the right (x 193 .. 199).
-- A list view's container is as tall as its four items.
local function list_view()
    local view = make(ccui.ListView, {width = 100, height = 100})
    for _ = 1, 4 do
        local item = ccui.Widget:create()
        item:setContentSize({width = 100, height = 100})
        view:pushBackCustomItem(item)
    end
    view:jumpToTop()
    return view
end

for _, made in ipairs({function() return make(ccui.ScrollView, {width = 100, height = 400}) end, list_view}) do
    local view = made()
    input.frames(1)
    input.save_frame("scroll_bar_top.png")
    expect_colour(196, 180, {255, 0, 0}, "at the top: the bar's middle")
    expect_colour(196, 165, BLACK, "at the top: below the bar")
    expect_colour(190, 180, BLACK, "at the top: left of the bar")
    expect_colour(150, 150, BLACK, "the container is not covered")
    view:jumpToBottom()
    input.frames(1)
    expect_colour(196, 120, {255, 0, 0}, "at the bottom: the bar's middle")
    expect_colour(196, 180, BLACK, "at the bottom: the top is clear")
    view:jumpToPercentVertical(50)
    input.frames(1)
    expect_colour(196, 150, {255, 0, 0}, "half way: the bar in the middle")
    expect_colour(196, 120, BLACK, "half way: the bottom is clear")

    view:setScrollBarColor({r = 0, g = 255, b = 0})
    view:setScrollBarOpacity(128)
    input.frames(1)
    expect_colour(196, 150, {0, 128, 0}, "green at half opacity")

    view:setScrollBarEnabled(false)
    input.frames(1)
    expect_colour(196, 150, BLACK, "disabled: no bar")
    view:removeFromParent()
end

-- Both directions: the horizontal bar centred 4 above the bottom edge on a
-- track of 80 from x 110, half the container's width visible.
local both = make(ccui.ScrollView, {width = 200, height = 400})
both:setDirection(3)
both:jumpToBottomLeft()
input.frames(1)
input.save_frame("scroll_bars_both.png")
expect_colour(130, 104, {255, 0, 0}, "horizontal bar at the left")
expect_colour(170, 104, BLACK, "horizontal bar is half the track")
expect_colour(196, 120, {255, 0, 0}, "vertical bar at the bottom")
both:jumpToBottomRight()
input.frames(1)
expect_colour(170, 104, {255, 0, 0}, "horizontal bar at the right")
expect_colour(130, 104, BLACK, "the left is clear")
both:removeFromParent()

-- Auto-hide: hidden while nothing moves, shown by a move, fading out over
-- the auto-hide time (half a second: 30 frames).
local fading = make(ccui.ScrollView, {width = 100, height = 400})
fading:setScrollBarAutoHideEnabled(true)
fading:setScrollBarAutoHideTime(0.5)
input.frames(40)
expect_colour(196, 180, BLACK, "auto-hide: hidden at rest")
fading:jumpToBottom()
input.frames(1)
local shown = pixel(196, 120)[1]
expect_true(shown > 230, "auto-hide: shown after a move, red " .. shown)
input.frames(14)
local half = pixel(196, 120)[1]
expect_true(half > 90 and half < 170, "auto-hide: half faded, red " .. half)
input.frames(20)
expect_colour(196, 120, BLACK, "auto-hide: faded out")
-- A drag holds the bar while the finger is down (frame y = 320 - GL y).
input.touch("began", 1, 150, 170)
input.touch("moved", 1, 150, 190)
input.frames(40)
expect_true(pixel(196, 130)[1] > 230, "auto-hide: held during a drag")
input.touch("ended", 1, 150, 190)
input.frames(40)
expect_colour(196, 130, BLACK, "auto-hide: gone after the drag")
fading:removeFromParent()

test_done()
