-- Layouts: linear placement with margins and gravity, relative alignment to
-- the parent and to named siblings, backgrounds, clipping of touches, layout
-- parameters and the layout component, and the exact texts of their bindings.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

local function at(node) return node:getPositionX() .. "," .. node:getPositionY() end
local function wh(t) return t.width .. "," .. t.height end

-- A 50 x 20 widget (anchor at its centre) with a parameter of the class.
local function child(parameterClass, margin, setup)
    local w = ccui.Widget:create()
    w:setContentSize({width = 50, height = 20})
    local parameter = parameterClass:create()
    if margin then parameter:setMargin(margin) end
    if setup then setup(parameter) end
    w:setLayoutParameter(parameter)
    return w
end

local GRAVITY = {left = 1, top = 2, right = 3, bottom = 4, center_vertical = 5, center_horizontal = 6}

local function linear()
    local box = ccui.HBox:create({width = 300, height = 100})
    expect_eq(tolua.type(box) .. " " .. box:getLayoutType(), "ccui.HBox 2", "a horizontal box")
    local a = child(ccui.LinearLayoutParameter, {left = 10})
    local b = child(ccui.LinearLayoutParameter, {left = 5, right = 5, top = 8})
    local c = child(ccui.LinearLayoutParameter, nil, function(p) p:setGravity(GRAVITY.bottom) end)
    box:addChild(a)
    box:addChild(b)
    box:addChild(c)
    box:forceDoLayout()
    -- Left to right from x 0: margin, half a width to the anchor.
    expect_eq(at(a) .. " " .. at(b) .. " " .. at(c), "35,90 90,82 145,10", "three children in a row")
    c:getLayoutParameter():setGravity(GRAVITY.center_vertical)
    box:forceDoLayout()
    expect_eq(at(c), "145,50", "centred across")

    local column = ccui.VBox:create({width = 200, height = 300})
    local d = child(ccui.LinearLayoutParameter, {top = 10, bottom = 6})
    local e = child(ccui.LinearLayoutParameter, {right = 4}, function(p) p:setGravity(GRAVITY.right) end)
    local f = child(ccui.LinearLayoutParameter, nil, function(p) p:setGravity(GRAVITY.center_horizontal) end)
    column:addChild(d)
    column:addChild(e)
    column:addChild(f)
    column:forceDoLayout()
    expect_eq(at(d) .. " " .. at(e) .. " " .. at(f), "25,280 171,254 100,234", "three children in a column")

    -- Percent children follow the layout's size.
    local wide = ccui.Widget:create()
    wide:setSizeType(1)
    wide:setSizePercent({x = 0.5, y = 0.1})
    column:addChild(wide)
    expect_eq(wh(wide:getContentSize()), "100,30", "percent size on adding")
    column:setContentSize({width = 400, height = 300})
    expect_eq(wh(wide:getContentSize()), "200,30", "and on resizing")
end

local ALIGN = {centre = 5, top_right = 3, below_centre = 20, right_of_top = 16, left_bottom = 7}

local function relative()
    local box = ccui.RelativeBox:create({width = 300, height = 200})
    -- Placed against "centre", which is added after it: it waits.
    local below = child(ccui.RelativeLayoutParameter, {top = 4}, function(p)
        p:setAlign(ALIGN.below_centre)
        p:setRelativeToWidgetName("centre")
    end)
    local centre = child(ccui.RelativeLayoutParameter, nil, function(p)
        p:setAlign(ALIGN.centre)
        p:setRelativeName("centre")
    end)
    centre:setContentSize({width = 60, height = 40})
    local corner = child(ccui.RelativeLayoutParameter, {right = 10, top = 5}, function(p) p:setAlign(ALIGN.top_right) end)
    local beside = child(ccui.RelativeLayoutParameter, {left = 3}, function(p)
        p:setAlign(ALIGN.right_of_top)
        p:setRelativeToWidgetName("centre")
    end)
    local lost = child(ccui.RelativeLayoutParameter, nil, function(p)
        p:setAlign(ALIGN.below_centre)
        p:setRelativeToWidgetName("nobody")
    end)
    lost:setPosition(7, 7)
    local bottom_left = child(ccui.RelativeLayoutParameter, {left = 2, bottom = 3}, function(p) p:setAlign(ALIGN.left_bottom) end)
    for _, w in ipairs({below, centre, corner, beside, lost, bottom_left}) do box:addChild(w) end
    box:forceDoLayout()
    expect_cases("relative placement", {
        {centre, "150,100"}, {corner, "265,185"}, {below, "150,66"}, {beside, "208,110"}, {lost, "7,7"},
        {bottom_left, "27,13"},
    }, at)
    local p = centre:getLayoutParameter()
    expect_eq(p:getRelativeName() .. " " .. below:getLayoutParameter():getRelativeToWidgetName() .. " " .. p:getAlign(),
        "centre centre 5", "stored names and align")
    local copy = p:clone()
    expect_eq(tolua.type(copy) .. " " .. copy:getRelativeName(), "ccui.RelativeLayoutParameter centre",
        "clone keeps the class")
    expect_eq(tolua.type(p:createCloneInstance()), "ccui.RelativeLayoutParameter", "createCloneInstance")
    local model = ccui.RelativeLayoutParameter:create()
    model:copyProperties(corner:getLayoutParameter())
    expect_eq(model:getAlign() .. " " .. model:getMargin().right, "3 10", "copyProperties")
end

local function parameters()
    local p = ccui.LayoutParameter:create()
    expect_eq(p:getLayoutType(), 0, "plain parameter")
    expect_eq(ccui.LinearLayoutParameter:create():getLayoutType(), 1, "linear")
    p:setMargin({left = 1, top = 2, right = 3, bottom = 4})
    local m = p:getMargin()
    expect_eq(m.left .. m.top .. m.right .. m.bottom, "1234", "margin table")
    p:setMargin({})
    m = p:getMargin()
    expect_eq(m.left .. m.top .. m.right .. m.bottom, "0000", "an empty table zeroes the margin")
    expect_error(function() p:getMargin(1) end,
        "'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n", "getMargin")
    expect_error(function() p:setMargin() end,
        "'setMargin' function of LayoutParameter has wrong number of arguments: 0, was expecting 1\n", "setMargin")
    expect_error(function() p:setMargin(5) end, "invalid arguments in function 'lua_cc_ui_LayoutParameter_setMargin'",
        "a number is no margin")
end

local function backgrounds()
    local layout = ccui.Layout:create()
    expect_eq(tolua.type(layout) .. " " .. tolua.type(ccui.Layout:createInstance()), "ccui.Layout ccui.Layout", "create")
    layout:setContentSize({width = 80, height = 60})
    layout:setBackGroundColorType(2)
    layout:setBackGroundColor({r = 1, g = 2, b = 3}, {r = 4, g = 5, b = 6})
    local s, e = layout:getBackGroundStartColor(), layout:getBackGroundEndColor()
    expect_eq(s.r .. s.g .. s.b .. e.r .. e.g .. e.b, "123456", "two colours: start and end")
    layout:setBackGroundColor({r = 7, g = 8, b = 9})
    local c = layout:getBackGroundColor()
    expect_eq(c.r .. c.g .. c.b, "789", "one colour")
    expect_eq(layout:setBackGroundColorOpacity(300):getBackGroundColorOpacity(), 44, "opacity as a byte")
    local v = layout:setBackGroundColorVector({x = 1, y = 0}):getBackGroundColorVector()
    expect_eq(v.x .. "," .. v.y, "1,0", "gradient vector")
    expect_error(function() layout:setBackGroundColor({}, {}, {}) end, wrong("ccui.Layout:setBackGroundColor", 3, 1),
        "three colours")
    expect_error(function() layout:setBackGroundColor(5) end, wrong("ccui.Layout:setBackGroundColor", 1, 1),
        "several signatures: the count error")

    local file = image("back.png", 16, 8)
    layout:setBackGroundImage(file)
    expect_eq(wh(layout:getBackGroundImageTextureSize()), "16,8", "file alone: a local image")
    layout:setBackGroundImageScale9Enabled(true):setBackGroundImageCapInsets({x = 2, y = 2, width = 4, height = 4})
    local r = layout:getBackGroundImageCapInsets()
    expect_eq(r.x .. r.y .. r.width .. r.height, "2244", "image cap insets")
    expect_eq(layout:setBackGroundImageOpacity(128):getBackGroundImageOpacity(), 128, "image opacity")
    expect_eq(layout:isBackGroundImageScale9Enabled(), true, "scale-9 image")
    expect_error(function() layout:setBackGroundImage(file, "abc") end,
        "invalid arguments in function 'lua_cc_ui_Layout_setBackGroundImage'", "a word is no texture kind")
    layout:removeBackGroundImage()
    expect_eq(wh(layout:getBackGroundImageTextureSize()), "0,0", "image removed")

    expect_eq(wh(ccui.HBox:create():getContentSize()), "0,0", "a box of no size")
    expect_error(function() ccui.HBox:create(5) end, wrong("ccui.HBox:create", 1, 0, BARE), "a number is no size")
    local vbox = ccui.VBox:new()
    expect_eq(vbox:initWithSize({width = 10, height = 20}), true, "initWithSize")
    expect_eq(wh(vbox:getContentSize()) .. " " .. vbox:getLayoutType(), "10,20 1", "sized vertical box")
    expect_eq(tolua.type(ccui.RelativeBox:create():clone()), "ccui.RelativeBox", "clone")
    expect_eq(layout:setLoopFocus(true):isLoopFocus(), true, "loop focus")
    expect_eq(layout:setPassFocusToChild(false):isPassFocusToChild(), false, "pass focus")
end

-- A clipping layout keeps touches outside it from its children.
local function clipping()
    local layout = ccui.Layout:create()
    layout:setContentSize({width = 100, height = 100})
    layout:setPosition(190, 110) -- GL 190 .. 290 by 110 .. 210
    local clicks = 0
    local button = ccui.Button:create(image("long.png", 200, 20))
    button:setPosition(100, 50) -- GL 140 .. 340 across
    button:addClickEventListener(function() clicks = clicks + 1 end)
    layout:addChild(button)
    scene:addChild(layout)
    local function tap(x)
        input.touch("began", 1, x, 160)
        input.touch("ended", 1, x, 160)
    end
    tap(320)
    expect_eq(clicks, 1, "no clipping: the whole button")
    layout:setClippingEnabled(true):setClippingType(1)
    expect_eq(layout:isClippingEnabled() and layout:getClippingType() == 1, true, "clipping on")
    tap(320)
    expect_eq(clicks, 1, "outside the clipping layout")
    tap(240)
    expect_eq(clicks, 2, "inside")
    expect_eq(button:isClippingParentContainsPoint({x = 320, y = 160}), false, "clipped point")
    layout:removeFromParent()
end

local EDGE = {left = 1, right = 2, bottom = 1, top = 2, center = 3}

local function component()
    local parent = cc.Node:create()
    parent:setContentSize({width = 400, height = 200})
    local node = cc.Node:create()
    node:setContentSize({width = 100, height = 50})
    node:setPosition(100, 40)
    parent:addChild(node)
    local c = ccui.LayoutComponent:bindLayoutComponent(node)
    expect_eq(tolua.type(c), "ccui.LayoutComponent", "bound")
    expect_eq(ccui.LayoutComponent:bindLayoutComponent(node), c, "the same component again")
    expect_eq(table.concat({c:getLeftMargin(), c:getBottomMargin(), c:getRightMargin(), c:getTopMargin()}, ","),
        "100,40,200,110", "margins from the placement")
    expect_eq(c:getPercentWidth() .. "," .. c:getPositionPercentX(), "0.25,0.25", "percents from the placement")

    c:setHorizontalEdge(EDGE.right)
    c:setRightMargin(20)
    expect_eq(node:getPositionX(), 280, "kept 20 from the right")
    c:setPercentWidthEnabled(true)
    c:setPercentWidth(0.5)
    c:setVerticalEdge(EDGE.bottom)
    c:setStretchHeightEnabled(true)
    c:setBottomMargin(10)
    c:setTopMargin(30)
    c:refreshLayout()
    expect_eq(wh(node:getContentSize()) .. " " .. at(node), "200,160 180,10", "percent width, stretched height")
    parent:setContentSize({width = 200, height = 100})
    ccui.Helper:doLayout(parent)
    expect_eq(wh(node:getContentSize()) .. " " .. at(node), "100,60 80,10", "doLayout after the parent shrank")
    c:setActiveEnabled(false)
    parent:setContentSize({width = 400, height = 200})
    c:refreshLayout()
    expect_eq(wh(node:getContentSize()), "100,60", "inactive: nothing moves")

    local free = ccui.LayoutComponent:create()
    free:setPercentContentSize({x = 0.5})
    local p = free:getPercentContentSize()
    expect_eq(p.x .. "," .. p.y, "0.5,0", "missing keys read as 0")
    expect_eq(free:setStretchWidthEnabled(nil):isStretchWidthEnabled(), false, "nil passes false")
    expect_eq(free:setUsingPercentContentSize(true):getUsingPercentContentSize(), true, "both percents")
    expect_error(function() ccui.LayoutComponent:bindLayoutComponent() end,
        wrong("ccui.LayoutComponent:bindLayoutComponent", 0, 1, STATIC), "no node")
    expect_error(function() ccui.LayoutComponent:bindLayoutComponent(5) end,
        "invalid arguments in function 'lua_cc_ui_LayoutComponent_bindLayoutComponent'", "a number is no node")
    expect_error(function() free:setSize(1) end, "invalid arguments in function 'lua_cc_ui_LayoutComponent_setSize'",
        "a number is no size")
    expect_error(function() free:setStretchWidthEnabled(1) end,
        "invalid arguments in function 'lua_cc_ui_LayoutComponent_setStretchWidthEnabled'", "a number is no flag")
    expect_error(function() ccui.LayoutComponent:new(1) end, wrong("ccui.LayoutComponent:LayoutComponent", 1, 0), "new")
end

linear()
relative()
parameters()
backgrounds()
clipping()
component()
test_done()
