-- Edit boxes: their fields, the maximum length, the script handler called
-- with each editing step (driven through `keyboard`, which stands for the
-- keyboard), and the exact texts of their bindings. Frame coordinates:
-- y down, GL y = 320 - y.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wh(t) return t.width .. "," .. t.height end

local function edit_box()
    local back = image("field.png", 20, 10)
    local box = ccui.EditBox:create({width = 120, height = 30}, back)
    expect_eq(tolua.type(box), "ccui.EditBox", "create with an image name")
    expect_eq(wh(box:getContentSize()), "120,30", "the size given")
    expect_eq(wh(box:getVirtualRenderer():getPreferredSize()), "120,30", "the background stretched to it")
    expect_eq(box:getText() .. "|" .. box:getPlaceHolder() .. "|" .. box:getMaxLength(), "||-1", "empty, no maximum")

    box:setFont("Sans", 18)
    box:setPlaceholderFont("Serif", 12)
    box:setPlaceHolder("name")
    box:setInputMode(2)
    box:setInputFlag(0)
    box:setReturnType(1)
    box:setFontColor({r = 10})
    local c = box:getFontColor()
    expect_eq(string.format("%s %d %s %d %s %d %d %d %d,%d,%d,%d", box:getFontName(), box:getFontSize(),
        box:getPlaceholderFontName(), box:getPlaceholderFontSize(), box:getPlaceHolder(), box:getInputMode(),
        box:getInputFlag(), box:getReturnType(), c.r, c.g, c.b, c.a), "Sans 18 Serif 12 name 2 0 1 10,0,0,255", "fields")
    box:setMaxLength(3)
    box:setText("héllo")
    expect_eq(box:getText(), "hél", "cut to three characters")

    -- The handler hears each step with the box.
    local log = {}
    box:registerScriptEditBoxHandler(function(event, sender)
        expect_eq(sender, box, "sender")
        log[#log + 1] = event .. ":" .. sender:getText()
    end)
    box:setPosition(240, 160)
    scene:addChild(box)
    input.touch("began", 1, 240, 160)
    input.touch("ended", 1, 240, 160)
    keyboard.edit(box, "abcd")
    keyboard.close(box)
    keyboard.edit(box, "late")
    expect_eq(table.concat(log, " "), "began:hél changed:abc ended:abc return:abc", "a tap opens; edits; closing")
    box:removeFromParent()

    expect_error(function() box:keyboardDidShow({}) end,
        "invalid arguments in function 'lua_cc_ui_EditBox_keyboardDidShow'", "no keyboard notification from Lua")
    expect_error(function() box:keyboardWillHide() end, string.format(INSTANCE, "ccui.EditBox:keyboardWillHide", 0, 1),
        "keyboard count")
    expect_error(function() ccui.EditBox:create({width = 1, height = 1}) end,
        string.format(BARE, "ccui.EditBox:create", 1, 2), "create count")
    local sprite = ccui.Scale9Sprite:create(back)
    local from_sprite = ccui.EditBox:create({width = 50, height = 20}, sprite)
    expect_eq(from_sprite:getVirtualRenderer(), sprite, "create with a sprite")
    expect_eq(ccui.EditBox:new():initWithSizeAndBackgroundSprite({width = 5, height = 5}, back), true, "init with a name")
end

edit_box()
test_done()
