-- A text field's cursor, read back from the frame: with the cursor on, an
-- attached field draws the cursor character at the cursor's position; off,
-- or detached, the text alone. The field's left edge stays at x = 100, so
-- the cursor at the end widens the ink to the right. Frame coordinates of
-- touches: y down, GL y = 320 - y.

-- The leftmost and rightmost lit columns around the field (-1 when none).
local function ink()
    local left, right = -1, -1
    for x = 90, 260 do
        for y = 140, 180 do
            local r = input.pixel(x, y)
            if r > 128 then
                if left < 0 then left = x end
                right = x
                break
            end
        end
    end
    return left, right
end

local function drawn(text, cursor_on, attach, position, char)
    local field = ccui.TextField:create("", "Sans", 24)
    field:setAnchorPoint({x = 0, y = 0.5})
    field:setPosition(100, 160)
    field:setString(text)
    -- Touches hit 60 x 40 around the field's middle, empty or not.
    field:setTouchAreaEnabled(true)
    field:setTouchSize({width = 60, height = 40})
    if char then field:setCursorChar(string.byte(char)) end
    field:setCursorEnabled(cursor_on)
    scene:addChild(field)
    if attach then
        input.touch("began", 1, 102, 160)
        input.touch("ended", 1, 102, 160)
        expect_true(field:getAttachWithIME(), "a click attaches")
    end
    if position then field:setCursorPosition(position) end
    input.frames(1)
    local left, right = ink()
    local shown = field:getVirtualRenderer():getString()
    field:removeFromParent()
    return left, right, shown
end

local base_left, base_right = drawn("ab", false, false)
expect_true(base_left >= 100 and base_right > base_left, string.format("the text is drawn: %d..%d", base_left, base_right))

-- {what, text, cursor on, attached, position, character, wider to the right, shown}
local cases = {
    {"cursor off, attached", "ab", false, true, nil, nil, false, "ab"},
    {"cursor on, not attached", "ab", true, false, nil, nil, false, "ab"},
    {"cursor on, attached, at the end", "ab", true, true, nil, nil, true, "ab|"},
    {"a cursor character of its own", "ab", true, true, nil, "_", true, "ab_"},
    {"inside the text", "ab", true, true, 1, nil, true, "a|b"},
}
for _, case in ipairs(cases) do
    local what, text, on, attach, position, char, wider, want = unpack(case)
    local left, right, shown = drawn(text, on, attach, position, char)
    if wider then
        expect_true(right > base_right + 3,
            string.format("%s: the ink reaches %d, the text alone %d", what, right, base_right))
    else
        expect_true(math.abs(right - base_right) <= 1,
            string.format("%s: the ink reaches %d, the text alone %d", what, right, base_right))
    end
    expect_eq(shown, want, what .. ": the label's text")
end

-- An empty attached field with the cursor on shows the cursor alone.
local left, right = drawn("", true, true)
expect_true(left >= 100 and right >= left, string.format("an empty field's cursor is drawn: %d..%d", left, right))
local none_left = drawn("", false, true)
expect_eq(none_left, -1, "an empty field without the cursor draws nothing")

test_done()
