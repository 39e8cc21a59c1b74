-- Check boxes, radio buttons and radio-button groups on injected touches:
-- toggling, the group's one selection, its listener, and the exact texts of
-- their bindings. Frame coordinates: y down, GL y = 320 - y.

local INSTANCE = "%s has wrong number of arguments: %d, was expecting %d \n"
local BARE = "%s has wrong number of arguments: %d, was expecting %d"

local function wrong(name, given, expected, form)
    return string.format(form or INSTANCE, name, given, expected)
end

local function wh(t) return t.width .. "," .. t.height end

local function tap(x, y)
    input.touch("began", 1, x, y)
    input.touch("ended", 1, x, y)
end

local BACK, CROSS = image("back.png", 30, 30), image("cross.png", 20, 20)

local function check_box()
    local box = ccui.CheckBox:create(BACK, CROSS)
    expect_eq(tolua.type(box), "ccui.CheckBox", "create")
    expect_eq(wh(box:getContentSize()), "30,30", "sized by the background")
    expect_eq(box:isTouchEnabled() and not box:isSelected(), true, "touchable, not selected")
    local cross = box:getRendererFrontCross()
    expect_eq(tolua.type(cross), "cc.Sprite", "cross renderer")
    expect_eq(cross:isVisible(), false, "cross hidden")
    local log = {}
    box:addEventListener(function(sender, code)
        expect_eq(sender, box, "sender")
        log[#log + 1] = code
    end)
    box:setPosition(240, 160)
    scene:addChild(box)
    tap(240, 160)
    expect_eq(box:isSelected() and cross:isVisible(), true, "a click selects")
    tap(240, 160)
    expect_eq(box:isSelected() or cross:isVisible(), false, "a second click unselects")
    box:setSelected(true)
    expect_eq(table.concat(log, ","), "0,1", "selected, unselected; setSelected reports nothing")
    box:setEnabled(false)
    expect_eq(box:getRendererFrontCrossDisabled():isVisible() and not cross:isVisible(), true, "disabled cross")
    tap(240, 160)
    expect_eq(box:isSelected(), true, "a disabled box ignores clicks")
    box:removeFromParent()

    expect_eq(tolua.type(ccui.CheckBox:create(BACK, "", CROSS, "", "")), "ccui.CheckBox", "five images")
    expect_error(function() ccui.CheckBox:create(BACK) end, wrong("ccui.CheckBox:create", 1, 2, BARE), "create count")
    expect_error(function() box:loadTextures(BACK) end, wrong("ccui.AbstractCheckButton:loadTextures", 1, 5),
        "loadTextures count")
    local copy = box:clone()
    expect_eq(tolua.type(copy) .. " " .. tostring(copy:isSelected()) .. " " .. wh(copy:getContentSize()),
        "ccui.CheckBox true 30,30", "clone")
end

-- Three radio buttons in a group, at GL x 100, 200, 300.
local function radio_group()
    local group = ccui.RadioButtonGroup:create()
    local buttons, log = {}, {}
    for i = 1, 3 do
        local b = ccui.RadioButton:create(BACK, CROSS)
        b:setPosition(100 * i, 160)
        b:addEventListener(function(button, code) log[#log + 1] = "b" .. i .. ":" .. code end)
        scene:addChild(b)
        group:addRadioButton(b)
        buttons[i] = b
    end
    group:addEventListener(function(button, index, code)
        log[#log + 1] = "group:" .. (button == buttons[index + 1] and index or "?") .. ":" .. code
    end)
    local function selected()
        local s = {}
        for i = 1, 3 do s[i] = buttons[i]:isSelected() and "x" or "." end
        return table.concat(s) .. " " .. group:getSelectedButtonIndex()
    end
    expect_eq(group:getNumberOfRadioButtons(), 3, "three buttons")
    expect_eq(selected(), "x.. 0", "the first added is selected")
    expect_eq(group:getRadioButtonByIndex(2), buttons[3], "by index")
    log = {}
    tap(300, 160)
    expect_eq(selected(), "..x 2", "a click moves the selection")
    expect_eq(table.concat(log, " "), "b1:1 b3:0 group:2:0", "events in order")
    log = {}
    tap(300, 160)
    expect_eq(selected() .. " " .. #log, "..x 2 0", "the selected one stays, silently")

    -- By index, by button, without event; nil and strings.
    group:setSelectedButton(1)
    expect_eq(selected(), ".x. 1", "by index")
    group:setSelectedButton(buttons[1])
    expect_eq(selected(), "x.. 0", "by button")
    log = {}
    group:setSelectedButtonWithoutEvent(2)
    expect_eq(selected() .. " " .. table.concat(log, " "), "..x 2 b1:1 b3:0", "no group event")
    group:setSelectedButton(nil)
    expect_eq(selected(), "..x 2", "nil cannot clear a group that needs a selection")
    group:setSelectedButton(7)
    expect_eq(selected(), "..x 2", "an index out of range is ignored")
    expect_error(function() group:setSelectedButton("x") end, wrong("ccui.RadioButtonGroup:setSelectedButton", 1, 1),
        "a string")
    group:setAllowedNoSelection(true)
    tap(300, 160)
    expect_eq(selected(), "... -1", "with no selection allowed a click unselects")
    group:setAllowedNoSelection(false)
    expect_eq(selected(), "x.. 0", "needing a selection again selects the first")

    -- A button in one group only; removing the selected one selects the first left.
    local other = ccui.RadioButtonGroup:create()
    other:addRadioButton(buttons[2])
    expect_eq(other:getNumberOfRadioButtons(), 0, "a button of another group is refused")
    group:removeRadioButton(buttons[1])
    expect_eq(group:getNumberOfRadioButtons() .. " " .. tostring(buttons[1]:isSelected()), "2 false", "removed")
    expect_eq(group:getSelectedButtonIndex() .. " " .. tostring(buttons[2]:isSelected()), "0 true", "next selected")
    group:removeAllRadioButtons()
    expect_eq(group:getNumberOfRadioButtons() .. " " .. group:getSelectedButtonIndex(), "0 -1", "emptied")
    other:addRadioButton(buttons[2])
    expect_eq(other:getNumberOfRadioButtons(), 1, "free to join another group")

    -- Alone, a radio button only selects.
    local lone = buttons[1]
    lone:setSelected(false)
    tap(100, 160)
    tap(100, 160)
    expect_eq(lone:isSelected(), true, "a lone radio button stays selected")
    for i = 1, 3 do buttons[i]:removeFromParent() end
    expect_error(function() ccui.RadioButton:create(BACK) end, wrong("ccui.RadioButton:create", 1, 2, BARE), "count")
    expect_error(function() ccui.RadioButtonGroup:create(1) end,
        wrong("ccui.RadioButtonGroup:create", 1, 0, "%s has wrong number of arguments: %d, was expecting %d\n "), "count")
end

check_box()
radio_group()
test_done()
