-- The gray state, read back from the frame: a nine-slice sprite in state 1
-- draws its picture's luminance, in state 0 its colours; a disabled button
-- without a disabled picture shows its normal picture gray.

local function expect_colour(x, y, want, what)
    local r, g, b = input.pixel(x, y)
    local ok = math.abs(r - want[1]) <= 3 and math.abs(g - want[2]) <= 3 and math.abs(b - want[3]) <= 3
    expect_true(ok, string.format("%s: got %d,%d,%d, want %d,%d,%d", what, r, g, b, want[1], want[2], want[3]))
end

-- Luminance weights 0.299, 0.587, 0.114 of full red, green and blue.
local cases = {
    {"red", {255, 0, 0}, 76},
    {"green", {0, 255, 0}, 150},
    {"blue", {0, 0, 255}, 29},
}
for _, case in ipairs(cases) do
    local name, colour, gray = case[1], case[2], case[3]
    local path = image(name .. ".png", 8, 8, colour[1], colour[2], colour[3])
    local sprite = ccui.Scale9Sprite:create(path)
    sprite:setPreferredSize({width = 40, height = 40})
    sprite:setPosition(100, 100)
    scene:addChild(sprite)
    input.frames(1)
    expect_colour(100, 100, colour, name .. " in the normal state")
    sprite:setState(1)
    input.frames(1)
    input.save_frame("scale9_gray_" .. name .. ".png")
    expect_colour(100, 100, {gray, gray, gray}, name .. " in the gray state")
    expect_colour(85, 85, {gray, gray, gray}, name .. " gray in a corner slice too")
    sprite:setState(0)
    input.frames(1)
    expect_colour(100, 100, colour, name .. " back in colour")
    sprite:removeFromParent()
end

local button = ccui.Button:create(image("button.png", 8, 8, 255, 0, 0))
button:setScale9Enabled(true)
button:setContentSize({width = 40, height = 40})
button:setPosition({x = 200, y = 100})
scene:addChild(button)
input.frames(1)
expect_colour(200, 100, {255, 0, 0}, "an enabled button")
button:setEnabled(false)
input.frames(1)
expect_colour(200, 100, {76, 76, 76}, "a disabled button")
button:setEnabled(true)
input.frames(1)
expect_colour(200, 100, {255, 0, 0}, "enabled again")
button:removeFromParent()

test_done()
