-- Buttons, image views, loading bars and sliders: images and sizes, states
-- on injected touches, and the exact texts of their bindings. Frame
-- coordinates: y down, GL y = 320 - y; widgets sit at the centre (240, 160).

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

local function clear(t)
    for k in pairs(t) do t[k] = nil end
end

local function wh(t) return t.width .. "," .. t.height end

local NORMAL, PRESSED, DISABLED = image("normal.png", 40, 20), image("pressed.png", 44, 22), image("off.png", 30, 10)

local function tap(x, y)
    input.touch("began", 1, x, y)
    input.touch("ended", 1, x, y)
end

local function button_images()
    local button = ccui.Button:create(NORMAL, PRESSED, DISABLED)
    expect_eq(tolua.type(button), "ccui.Button", "create")
    expect_eq(wh(button:getContentSize()), "40,20", "sized by the normal image")
    expect_eq(wh(button:getNormalTextureSize()), "40,20", "normal texture size")
    expect_eq(button:isTouchEnabled(), true, "buttons take touches")
    local normal, clicked, off = button:getRendererNormal(), button:getRendererClicked(), button:getRendererDisabled()
    expect_eq(tolua.type(normal), "ccui.Scale9Sprite", "renderers are nine-slice sprites")
    expect_eq(wh(clicked:getOriginalSize()) .. " " .. wh(off:getOriginalSize()), "44,22 30,10", "each its image")
    expect_eq(button:getVirtualRenderer(), normal, "normal shown")

    button:setPosition(240, 160)
    scene:addChild(button)
    input.touch("began", 1, 240, 160)
    expect_eq(clicked:isVisible() and not normal:isVisible(), true, "pressed image while pressed")
    expect_eq(button:getVirtualRenderer(), clicked, "pressed renderer")
    input.touch("ended", 1, 240, 160)
    expect_eq(normal:isVisible() and not clicked:isVisible(), true, "normal again")
    button:setEnabled(false)
    expect_eq(off:isVisible() and not normal:isVisible(), true, "disabled image")
    button:setEnabled(true)

    -- Without a pressed image the normal one zooms while pressed.
    local plain = ccui.Button:create(NORMAL)
    plain:setPosition(240, 160)
    plain:setZoomScale(0.5)
    expect_eq(plain:getZoomScale(), 0.5, "zoom scale")
    scene:addChild(plain)
    input.touch("began", 1, 240, 160)
    expect_eq(plain:getRendererNormal():getScale(), 1.5, "zoomed while pressed")
    input.touch("ended", 1, 240, 160)
    expect_eq(plain:getRendererNormal():getScale(), 1, "back after release")

    -- Scale-9 on: the button keeps the size it is given.
    plain:setScale9Enabled(true)
    plain:setContentSize({width = 100, height = 50})
    expect_eq(wh(plain:getContentSize()) .. " " .. wh(plain:getRendererNormal():getPreferredSize()),
        "100,50 100,50", "images stretch to the size")
    plain:setScale9Enabled(false)
    expect_eq(wh(plain:getContentSize()), "40,20", "back to the image's size")

    button:removeFromParent()
    plain:removeFromParent()
end

-- The issue's tap: touch and click events in order; none when disabled.
local function button_tap()
    local log = {}
    local button = ccui.Button:create(NORMAL)
    button:setPosition(240, 160)
    button:addTouchEventListener(function(sender, code)
        log[#log + 1] = tolua.type(sender) .. ":" .. code
    end)
    button:addClickEventListener(function(sender) log[#log + 1] = "click" end)
    scene:addChild(button)
    tap(240, 160)
    expect_eq(table.concat(log, ","), "ccui.Button:0,ccui.Button:2,click", "tap")
    clear(log)
    button:setEnabled(false)
    tap(240, 160)
    expect_eq(#log, 0, "a disabled button")
    button:removeFromParent()
end

local function button_title_and_texts()
    local button = ccui.Button:create()
    expect_eq(tolua.type(button), "ccui.Button", "create without images")
    expect_eq(button:getTitleText(), "", "no title yet")
    expect_eq(button:getTitleLabel(), nil, "no label yet")
    button:setTitleText("OK"):setTitleFontSize(18):setTitleFontName("Arial"):setTitleColor({r = 1, g = 2, b = 3})
    local label = button:getTitleRenderer()
    expect_eq(tolua.type(label), "cc.Label", "title label")
    expect_eq(label:getString() .. button:getTitleText(), "OKOK", "title text")
    expect_eq(button:getTitleFontSize() .. " " .. button:getTitleFontName(), "18 Arial", "font")
    local c = button:getTitleColor()
    expect_eq(c.r .. c.g .. c.b, "123", "title colour")
    expect_eq(button:setTitleAlignment(1), button, "one alignment")
    expect_eq(button:setTitleAlignment(1, 2), button, "two alignments")
    expect_eq(button:setTitleLabel(nil):getTitleLabel(), nil, "title removed")

    local copy = ccui.Button:create(NORMAL, PRESSED)
    copy:setTitleText("Go")
    local clone = copy:clone()
    expect_eq(tolua.type(clone), "ccui.Button", "a cloned button is a button")
    expect_eq(wh(clone:getNormalTextureSize()) .. " " .. clone:getTitleText(), "40,20 Go", "with its images and title")

    expect_cases("insets", {
        {"setCapInsetsNormalRenderer", "getCapInsetsNormalRenderer", {x = 1, y = 2, width = 3, height = 4}, "1,2,3,4"},
        {"setCapInsetsNormalRenderer", "getCapInsetsNormalRenderer", {x = 1, y = 2, width = 90, height = 4}, "20,2,1,4"},
        {"setCapInsetsPressedRenderer", "getCapInsetsPressedRenderer", {x = 2, y = 2, width = 2, height = 2}, "2,2,2,2"},
    }, function(setter, getter, rect)
        local r = copy[setter](copy, rect)[getter](copy)
        return r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height
    end)

    expect_error(function() ccui.Button:create(NORMAL, "", "", 0, 5) end, wrong("ccui.Button:create", 5, 0, BARE),
        "five arguments")
    expect_error(function() button:getNormalFile(1) end, wrong("ccui.Button:getNormalFile", 1, 0), "getNormalFile count")
    expect_error(function() button:setTitleAlignment("left") end, wrong("ccui.Button:setTitleAlignment", 1, 1),
        "a string is no alignment")
    expect_error(function() button:init() end, wrong("ccui.Button:init", 0, 1), "init count")
    expect_error(function() button:loadTextures(NORMAL) end, wrong("ccui.Button:loadTextures", 1, 2), "loadTextures count")
    expect_error(function() button:loadTextureNormal({}) end,
        "invalid arguments in function 'lua_cc_ui_Button_loadTextureNormal'", "a table is no file name")
    expect_eq(tolua.type(ccui.Button:createInstance()), "ccui.Button", "createInstance arrives as a button")
    expect_eq(ccui.Button:new():getRendererNormal(), nil, "a button made by new has no renderer")

    -- The button holds its parts even when a script takes one away.
    local held = ccui.Button:create(NORMAL)
    held:retain()
    held:removeProtectedChild(held:getRendererNormal())
    input.frames(1)
    collectgarbage()
    held:loadTextureNormal(PRESSED)
    expect_eq(wh(held:getNormalTextureSize()), "44,22", "its renderer still there")
    local shown = cc.Label:create()
    scene:addChild(shown)
    expect_eq(held:setTitleLabel(shown):getTitleLabel(), nil, "a label another node shows is refused")
    shown:removeFromParent()
    held:release()
end

local function image_view()
    local view = ccui.ImageView:create(NORMAL)
    expect_eq(wh(view:getContentSize()), "40,20", "sized by its image")
    expect_eq(tolua.type(ccui.ImageView:create()), "ccui.ImageView", "create without image")
    local blend = view:setBlendFunc({src = 1, dst = 771}):getBlendFunc()
    expect_eq(blend.src .. "," .. blend.dst, "1,771", "blend function")
    expect_eq(view:getVirtualRenderer():getBlendFunc().dst, 771, "on the renderer")
    view:loadTexture(PRESSED)
    expect_eq(wh(view:getContentSize()), "44,22", "a new image")
    view:setScale9Enabled(true)
    view:setCapInsets({x = 4, y = 4, width = 10, height = 10})
    view:setContentSize({width = 200, height = 100})
    expect_eq(wh(view:getVirtualRenderer():getPreferredSize()), "200,100", "scale-9 image stretched")
    local r = view:getCapInsets()
    expect_eq(r.x .. "," .. r.width, "4,10", "cap insets")
    expect_eq(tolua.type(view:clone()), "ccui.ImageView", "clone")
    expect_error(function() ccui.ImageView:create({}) end, wrong("ccui.ImageView:create", 1, 0, BARE), "create")
    expect_error(function() view:init() end, wrong("ccui.ImageView:init", 0, 1), "init count")
    expect_error(function() view:loadTexture() end, wrong("ccui.ImageView:loadTexture", 0, 1), "loadTexture count")
end

local function loading_bar()
    local bar = ccui.LoadingBar:create(NORMAL, 5)
    expect_eq(bar:getPercent(), 5, "name and percent")
    expect_eq(wh(bar:getContentSize()), "40,20", "sized by its image")
    local cut = bar:getVirtualRenderer():getTextureRect()
    expect_eq(cut.width, 2, "the image cut to 5 percent")
    local full = ccui.LoadingBar:create(NORMAL, 1, 50)
    expect_eq(full:getPercent(), 50, "name, kind and percent")
    expect_cases("percent clamped", {{150, 100}, {-5, 0}, {37.5, 37.5}},
        function(p) return bar:setPercent(p):getPercent() end)
    bar:setPercent(25):setDirection(1)
    expect_eq(bar:getDirection(), 1, "direction")
    cut = bar:getVirtualRenderer():getTextureRect()
    expect_eq(cut.x .. "," .. cut.width, "30,10", "from the right end")
    expect_error(function() ccui.LoadingBar:create(NORMAL, {}) end, wrong("ccui.LoadingBar:create", 2, 2, BARE),
        "a table is neither percent nor kind")
    expect_eq(ccui.LoadingBar:create():getPercent(), 100, "an empty bar is full")
end

-- The issue's drag: the percent follows the touch along the slider.
local function slider_drag()
    local slider = ccui.Slider:create(NORMAL, PRESSED)
    slider:loadProgressBarTexture(NORMAL)
    slider:setScale9Enabled(true)
    slider:setContentSize({width = 200, height = 20})
    slider:setPosition(240, 160)
    scene:addChild(slider)
    local events = {}
    slider:addEventListener(function(sender, code)
        expect_eq(sender, slider, "sender")
        events[#events + 1] = code .. "@" .. sender:getPercent()
    end)
    -- The slider spans x 140 .. 340.
    input.touch("began", 1, 190, 160)
    input.touch("moved", 1, 290, 165)
    input.touch("moved", 1, 400, 165)
    input.touch("ended", 1, 400, 165)
    expect_eq(table.concat(events, ","), "1@25,0@25,0@75,0@100,2@100", "down, changes, up")
    expect_eq(slider:getPercent(), 100, "clamped at the end")
    expect_eq(slider:getSlidBallRenderer():getPositionX(), 200, "the ball at the end")
    clear(events)
    slider:setMaxPercent(10)
    tap(160, 160)
    expect_eq(table.concat(events, ","), "1@1,0@1,2@1", "of a maximum of 10")
    -- Flipped, the bar fills from the right: a touch sets the percent drawn there.
    slider:setMaxPercent(100)
    slider:setFlippedX(true)
    clear(events)
    tap(190, 160)
    expect_eq(table.concat(events, ","), "1@75,0@75,2@75", "flipped: measured from the right")
    slider:setFlippedX(false)
    slider:setPercent(-3)
    expect_eq(slider:getPercent(), 0, "set percent clamped")
    slider:removeFromParent()

    local plain = ccui.Slider:create()
    plain:loadSlidBallTextures(NORMAL)
    expect_eq(wh(plain:getSlidBallNormalRenderer():getContentSize()), "40,20", "one name: the normal ball")
    expect_eq(plain:getSlidBallPressedRenderer():getTexture(), nil, "no pressed ball")
    expect_eq(tolua.type(plain:getSlidBallRenderer()), "cc.Node", "the ball node")
    expect_error(function() plain:addEventListener() end,
        "'addEventListener' function of Slider has wrong number of arguments: 0, was expecting 1\n", "hand-written")
    expect_error(function() ccui.Slider:create(NORMAL) end, wrong("ccui.Slider:create", 1, 0, BARE), "create")
    expect_error(function() plain:loadSlidBallTextures() end, wrong("ccui.Slider:loadSlidBallTextures", 0, 1),
        "loadSlidBallTextures count")
end

button_images()
button_tap()
button_title_and_texts()
image_view()
loading_bar()
slider_drag()
test_done()
