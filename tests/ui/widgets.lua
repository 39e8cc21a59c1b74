-- Module ccui: the class table in registration order with its bases, and the
-- built parts of ccui.Widget and ccui.Helper.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

-- {class, Lua base, registers "new"}, in the module's order.
local CLASSES = {
    {"Widget", "cc.ProtectedNode", true}, {"Layout", "ccui.Widget", true}, {"RelativeBox", "ccui.Layout", true},
    {"AbstractCheckButton", "ccui.Widget", false}, {"CheckBox", "ccui.AbstractCheckButton", true},
    {"TextAtlas", "ccui.Widget", true}, {"TextBMFont", "ccui.Widget", true}, {"LoadingBar", "ccui.Widget", true},
    {"TextField", "ccui.Widget", true}, {"Scale9Sprite", "cc.Sprite", true}, {"Slider", "ccui.Widget", true},
    {"RichElement", "cc.Ref", true}, {"RichElementCustomNode", "ccui.RichElement", true},
    {"VBox", "ccui.Layout", true}, {"RadioButtonGroup", "ccui.Widget", true}, {"TabControl", "ccui.Widget", false},
    {"ScrollView", "ccui.Layout", true}, {"ListView", "ccui.ScrollView", true},
    {"TabHeader", "ccui.AbstractCheckButton", false}, {"RichElementNewLine", "ccui.RichElement", true},
    {"LayoutComponent", "cc.Component", true}, {"Button", "ccui.Widget", true}, {"LayoutParameter", "cc.Ref", true},
    {"LinearLayoutParameter", "ccui.LayoutParameter", true}, {"RadioButton", "ccui.AbstractCheckButton", true},
    {"ImageView", "ccui.Widget", true}, {"HBox", "ccui.Layout", true}, {"RichElementText", "ccui.RichElement", true},
    {"PageView", "ccui.ListView", true}, {"Helper", nil, false}, {"EditBox", "ccui.Widget", true},
    {"Text", "ccui.Widget", true}, {"RichText", "ccui.Widget", true},
    {"RichElementImage", "ccui.RichElement", true}, {"RelativeLayoutParameter", "ccui.LayoutParameter", true},
}

local function class_table()
    expect_eq(#CLASSES, 35, "35 classes")
    for _, row in ipairs(CLASSES) do
        local name, base, has_new = row[1], row[2], row[3]
        local class = ccui[name]
        expect_eq(type(class), "table", name)
        expect_eq(rawget(getmetatable(class), "new") ~= nil, has_new, name .. " new")
        if has_new then
            local made = class:new()
            expect_eq(tolua.type(made), "ccui." .. name, name .. " new type")
            if base then expect_true(tolua.iskindof(made, base), name .. " kind of " .. base) end
        end
    end
    -- The deepest chain answers the methods of every base.
    local page = ccui.PageView:new()
    expect_eq(page:setEnabled(false), page, "PageView reaches Widget")
    expect_eq(type(page.addProtectedChild), "function", "PageView reaches cc.ProtectedNode")
    expect_eq(ccui.Helper.retain, nil, "Helper has no base")
end

local function widget()
    local w = ccui.Widget:create()
    expect_eq(tolua.type(w), "ccui.Widget", "create")
    -- Defaults, then each setter chained and read back.
    expect_cases("defaults", {
        {"isEnabled", true}, {"isBright", true}, {"isTouchEnabled", false}, {"isSwallowTouches", true},
        {"isPropagateTouchEvents", true}, {"isHighlighted", false}, {"isFocusEnabled", true}, {"getActionTag", 0},
        {"getCallbackName", ""}, {"getCallbackType", ""},
    }, function(getter) return w[getter](w) end)
    -- {setter, getter, value, value read back}
    expect_cases("setters", {
        {"setEnabled", "isEnabled", false, false}, {"setBright", "isBright", false, false},
        {"setTouchEnabled", "isTouchEnabled", true, true}, {"setSwallowTouches", "isSwallowTouches", false, false},
        {"setPropagateTouchEvents", "isPropagateTouchEvents", false, false},
        {"setHighlighted", "isHighlighted", true, true}, {"setFocusEnabled", "isFocusEnabled", false, false},
        {"setActionTag", "getActionTag", 7, 7}, {"setActionTag", "getActionTag", "12", 12},
        {"setCallbackName", "getCallbackName", "onTap", "onTap"},
        {"setCallbackType", "getCallbackType", "Click", "Click"},
    }, function(setter, getter, value)
        expect_eq(w[setter](w, value), w, setter .. " returns self")
        return w[getter](w)
    end)
    w:setEnabled(true)
    expect_eq(w:setEnabled(nil):isEnabled(), false, "nil reads as false")
    expect_error(function() w:setEnabled(true, 1) end, wrong("ccui.Widget:setEnabled", 2, 1), "instance count")
    expect_error(function() w:setEnabled(1) end, "invalid arguments in function 'lua_cc_ui_Widget_setEnabled'",
        "number is no boolean")
    expect_error(function() ccui.Widget.create() end, wrong("ccui.Widget:create", -1, 0, STATIC), "dot form")
    expect_error(function() ccui.Widget:new(1) end, wrong("ccui.Widget:Widget", 1, 0), "new count")
    expect_error(function() ccui.Widget.isEnabled(cc.Node:create()) end,
        "ccui.Widget:isEnabled: self is not a valid ccui.Widget object", "a node is no widget")
end

local function xy(t) return t.x .. "," .. t.y end
local function wh(t) return t.width .. "," .. t.height end

-- Sizes and positions as absolute values or percents of the parent's size.
local function geometry()
    local parent, child = ccui.Widget:create(), ccui.Widget:create()
    parent:setContentSize({width = 200, height = 100})
    parent:addChild(child)
    child:setContentSize({width = 50, height = 25})
    expect_eq(xy(child:getSizePercent()), "0.25,0.25", "percent follows an absolute size")
    expect_eq(child:setSizeType(1):setSizePercent({x = 0.5, y = 0.5}), child, "chained setters")
    expect_eq(wh(child:getContentSize()) .. " " .. wh(child:getCustomSize()), "100,50 100,50", "size from percent")
    parent:setContentSize({width = 400, height = 300})
    child:updateSizeAndPosition()
    expect_eq(wh(child:getContentSize()), "200,150", "percent size follows the parent")
    child:updateSizeAndPosition({width = 10, height = 20})
    expect_eq(wh(child:getLayoutSize()), "5,10", "against a given parent size")
    expect_eq(child:getSizeType(), 1, "size type")
    child:setPositionType(1):setPositionPercent({x = 0.5, y = 0.25})
    expect_eq(child:getPositionX() .. "," .. child:getPositionY(), "200,75", "position from percent")
    child:setPositionType(0):setPosition(100, 150)
    expect_eq(xy(child:getPositionPercent()), "0.25,0.5", "percent follows an absolute position")
    -- Anchor 0.5: a 5 x 10 widget at (100, 150).
    expect_cases("boundaries", {{"getLeftBoundary", 97.5}, {"getRightBoundary", 102.5}, {"getBottomBoundary", 145},
        {"getTopBoundary", 155}}, function(getter) return child[getter](child) end)
    -- The 400 x 300 parent, anchored at its centre, starts at (-200, -150).
    expect_eq(xy(child:getWorldPosition()), "-100,0", "world position of the anchor")

    child:setSizeType(0)
    expect_eq(child:isIgnoreContentAdaptWithSize(), false, "a plain widget keeps its size")
    child:ignoreContentAdaptWithSize(true)
    child:setContentSize({width = 7, height = 8})
    expect_eq(wh(child:getCustomSize()) .. " " .. wh(child:getContentSize()), "7,8 5,10",
        "ignoring the size keeps the renderer's")
    expect_eq(child:getVirtualRenderer(), child, "a plain widget renders itself")
    expect_eq(wh(child:getVirtualRendererSize()), "5,10", "renderer size")
    expect_eq(child:setFlippedX(true):isFlippedX(), true, "flipped x")
    expect_eq(child:setUnifySizeEnabled(true):isUnifySizeEnabled(), true, "unify size")
    expect_eq(child:setLayoutComponentEnabled(true):isLayoutComponentEnabled(), true, "layout component flag")

    expect_true(parent:hitTest({x = 0, y = 0}, nil, nil), "hit: anchor at the origin, point inside")
    expect_eq(parent:hitTest({x = 300, y = 0}, nil, nil), false, "miss")
    expect_error(function() parent:hitTest({x = 0, y = 0}, nil, {}) end,
        "invalid arguments in function 'lua_cc_ui_Widget_hitTest'", "no cc.Vec3 objects")
    expect_error(function() parent:hitTest({x = 0, y = 0}) end, wrong("ccui.Widget:hitTest", 1, 3), "hitTest count")
    expect_true(child:isClippingParentContainsPoint({x = 1000, y = 1000}), "no clipping ancestor")
    expect_error(function() child:updateSizeAndPosition(1) end, wrong("ccui.Widget:updateSizeAndPosition", 1, 0),
        "several signatures: no invalid-arguments text")
    expect_error(function() child:updateSizeAndPosition({}, {}) end,
        wrong("ccui.Widget:updateSizeAndPosition", 2, 0), "updateSizeAndPosition count")

    -- Layout parameters: the widget answers the one of the last type set.
    expect_eq(child:getLayoutParameter(), nil, "none yet")
    local linear, relative = ccui.LinearLayoutParameter:new(), ccui.RelativeLayoutParameter:new()
    child:setLayoutParameter(linear)
    expect_eq(child:getLayoutParameter(), linear, "linear")
    expect_eq(tolua.type(child:getLayoutParameter()), "ccui.LinearLayoutParameter", "under its own class")
    child:setLayoutParameter(relative)
    expect_eq(child:getLayoutParameter(), relative, "relative")
    expect_eq(child:setLayoutParameter(nil):getLayoutParameter(), relative, "nil changes nothing")
    local copy = child:clone()
    expect_eq(tolua.type(copy:getLayoutParameter()), "ccui.RelativeLayoutParameter", "clone copies the parameter")
    expect_true(copy:getLayoutParameter() ~= relative, "as a copy")

    -- Brightness and states.
    child:setBright(true)
    expect_eq(child:setEnabled(false):isBright(), false, "disabling dims")
    expect_eq(child:setEnabled(true):isBright(), true, "enabling brightens")
    expect_eq(child:setBrightStyle(1), child, "bright style")
end

local function helper()
    expect_cases("getSubStringOfUTF8String", {
        {"hello", 1, 3, "ell"}, {"h\195\169llo", 1, 2, "\195\169l"}, {"\226\130\172\226\130\172x", 1, 5, "\226\130\172x"},
        {"abc", 3, 1, ""}, {"abc", 9, 1, ""}, {"ab\195", 0, 2, ""}, {"", 0, 1, ""},
    }, function(text, start, length) return ccui.Helper:getSubStringOfUTF8String(text, start, length) end)
    expect_error(function() ccui.Helper.getSubStringOfUTF8String("abc", 0, 1) end,
        wrong("ccui.Helper:getSubStringOfUTF8String", 2, 3, STATIC), "dot form of a Helper static")

    -- A tree: root > panel > (ok button, named; plain widget tagged).
    local root, panel = ccui.Widget:create(), ccui.Layout:new()
    local ok, tagged = ccui.Button:new(), ccui.Widget:create()
    ok:setName("ok")
    ok:setActionTag(42)
    tagged:setTag(9)
    root:addChild(panel)
    panel:addChild(ok)
    panel:addChild(tagged)
    local found = ccui.Helper:seekWidgetByName(root, "ok")
    expect_eq(found, ok, "seekWidgetByName")
    expect_eq(tolua.type(found), "ccui.Button", "found under its own class")
    expect_eq(ccui.Helper:seekWidgetByName(root, "none"), nil, "no such name")
    expect_eq(ccui.Helper:seekWidgetByTag(root, 9), tagged, "seekWidgetByTag")
    expect_eq(ccui.Helper:seekActionWidgetByActionTag(root, 42), ok, "seekActionWidgetByActionTag")
    expect_eq(ccui.Helper:seekWidgetByName(nil, "ok"), nil, "nil root")

    expect_cases("restrictCapInsetRect", {
        {{x = 2, y = 3, width = 4, height = 5}, {width = 10, height = 10}, "2,3,4,5"},
        {{x = 2, y = 3, width = 9, height = 5}, {width = 10, height = 10}, "5,3,1,5"},
        {{x = 2, y = 3, width = 4, height = 9}, {width = 10, height = 6}, "2,3,4,1"},
        {{x = 1, y = 1, width = 1, height = 1}, {width = 0, height = 0}, "0,0,0,0"},
    }, function(insets, size)
        local r = ccui.Helper:restrictCapInsetRect(insets, size)
        return r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height
    end)
    expect_eq(ccui.Helper:changeLayoutSystemActiveState(true), ccui.Helper, "returns the class table")
    local r = ccui.Helper:convertBoundingBoxToScreen(nil)
    expect_eq(r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height, "0,0,0,0", "nil node")
    expect_error(function() ccui.Helper:convertBoundingBoxToScreen() end,
        wrong("ccui.Helper:convertBoundingBoxToScreen", 0, 1, STATIC), "static count")
end

-- A clone keeps its class, its properties and its child widgets, and is a
-- new object.
local function clone()
    local button = ccui.Button:new()
    button:setName("ok")
    button:setTag(3)
    button:setActionTag(5)
    button:setEnabled(false)
    button:setCallbackName("onOk")
    button:setPosition(10, 20)
    local label = ccui.Text:new()
    label:setName("label")
    button:addChild(label)
    button:addChild(cc.Node:create())
    local copy = button:clone()
    expect_eq(tolua.type(copy), "ccui.Button", "a cloned button is a button")
    expect_true(copy ~= button, "a new object")
    expect_cases("copied", {
        {"getName", "ok"}, {"getTag", 3}, {"getActionTag", 5}, {"isEnabled", false}, {"getCallbackName", "onOk"},
        {"getPositionX", 10}, {"getPositionY", 20}, {"getChildrenCount", 1},
    }, function(getter) return copy[getter](copy) end)
    local child = copy:getChildByName("label")
    expect_eq(tolua.type(child), "ccui.Text", "child widget cloned under its class")
    expect_true(child ~= label, "child is a copy")
    for _, row in ipairs(CLASSES) do
        local class = ccui[row[1]]
        if rawget(getmetatable(class), "new") and tolua.iskindof(class:new(), "ccui.Widget") then
            expect_eq(tolua.type(class:new():clone()), "ccui." .. row[1], row[1] .. " clone")
        end
    end
end

-- Objects made by "new" (never initialised) answer every method of their
-- own class called without arguments or with nil: an error or a value,
-- never a crash.
local function uninitialised()
    local tried = 0
    for _, row in ipairs(CLASSES) do
        local class = ccui[row[1]]
        local methods = getmetatable(class)
        if rawget(methods, "new") then
            for name, fn in pairs(methods) do
                if type(fn) == "function" and name ~= "new" and not name:find("^__") then
                    pcall(fn, class:new())
                    pcall(fn, class:new(), nil)
                    tried = tried + 1
                end
            end
        end
    end
    expect_true(tried > 300, "methods tried: " .. tried)
end

class_table()
uninitialised()
widget()
geometry()
clone()
helper()
test_done()
