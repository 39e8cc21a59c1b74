-- Rich text: elements laid out into lines at a width, colours from their
-- texts, the anchor style, the item list, and the exact texts of the
-- bindings.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "

local function wh(t) return t.width .. "," .. t.height end
local WHITE = {r = 255, g = 255, b = 255}

local function lines_of(rich)
    -- Items grouped by their y, top line first: {{text, ...}, ...}.
    local rows, order = {}, {}
    for _, node in ipairs(rich:getItemList()) do
        local y = node:getPositionY()
        if not rows[y] then rows[y] = {}; order[#order + 1] = y end
        local row = rows[y]
        row[#row + 1] = node.getString and node:getString() or tolua.type(node)
    end
    table.sort(order, function(a, b) return a > b end)
    local out = {}
    for i, y in ipairs(order) do out[i] = table.concat(rows[y], "") end
    return out
end

local function elements()
    local text = ccui.RichElementText:create(1, {r = 10, g = 20, b = 30}, 300, "hi", "Sans", 12)
    expect_eq(tolua.type(text), "ccui.RichElementText", "create")
    expect_true(text:equalType(0), "a text element")
    expect_error(function() ccui.RichElementText:create(1, WHITE, 255, "x", "Sans") end,
        string.format(STATIC, "ccui.RichElementText:create", 5, 6), "create count")
    expect_error(function() ccui.RichElementText:new():init(1, WHITE, 255, "x", "Sans", 12, 0) end,
        string.format(INSTANCE, "ccui.RichElementText:init", 7, 8), "init count")
    expect_true(ccui.RichElementNewLine:create(1, WHITE, 255):equalType(3), "a line break")
    expect_error(function() ccui.RichElementNewLine:create(1, WHITE) end,
        string.format(STATIC, "ccui.RichElementNewLine:create", 2, 3), "new line count")
end

local function layout()
    local rich = ccui.RichText:create()
    for _, word in ipairs({"ab ", "ab ", "ab ", "ab"}) do
        rich:pushBackElement(ccui.RichElementText:create(0, WHITE, 255, word, "Sans", 12))
    end
    rich:formatText()
    expect_eq(table.concat(lines_of(rich), "|"), "ab ab ab ab", "one line without a width")
    local one_line = rich:getRenderSize()
    expect_eq(wh(rich:getContentSize()), wh(one_line), "sized by the layout")

    -- Wrapped at a width: lines of whole words.
    local probe = ccui.RichText:create()
    probe:pushBackElement(ccui.RichElementText:create(0, WHITE, 255, "ab ab ", "Sans", 12))
    probe:formatText()
    local width = math.floor(probe:getRenderSize().width) + 2
    rich:ignoreContentAdaptWithSize(false)
    rich:setContentSize({width = width, height = 10})
    rich:formatText()
    expect_eq(table.concat(lines_of(rich), "|"), "ab ab |ab ab", "breaks at the width")
    expect_eq(rich:getContentSize().width, width, "keeps its width")
    expect_true(rich:getRenderSize().height > one_line.height, "taller")

    -- A word longer than the line in one text, split per word and per character.
    local long = ccui.RichText:create()
    long:ignoreContentAdaptWithSize(false)
    long:setContentSize({width = width, height = 10})
    long:pushBackElement(ccui.RichElementText:create(0, WHITE, 255, "ab ab ab ab", "Sans", 12))
    long:formatText()
    expect_eq(table.concat(lines_of(long), "|"), "ab ab |ab ab", "one element over two lines")
    long:setWrapMode(1)
    long:formatText()
    expect_eq(#lines_of(long), 2, "per character: the same breaks for these words")

    -- Line breaks, removal and insertion.
    rich:insertElement(ccui.RichElementNewLine:create(0, WHITE, 255), 1)
    rich:formatText()
    expect_eq(table.concat(lines_of(rich), "|"), "ab |ab ab |ab", "an element break")
    rich:removeElement(1)
    rich:removeElement(0)
    rich:ignoreContentAdaptWithSize(true)
    rich:formatText()
    expect_eq(table.concat(lines_of(rich), "|") .. " " .. #rich:getItemList(), "ab ab ab 3", "removed by index")
    expect_error(function() rich:removeElement(true) end, string.format(INSTANCE, "ccui.RichText:removeElement", 1, 1),
        "removeElement with a boolean")

    -- Colours and alignment.
    local colored = ccui.RichText:create()
    colored:pushBackElement(ccui.RichElementText:create(0, {r = 10, g = 20, b = 30}, 300, "a", "Sans", 12))
    colored:pushBackElement(ccui.RichElementText:create(0, WHITE, 255, "link", "Sans", 12, 16, "http://x.test/"))
    colored:setAnchorFontColor("#FF8000")
    colored:formatText()
    local items = colored:getItemList()
    local c1, c2 = items[1]:getTextColor(), items[2]:getTextColor()
    expect_eq(string.format("%d,%d,%d,%d %d,%d,%d", c1.r, c1.g, c1.b, c1.a, c2.r, c2.g, c2.b), "10,20,30,44 255,128,0",
        "element colour with the low 8 bits of the opacity; links in the anchor colour")
end

local function colours_and_defaults()
    local rich = ccui.RichText:create()
    local c = rich:color3BWithString("#0aFf10")
    expect_eq(c.r .. "," .. c.g .. "," .. c.b, "10,255,16", "from #RRGGBB")
    expect_cases("colour texts give white", {{"#12", true}, {"red", true}, {"#gg0000", true}, {"#000000", false}}, function(text)
        local w = rich:color3BWithString(text)
        return w.r == 255 and w.g == 255 and w.b == 255
    end)
    expect_eq(rich:stringWithColor3B({r = 1, g = 2, b = 255}), "#0102ff", "to text")
    expect_eq(rich:stringWithColor4B({r = 1, g = 2, b = 3, a = 4}), "#01020304", "with alpha")
    rich:setAnchorTextShadow(true)
    local s, o = rich:getAnchorTextShadowColor3B(), rich:getAnchorTextShadowOffset()
    expect_eq(string.format("%s %d,%d,%d %s %d", tostring(rich:isAnchorTextShadowEnabled()), s.r, s.g, s.b, wh(o),
        rich:getAnchorTextShadowBlurRadius()), "true 0,0,0 2,-2 0", "shadow defaults")
    rich:setFontSize(30)
    rich:setDefaults({fontColor = "#102030"})
    local defaults = rich:getDefaults()
    expect_eq(defaults.fontSize .. " " .. defaults.fontColor .. " " .. rich:getFontColor3B().g, "30 #102030 32",
        "defaults read back")
    expect_eq(#ccui.RichText:create():getItemList(), 0, "an empty list")
end

local function xml()
    local rich = ccui.RichText:createWithXML('<font color="#ff0000" size="20">red</font><br/><b>bold </b><a href="http://x.test/">go</a>', {})
    expect_eq(tolua.type(rich), "ccui.RichText", "createWithXML")
    rich:formatText()
    expect_eq(table.concat(lines_of(rich), "|"), "red|bold go", "a break between the lines")
    local items = rich:getItemList()
    local red = items[1]:getTextColor()
    local link = items[3]:getTextColor()
    expect_eq(string.format("%d,%d,%d %d,%d,%d", red.r, red.g, red.b, link.r, link.g, link.b), "255,0,0 0,0,255",
        "the font colour; a link in the anchor colour")
    expect_eq(ccui.RichText:createWithXML("<b>open", {}), nil, "not well-formed")
    expect_eq(ccui.RichText:createWithXML("x", {}, function() end):getDefaults().fontSize, 12, "the handler is not read")

    local got = {}
    local linked = ccui.RichText:create()
    expect_eq(linked:initWithXML('<a href="http://y.test/">y</a>', {fontSize = 16}, function(url) got[#got + 1] = url end),
        true, "initWithXML")
    linked:openUrl("http://y.test/")
    expect_eq(table.concat(got, " ") .. " " .. linked:getFontSize(), "http://y.test/ 16", "the Lua link handler")
    expect_error(function() linked:initWithXML("x") end,
        string.format(INSTANCE, "ccui.RichText:initWithXML", 1, 2), "initWithXML count")
    expect_error(function() linked:initWithXML("x", 5) end,
        "invalid arguments in function 'lua_cc_ui_RichText_initWithXML'", "initWithXML defaults")
end

elements()
layout()
xml()
colours_and_defaults()
test_done()
