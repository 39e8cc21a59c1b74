-- Nine-slice sprites: the overload each creator and initialiser reaches, cap
-- insets and the four insets, preferred and original size, state and
-- rendering type, and the exact texts of their bindings.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

local function wh(t) return t.width .. "," .. t.height end
local function rect(t) return t.x .. "," .. t.y .. "," .. t.width .. "," .. t.height end
local function insets(s)
    return table.concat({s:getInsetLeft(), s:getInsetTop(), s:getInsetRight(), s:getInsetBottom()}, ",")
end

local BOX = image("box.png", 10, 10)
local WIDE = image("wide.png", 30, 12)

local function creators()
    local plain = ccui.Scale9Sprite:create(BOX)
    expect_eq(tolua.type(plain), "ccui.Scale9Sprite", "from a file")
    expect_eq(wh(plain:getOriginalSize()) .. " " .. wh(plain:getPreferredSize()), "10,10 10,10", "sizes")
    expect_eq(insets(WIDE and ccui.Scale9Sprite:create(WIDE)), "10,4,10,4", "no insets: the middle third")

    -- (cap insets, file) and (file, rectangle) both take two arguments.
    local capped = ccui.Scale9Sprite:create({x = 2, y = 3, width = 4, height = 5}, BOX)
    expect_eq(rect(capped:getCapInsets()), "2,3,4,5", "(cap insets, file)")
    expect_eq(insets(capped), "2,3,4,2", "the four insets")
    local part = ccui.Scale9Sprite:create(WIDE, {x = 0, y = 0, width = 12, height = 6})
    expect_eq(wh(part:getOriginalSize()), "12,6", "(file, rectangle)")
    local three = ccui.Scale9Sprite:create(WIDE, {x = 0, y = 0, width = 12, height = 6}, {x = 1, y = 1, width = 2, height = 2})
    expect_eq(wh(three:getOriginalSize()) .. " " .. insets(three), "12,6 1,1,9,3", "(file, rectangle, cap insets)")
    expect_eq(tolua.type(ccui.Scale9Sprite:create()), "ccui.Scale9Sprite", "empty")
    expect_eq(ccui.Scale9Sprite:create("no such file.png"), nil, "no such file")

    local frame = cc.SpriteFrame:create(WIDE, {x = 0, y = 0, width = 30, height = 12})
    local framed = ccui.Scale9Sprite:createWithSpriteFrame(frame, {x = 5, y = 2, width = 20, height = 8})
    expect_eq(wh(framed:getOriginalSize()) .. " " .. insets(framed), "30,12 5,2,5,2", "from a frame with insets")
    expect_eq(wh(ccui.Scale9Sprite:createWithSpriteFrame(frame):getOriginalSize()), "30,12", "from a frame")
    expect_eq(ccui.Scale9Sprite:createWithSpriteFrame(nil), nil, "no frame")
    cc.SpriteFrameCache:getInstance():addSpriteFrame(frame, "wide frame")
    expect_eq(wh(ccui.Scale9Sprite:createWithSpriteFrameName("wide frame"):getOriginalSize()), "30,12", "by name")

    expect_error(function() ccui.Scale9Sprite:create(BOX, BOX) end, wrong("ccui.Scale9Sprite:create", 2, 1, BARE),
        "two strings")
    expect_error(function() ccui.Scale9Sprite:create(BOX, {}, {}, 1) end,
        wrong("ccui.Scale9Sprite:create", 4, 1, BARE), "four arguments")
    expect_error(function() ccui.Scale9Sprite:createWithSpriteFrame() end,
        wrong("ccui.Scale9Sprite:createWithSpriteFrame", 0, 1, BARE), "createWithSpriteFrame count")
end

local function initialisers()
    local s = ccui.Scale9Sprite:new()
    local sprite = cc.Sprite:create(WIDE)
    local r = {x = 0, y = 0, width = 30, height = 12}
    expect_eq(s:init(sprite, r, {x = 3, y = 3, width = 24, height = 6}), true, "three arguments")
    expect_eq(insets(s), "3,3,3,3", "insets from init")
    expect_eq(s:init(sprite, r, true, {x = 0, y = 0, width = 0, height = 0}), true, "four: the rotated form")
    expect_eq(s:isTextureRectRotated(), true, "rotated flag passed")
    expect_eq(s:updateWithSprite(sprite, r, false, {x = 1, y = 1, width = 1, height = 1}), true, "updateWithSprite")
    expect_eq(s:isTextureRectRotated(), false, "not rotated")
    expect_eq(s:updateWithSprite(nil, r, false, r), false, "no sprite")
    expect_eq(s:initWithFile({x = 1, y = 1, width = 8, height = 8}, BOX), true, "initWithFile (insets, file)")
    expect_eq(insets(s), "1,1,1,1", "its insets")
    expect_eq(s:initWithFile(WIDE, r, {x = 2, y = 2, width = 2, height = 2}), true, "initWithFile (file, rect, insets)")
    expect_eq(s:initWithSpriteFrame(nil, r), false, "no frame")
    expect_eq(s:initWithSpriteFrameName("no such frame", r), false, "no such frame")

    expect_error(function() s:initWithFile(BOX) end, wrong("ccui.Scale9Sprite:initWithFile", 1, 3), "file alone")
    expect_error(function() s:init(sprite, r) end, wrong("ccui.Scale9Sprite:init", 2, 6), "two arguments")
    expect_error(function() s:setSpriteFrame(cc.SpriteFrame:create(BOX, r)) end,
        wrong("ccui.Scale9Sprite:setSpriteFrame", 1, 2), "frame without insets")
    expect_error(function() s:updateWithSprite(sprite) end, wrong("ccui.Scale9Sprite:updateWithSprite", 1, 4),
        "updateWithSprite count")
    expect_error(function() s:initWithSpriteFrame(1, r) end,
        "invalid arguments in function 'lua_cc_ui_Scale9Sprite_initWithSpriteFrame'", "a number is no frame")
end

local function properties()
    local s = ccui.Scale9Sprite:create({x = 2, y = 3, width = 4, height = 5}, BOX)
    expect_cases("insets one at a time", {
        {"setInsetLeft", 1, "1,3,4,2"}, {"setInsetTop", 2, "1,2,4,2"}, {"setInsetRight", 3, "1,2,3,2"},
        {"setInsetBottom", 4, "1,2,3,4"},
    }, function(setter, value) return insets(s[setter](s, value)) end)
    expect_eq(rect(s:getCapInsets()), "1,2,6,4", "cap insets follow")
    s:setCapInsets({x = 8, y = 1, width = 5, height = 1})
    expect_eq(rect(s:getCapInsets()), "5,1,1,1", "insets past the image narrowed to its middle")
    s:setPreferredSize({width = 40, height = 30})
    expect_eq(wh(s:getPreferredSize()) .. " " .. wh(s:getContentSize()) .. " " .. wh(s:getOriginalSize()),
        "40,30 40,30 10,10", "preferred size")
    expect_eq(s:setState(1):getState(), 1, "gray state")
    expect_eq(s:getRenderingType(), 1, "sliced by default")
    expect_eq(s:setRenderingType(0):getRenderingType(), 0, "simple")
    expect_eq(s:setScale9Enabled(false):isScale9Enabled(), false, "scale-9 off")
    expect_eq(s:getSprite(), s, "the sprite showing the image")

    local bigger = s:resizableSpriteWithCapInsets({x = 3, y = 3, width = 4, height = 4})
    expect_eq(tolua.type(bigger), "ccui.Scale9Sprite", "resizable copy")
    expect_true(bigger ~= s, "a new sprite")
    expect_eq(insets(bigger) .. " " .. wh(bigger:getOriginalSize()), "3,3,3,3 10,10", "its own insets")
    local target = ccui.Scale9Sprite:create()
    s:copyTo(target)
    expect_eq(wh(target:getPreferredSize()) .. " " .. target:getState(), "40,30 1", "copyTo")
    expect_eq(s:copyTo(nil), s, "nil target")
    s:resetRender()
    expect_eq(s:getTexture(), nil, "reset drops the image")
end

creators()
initialisers()
properties()
test_done()
