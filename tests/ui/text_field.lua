-- Text fields: the maximum length, the password's stars, the placeholder,
-- attaching on a click and the input method's events (typed through
-- `ime.insert` and `ime.delete`, which stand for it), and the exact texts
-- of their bindings. Frame coordinates: y down, GL y = 320 - y.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"

local function shown(field) return field:getVirtualRenderer():getString() end

local function text_field()
    local field = ccui.TextField:create("name?", "Sans", 18)
    expect_eq(tolua.type(field), "ccui.TextField", "create")
    expect_eq(field:getPlaceHolder() .. " " .. field:getFontSize() .. " " .. field:getString(), "name? 18 ",
        "placeholder, size, empty text")
    expect_eq(shown(field), "name?", "the placeholder shows while empty")
    field:setPlaceHolderColor({r = 10})
    local c = field:getPlaceHolderColor()
    expect_eq(string.format("%d,%d,%d,%d", c.r, c.g, c.b, c.a), "10,0,0,255", "a partial colour table")
    expect_error(function() field:setPlaceHolderColor(5) end,
        string.format(INSTANCE, "ccui.TextField:setPlaceHolderColor", 1, 1), "a number is no colour")

    -- Maximum length, in characters.
    field:setMaxLengthEnabled(true)
    field:setMaxLength(4)
    field:setString("héllo!")
    expect_eq(field:getString() .. " " .. field:getStringLength(), "héll 4", "cut to four characters")
    field:setMaxLength(2)
    expect_eq(field:getString(), "hé", "lowering the maximum cuts the text")
    field:setMaxLengthEnabled(false)
    field:setString("héllo")
    expect_eq(field:getString(), "héllo", "no maximum")

    -- Password: a star per character; the text itself is kept.
    field:setPasswordEnabled(true)
    expect_eq(shown(field) .. " " .. field:getString(), "***** héllo", "stars")
    field:setPasswordStyleText("#-")
    expect_eq(shown(field) .. " " .. field:getPasswordStyleText(), "##### #-", "the style's first character")
    field:setPasswordEnabled(false)
    expect_eq(shown(field), "héllo", "plain again")

    -- A click attaches; typing while attached, up to the maximum.
    field:setString("")
    field:setMaxLengthEnabled(true)
    field:setMaxLength(3)
    local log = {}
    field:addEventListener(function(sender, code)
        expect_eq(sender, field, "sender")
        log[#log + 1] = code .. ":" .. sender:getString()
    end)
    ime.insert(field, "ab")
    expect_eq(field:getString() .. #log, "0", "nothing typed before attaching")
    field:setPosition(240, 160)
    scene:addChild(field)
    input.touch("began", 1, 240, 160)
    input.touch("ended", 1, 240, 160)
    expect_eq(field:getAttachWithIME(), true, "attach flag")
    ime.insert(field, "ab")
    ime.insert(field, "cdé")
    ime.insert(field, "z")
    ime.delete(field)
    ime.insert(field, "x\n")
    ime.insert(field, "y")
    expect_eq(table.concat(log, " "), "0: 2:ab 2:abc 3:ab 2:abx 1:abx", "attach, inserts to the maximum, delete, detach")
    expect_eq(field:getInsertText() and field:getDeleteBackward() and field:getDetachWithIME(), true, "flags raised")
    field:setInsertText(false)
    expect_eq(field:getInsertText(), false, "a script lowers a flag")
    field:removeFromParent()

    local copy = field:clone()
    expect_eq(tolua.type(copy) .. " " .. copy:getString() .. " " .. copy:getMaxLength(), "ccui.TextField abx 3", "clone")
    expect_error(function() ccui.TextField:create("a") end,
        "ccui.TextField:create has wrong number of arguments: 1, was expecting 0", "create count")
end

text_field()
test_done()
