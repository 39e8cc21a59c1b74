-- Text, TextAtlas and TextBMFont over their label renderers: sizes that
-- follow the text, effects with their defaults, touch zoom, clones, and the
-- exact texts of their bindings. Frame coordinates: y down, GL y = 320 - y.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

local function wh(t) return t.width .. "," .. t.height end

local function text()
    local t = ccui.Text:create("héllo", "Sans", 20)
    expect_eq(tolua.type(t), "ccui.Text", "create")
    expect_eq(t:getString(), "héllo", "string")
    expect_eq(t:getStringLength(), 5, "length in characters")
    expect_eq(t:getFontName() .. " " .. t:getFontSize() .. " " .. t:getType(), "Sans 20 0", "a system font")
    local renderer = t:getVirtualRenderer()
    expect_eq(tolua.type(renderer), "cc.Label", "a label renders it")
    expect_eq(wh(t:getContentSize()), wh(renderer:getContentSize()), "sized by the label")
    local short = t:getContentSize().width
    t:setString("héllo, world")
    expect_true(t:getContentSize().width > short, "a longer text widens the widget")
    expect_eq(wh(t:getAutoRenderSize()), wh(renderer:getContentSize()), "auto render size")

    -- Keeping its own size, the text wraps in it.
    t:ignoreContentAdaptWithSize(false)
    t:setContentSize({width = 30, height = 200})
    expect_eq(wh(t:getTextAreaSize()), "30,200", "area follows the size")
    expect_eq(wh(t:getContentSize()), "30,200", "size kept")
    expect_true(renderer:getStringNumLines() > 1, "wrapped")
    expect_true(t:getAutoRenderSize().width > 30, "auto render size ignores the area")

    -- Effects and their defaults.
    expect_eq(t:enableShadow(), t, "enableShadow returns the text")
    local c = t:getShadowColor()
    expect_eq(string.format("%d,%d,%d,%d %s %g", c.r, c.g, c.b, c.a, wh(t:getShadowOffset()), t:getShadowBlurRadius()),
        "0,0,0,255 2,-2 0", "shadow defaults")
    expect_true(t:isShadowEnabled(), "shadow on")
    t:enableOutline({r = 255, g = 0, b = 0, a = 255})
    expect_eq(t:getOutlineSize() .. " " .. t:getLabelEffectType(), "1 1", "outline size 1, effect outline")
    expect_eq(t:getEffectColor().r, 255, "effect colour")
    t:disableEffect()
    expect_eq(t:getLabelEffectType(), 0, "no effect")
    expect_error(function() t:disableEffect(1, 2) end, wrong("ccui.Text:disableEffect", 2, 0), "disableEffect")
    expect_error(function() t:enableOutline() end, wrong("ccui.Text:enableOutline", 0, 1), "enableOutline")
    expect_eq(t:getLetter(999), nil, "no letter past the text")

    expect_error(function() ccui.Text:create("x") end, wrong("ccui.Text:create", 1, 0, BARE), "create count")
    local empty = ccui.Text:create()
    expect_eq(empty:getString() .. "|" .. wh(empty:getContentSize()), "|" .. wh(empty:getVirtualRenderer():getContentSize()),
        "an empty text is sized by its empty label")

    -- Zooms while pressed when asked to.
    local zoom = ccui.Text:create("press", "Sans", 20)
    zoom:setTouchEnabled(true)
    zoom:setTouchScaleChangeEnabled(true)
    zoom:setPosition(240, 160)
    scene:addChild(zoom)
    input.touch("began", 1, 240, 160)
    expect_true(math.abs(zoom:getVirtualRenderer():getScale() - 1.1) < 1e-5, "zoomed while pressed")
    input.touch("ended", 1, 240, 160)
    expect_eq(zoom:getVirtualRenderer():getScale(), 1, "back to 1")
    zoom:removeFromParent()

    local copy = t:clone()
    expect_eq(tolua.type(copy), "ccui.Text", "clone keeps the class")
    expect_eq(copy:getString() .. " " .. copy:getFontSize(), "héllo, world 20", "clone keeps the text and font")
end

local function atlas()
    local map = image("digits.png", 20, 4) -- ten 2 x 4 cells from "0"
    local a = ccui.TextAtlas:create("123", map, 2, 4, "0")
    expect_eq(tolua.type(a), "ccui.TextAtlas", "create")
    expect_eq(wh(a:getContentSize()), "6,4", "three cells")
    a:setString("12345")
    expect_eq(a:getString() .. " " .. a:getStringLength() .. " " .. wh(a:getContentSize()), "12345 5 10,4", "five cells")
    a:setProperty("9", map, 2, 4, "0")
    expect_eq(wh(a:getContentSize()), "2,4", "set property")
    expect_eq(a:adaptRenderers(), a, "adaptRenderers returns the atlas")
    local copy = a:clone()
    expect_eq(copy:getString() .. " " .. wh(copy:getContentSize()), "9 2,4", "clone")
    expect_error(function() ccui.TextAtlas:create("1") end, wrong("ccui.TextAtlas:create", 1, 0, BARE), "count")
end

local function bitmap_font()
    local page = image("bm.png", 16, 16)
    local folder = page:match("^(.*/)")
    local fnt = folder .. "bm.fnt"
    local f = assert(io.open(fnt, "w"))
    f:write("info face=\"T\" size=10\ncommon lineHeight=12 base=10 scaleW=16 scaleH=16 pages=1\n",
        "page id=0 file=\"bm.png\"\nchars count=2\n",
        "char id=65 x=0 y=0 width=6 height=10 xoffset=0 yoffset=2 xadvance=7\n",
        "char id=66 x=6 y=0 width=7 height=10 xoffset=0 yoffset=2 xadvance=8\n")
    f:close()
    local b = ccui.TextBMFont:create("AB", fnt)
    expect_eq(tolua.type(b), "ccui.TextBMFont", "create")
    expect_eq(wh(b:getContentSize()), wh(cc.Label:createWithBMFont(fnt, "AB"):getContentSize()), "sized as its label")
    local two = b:getContentSize().width
    b:setString("ABA")
    expect_true(b:getContentSize().width > two, "grows with the text")
    expect_eq(b:getStringLength(), 3, "length")
    b:setFntFile(folder .. "missing.fnt")
    expect_eq(b:getVirtualRenderer():getBMFontFilePath(), fnt, "a missing font keeps the old one")
    b:resetRender()
    local fresh = b:getVirtualRenderer()
    expect_eq(b:getString() .. "|" .. fresh:getBMFontFilePath() .. "|" .. wh(b:getContentSize()),
        "||" .. wh(fresh:getContentSize()), "reset drops text and font")
    expect_error(function() ccui.TextBMFont:create("A") end, wrong("ccui.TextBMFont:create", 1, 0, BARE), "count")
end

text()
atlas()
bitmap_font()
test_done()
