-- Controls on touches the GL view dispatches (frame coordinates, y down:
-- GL y = 320 - y), their control events through registerControlEventHandler
-- and the texts of its wrong counts.
local TOUCH_DOWN, DRAG_INSIDE, DRAG_OUTSIDE, DRAG_ENTER, DRAG_EXIT = 1, 2, 4, 8, 16
local UP_INSIDE, UP_OUTSIDE, CANCEL, VALUE_CHANGED = 32, 64, 128, 256
local NORMAL, HIGHLIGHTED, DISABLED = 1, 2, 4

local function tap(x, y)
  input.touch("began", 1, x, 320 - y)
  input.touch("ended", 1, x, 320 - y)
end

local function recorder(control, mask)
  local seen = {}
  control:registerControlEventHandler(function(sender, events)
    expect_true(sender == control, "the handler receives its control")
    seen[#seen + 1] = events
  end, mask)
  return seen
end

-- Button: per-state title and colour, the touch cycle, the pushed flag.
local button = cc.ControlButton:create("go", "Arial", 12)
button:setPosition({x = 100, y = 100})
scene:addChild(button)
button:setTitleForState("pressed", HIGHLIGHTED)
button:setTitleColorForState({r = 255, g = 0, b = 0}, HIGHLIGHTED)
local seen = recorder(button, TOUCH_DOWN + DRAG_ENTER + DRAG_EXIT + UP_INSIDE + UP_OUTSIDE + CANCEL)
expect_eq(button:getCurrentTitle(), "go", "normal title")
input.touch("began", 1, 100, 220)
expect_true(button:isPushed(), "pushed while touched")
expect_eq(button:getState(), HIGHLIGHTED, "highlighted while touched")
expect_eq(button:getCurrentTitle(), "pressed", "highlighted title")
expect_eq(button:getCurrentTitleColor().r, 255, "highlighted colour")
input.touch("moved", 1, 400, 20)
input.touch("moved", 1, 101, 220)
input.touch("ended", 1, 101, 220)
expect_eq(table.concat(seen, ","), table.concat({TOUCH_DOWN, DRAG_EXIT, DRAG_ENTER, UP_INSIDE}, ","), "touch cycle")
expect_true(not button:isPushed(), "released")
expect_eq(button:getCurrentTitle(), "go", "normal title again")
input.touch("began", 2, 100, 220)
input.touch("ended", 2, 300, 20)
expect_eq(seen[#seen], UP_OUTSIDE, "released outside")
input.touch("began", 3, 100, 220)
input.touch("cancelled", 3, 100, 220)
expect_eq(seen[#seen], CANCEL, "cancelled")
expect_eq(button:getTitleForState(DISABLED), "go", "a state without its own title has the normal one")

-- Every event of the mask is filed; unregistering takes only the lowest bit
-- of its mask, and the events left still reach the function.
expect_true(ext.handler(button, 7) ~= 0, "touch down filed")
local up = ext.handler(button, 7 + 5)
expect_true(up ~= 0, "touch up inside filed")
expect_eq(ext.handler(button, 7 + 1), 0, "drag inside was not in the mask")
button:unregisterControlEventHandler(TOUCH_DOWN + UP_INSIDE)
expect_eq(ext.handler(button, 7), 0, "touch down removed")
expect_eq(ext.handler(button, 7 + 5), up, "touch up inside kept")
local count = #seen
tap(100, 100)
expect_eq(#seen, count + 1, "one event after unregistering touch down")
expect_eq(seen[#seen], UP_INSIDE, "... touch up inside")
button:setEnabled(false)
tap(100, 100)
expect_eq(#seen, count + 1, "a disabled button takes no touch")
expect_eq(button:getState(), DISABLED, "disabled state")

expect_error(function() button:registerControlEventHandler(function() end) end,
  "cc.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2\n",
  "register count")
expect_error(function() button:unregisterControlEventHandler() end,
  "cc.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n",
  "unregister count")
expect_error(function() cc.ControlButton:create("title", "Arial", true) end,
  "cc.ControlButton:create has wrong number of arguments: 3, was expecting 3", "no create signature fits")
expect_error(function() cc.ControlButton:create("title") end,
  "cc.ControlButton:create has wrong number of arguments: 1, was expecting 3", "one string")

-- Slider: the value follows the touch along the track and stays in range.
local slider = cc.ControlSlider:create(ext.sprite(200, 20), ext.sprite(200, 20), ext.sprite(20, 20))
slider:setPosition({x = 240, y = 160})
scene:addChild(slider)
slider:setMaximumValue(10)
local values = {}
slider:registerControlEventHandler(function() values[#values + 1] = slider:getValue() end, VALUE_CHANGED)
input.touch("began", 4, 240, 160)
expect_eq(slider:getValue(), 5, "middle of the track")
input.touch("moved", 4, 190, 160)
input.touch("ended", 4, 190, 160)
expect_eq(slider:getValue(), 2.5, "a quarter of the track")
expect_true(#values >= 2, "value-changed events")
slider:setValue(20)
expect_eq(slider:getValue(), 10, "clamped to the maximum")
slider:setMaximumAllowedValue(8)
slider:setValue(9)
expect_eq(slider:getValue(), 8, "clamped to the allowed maximum")
expect_error(function() cc.ControlSlider:create(1, 2, 3, 4, 5) end,
  "cc.ControlSlider:create has wrong number of arguments: 5, was expecting 4", "five arguments")

-- Stepper (80 x 30 around its position): left half steps down, right half
-- up; wrapping; auto-repeat while held.
local stepper = cc.ControlStepper:create(ext.sprite(40, 30), ext.sprite(40, 30))
stepper:setPosition({x = 100, y = 250})
scene:addChild(stepper)
local steps = recorder(stepper, VALUE_CHANGED)
tap(120, 250)
expect_eq(stepper:getValue(), 1, "plus")
tap(80, 250)
expect_eq(stepper:getValue(), 0, "minus")
tap(80, 250)
expect_eq(stepper:getValue(), 0, "no step below the minimum")
stepper:setValue(0.1)
expect_eq(stepper:getValue(), 0.1, "double-precision value")
stepper:setMaximumValue(3)
stepper:setWraps(true)
stepper:setValue(3)
tap(120, 250)
expect_eq(stepper:getValue(), 0, "wraps past the maximum")
stepper:setMaximumValue(100)
stepper:setWraps(false)
input.touch("began", 5, 120, 70)
input.frames(60)
input.touch("ended", 5, 120, 70)
local held = stepper:getValue()
expect_true(held > 3, "auto-repeat stepped while held: " .. held)
input.frames(30)
expect_eq(stepper:getValue(), held, "auto-repeat stops on release")
expect_true(#steps >= 5, "value-changed events of the stepper")

-- Switch: a tap toggles, a drag decides by where it ends; both setOn forms.
local switch = cc.ControlSwitch:create(ext.sprite(60, 30), ext.sprite(60, 30), ext.sprite(60, 30), ext.sprite(30, 30))
switch:setPosition({x = 300, y = 250})
scene:addChild(switch)
local flips = recorder(switch, VALUE_CHANGED)
expect_true(switch:isOn(), "on at first")
tap(300, 250)
expect_true(not switch:isOn(), "a tap turns it off")
expect_true(not switch:hasMoved(), "a tap has not moved")
input.touch("began", 6, 280, 70)
input.touch("moved", 6, 320, 70)
input.touch("ended", 6, 325, 70)
expect_true(switch:isOn(), "dragged to the on side")
expect_true(switch:hasMoved(), "moved")
switch:setOn(false)
switch:setOn(true, true)
expect_eq(#flips, 4, "value-changed events of the switch")
-- (A handler called inside a binding empties the Lua stack: the returns
-- are checked on a switch without one.)
local quiet = cc.ControlSwitch:create(ext.sprite(60, 30), ext.sprite(60, 30), ext.sprite(60, 30), ext.sprite(30, 30))
expect_true(quiet:setOn(false) == quiet, "setOn with one flag returns the switch")
expect_true(quiet:setOn(true, true) == quiet, "setOn with two flags returns the switch")
expect_error(function() quiet:setOn("a", "b", "c") end,
  "cc.ControlSwitch:setOn has wrong number of arguments: 3, was expecting 2 \n", "setOn count")

-- Potentiometer arithmetic: turning clockwise raises the value.
local dial = cc.ControlPotentiometer:new()
expect_eq(dial:distanceBetweenPointAndPoint({x = 0, y = 0}, {x = 3, y = 4}), 5, "distance")
expect_eq(dial:angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
  {x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 0}, {x = 0, y = 1}), 90, "angle between lines")

-- Colour picker: its pickers move its colour and it sends value-changed.
local picker = cc.ControlColourPicker:create()
picker:setPosition({x = 240, y = 160})
scene:addChild(picker)
local changes = recorder(picker, VALUE_CHANGED)
tap(399, 234)
local colour = picker:getColor()
-- Saturation and brightness a little under 1 (the touch is a point inside).
expect_true(colour.r > 240 and colour.g < 5 and colour.b == colour.g, "red: " .. colour.r .. "," .. colour.g)
picker:getHuePicker():setHuePercentage(0.5)
colour = picker:getColor()
expect_eq(picker:getHuePicker():getHue(), 180, "hue from its percentage")
expect_true(colour.r < 5 and colour.g > 240 and colour.b == colour.g, "cyan after the hue moved")
expect_eq(#changes, 2, "one event per picker change")
expect_eq(tolua.type(picker:getcolourPicker()), "cc.ControlSaturationBrightnessPicker", "lower-case c")
test_done()
