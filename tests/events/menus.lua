-- Menus on injected touches: selection follows the touch, release activates
-- the item under it (its tap handler runs), disabled items and menus do
-- nothing; toggles cycle; item kinds and the exact texts of their bindings.
-- Frame coordinates: y down, GL y = 320 - y; the menu sits at the window's
-- centre (240, 160 in GL).
local function instance_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", message, given, expected)
end
local function static_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", message, given, expected)
end

local function box(w, h)
  return cc.LayerColor:create({r = 0, g = 0, b = 0, a = 255}, w, h)
end

local function sprite_item(tag, taps)
  local item = cc.MenuItemSprite:new()
  expect_true(item:initWithNormalSprite(box(100, 40), box(100, 40), box(100, 40), function() end), "sprite item")
  item:setTag(tag)
  item:registerScriptTapHandler(function(t) taps[#taps + 1] = t end)
  return item
end

local function tap(x, y)
  input.touch("began", 1, x, y)
  input.touch("ended", 1, x, y)
end

local function touches()
  local taps = {}
  local first, second = sprite_item(1, taps), sprite_item(2, taps)
  local menu = cc.Menu:new()
  expect_true(menu:initWithArray({first, second}), "menu of two")
  menu:alignItemsVerticallyWithPadding(10)
  expect_eq(first:getPositionY(), 25, "first item above the centre")
  expect_eq(second:getPositionY(), -25, "second below")
  local r = first:rect()
  expect_eq(r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height, "-50,5,100,40", "item rect in the menu")
  scene:addChild(menu)

  -- Frame y 135 is GL 185: the first item; frame y 185 is GL 135: the second.
  input.touch("began", 1, 240, 135)
  expect_eq(first:isSelected(), true, "selected on touch")
  expect_eq(first:getSelectedImage():isVisible(), true, "selected image shown")
  expect_eq(first:getNormalImage():isVisible(), false, "normal image hidden")
  input.touch("ended", 1, 240, 135)
  expect_eq(table.concat(taps, ","), "1", "released on the item: activated")
  expect_eq(first:isSelected(), false, "unselected after release")

  input.touch("began", 1, 240, 135)
  input.touch("moved", 1, 460, 10)
  expect_eq(first:isSelected(), false, "moved off: unselected")
  input.touch("ended", 1, 460, 10)
  expect_eq(table.concat(taps, ","), "1", "released off the items: nothing")

  input.touch("began", 1, 240, 135)
  input.touch("moved", 1, 240, 185)
  expect_eq(second:isSelected(), true, "the touch moved to the second item")
  input.touch("ended", 1, 240, 185)
  expect_eq(table.concat(taps, ","), "1,2", "the second item activated")

  tap(10, 10)
  expect_eq(#taps, 2, "a touch beside the items")

  first:setEnabled(false)
  expect_eq(first:getDisabledImage():isVisible(), true, "disabled image shown")
  tap(240, 135)
  expect_eq(#taps, 2, "a disabled item is not activated")
  first:activate()
  expect_eq(#taps, 2, "nor by activate")
  first:setEnabled(true)
  menu:setEnabled(false)
  expect_eq(menu:isEnabled(), false, "menu disabled")
  tap(240, 135)
  expect_eq(#taps, 2, "a disabled menu ignores touches")
  menu:setEnabled(true)
  tap(240, 135)
  expect_eq(table.concat(taps, ","), "1,2,1", "enabled again")

  menu:alignItemsHorizontallyWithPadding(20)
  expect_eq(first:getPositionX() .. "," .. second:getPositionX(), "-60,60", "in a row")
  menu:alignItemsVertically()
  expect_eq(first:getPositionY(), 22.5, "default padding 5")
  menu:removeFromParent()
end

local function toggles()
  local taps = {}
  local a, b, c = sprite_item(1, {}), sprite_item(2, {}), sprite_item(3, {})
  local toggle = cc.MenuItemToggle:new()
  expect_true(toggle:initWithItem(a), "initWithItem")
  toggle:addSubItem(b)
  toggle:addSubItem(c)
  toggle:registerScriptTapHandler(function() taps[#taps + 1] = toggle:getSelectedIndex() end)
  expect_eq(toggle:getSelectedIndex(), 0, "first shown")
  toggle:activate()
  toggle:activate()
  expect_eq(table.concat(taps, ","), "1,2", "each activation moves on before the handler")
  toggle:activate()
  expect_eq(toggle:getSelectedIndex(), 0, "wraps around")
  expect_true(rawequal(toggle:getSelectedItem(), a), "selected item")
  toggle:setSelectedIndex(2)
  expect_true(rawequal(toggle:getSelectedItem(), c), "set index")
  toggle:setSelectedIndex(9)
  expect_eq(toggle:getSelectedIndex(), 2, "an index out of range changes nothing")
  toggle:setSubItems({b, a})
  expect_eq(toggle:getSelectedIndex(), 0, "new sub-items")
  expect_true(rawequal(toggle:getSelectedItem(), b), "first of the new list")
  toggle:setEnabled(false)
  toggle:activate()
  expect_eq(toggle:getSelectedIndex(), 0, "a disabled toggle stays")
  expect_eq(b:isEnabled(), false, "sub-items disabled with it")

  -- Through a menu tap.
  toggle:setEnabled(true)
  local menu = cc.Menu:new()
  menu:initWithArray({toggle})
  scene:addChild(menu)
  tap(240, 160)
  expect_eq(toggle:getSelectedIndex(), 1, "tapped toggle moved on")
  menu:removeFromParent()
end

local function item_kinds()
  local called = false
  local font_item = cc.MenuItemFont:new()
  expect_true(font_item:initWithString("Play", function() called = true end), "text and a function")
  expect_true(font_item:getContentSize().width > 0, "the label's size")
  font_item:activate()
  expect_eq(called, false, "the function is not stored")
  expect_eq(font_item:getString(), "Play", "label text")
  font_item:setString("Stop")
  expect_eq(tolua.type(font_item:getLabel()), "cc.Label", "a label")
  expect_eq(font_item:getLabel():getString(), "Stop", "label text set")
  local size = cc.MenuItemFont:getFontSize()
  cc.MenuItemFont:setFontSize(10)
  local small = cc.MenuItemFont:new()
  small:initWithString("Play", 0)
  expect_eq(small:getFontSizeObj(), 10, "new items take the font size")
  expect_true(small:getContentSize().width < font_item:getContentSize().width, "smaller font, narrower item")
  cc.MenuItemFont:setFontSize(size)
  cc.MenuItemFont:setFontName("Mono")
  expect_eq(cc.MenuItemFont:getFontName(), "Mono", "font name")
  small:setFontNameObj("Other")
  expect_eq(small:getFontNameObj(), "Other", "item font name")

  font_item:setEnabled(false)
  local grey = font_item:getDisabledColor()
  expect_eq(font_item:getColor().r, grey.r, "disabled colour")
  font_item:setEnabled(true)
  expect_eq(font_item:getColor().r, 255, "colour back")

  local png = os.tmpname() .. ".png"
  expect_true(input.write_png(png), "char map written")
  local atlas_item = cc.MenuItemAtlasFont:new()
  expect_true(atlas_item:initWithString("01", png, 1, 1, 304, 0), "start character 304 taken as 48")
  expect_eq(atlas_item:getString(), "01", "atlas text")
  os.remove(png)

  local image = cc.MenuItemImage:new()
  expect_true(image:init(), "init without images")
  expect_eq(image:getNormalImage(), nil, "no image")
  expect_true(image:initWithNormalImage("missing.png", "", "", 0), "unloadable files make no images")

  local sprite = cc.MenuItemSprite:new()
  expect_true(sprite:initWithNormalSprite(box(4, 4), box(4, 4), nil, "anything"), "nil disabled image")
  expect_eq(sprite:getDisabledImage(), nil, "null disabled image")
  local shown = sprite:getNormalImage()
  sprite:setDisabledImage(shown)
  expect_eq(sprite:getDisabledImage(), nil, "an image with a parent is refused")
  sprite:setNormalImage(box(6, 6))
  expect_eq(shown:getParent(), nil, "the replaced image left")
  expect_eq(sprite:getContentSize().width, 6, "the item takes the new image's size")

  local cases = {
    {function() cc.MenuItemFont:new():initWithString("x") end,
     instance_form("cc.MenuItemFont:initWithString", 1, 2), "text alone"},
    {function() sprite:initWithNormalSprite(box(1, 1), box(1, 1), box(1, 1)) end,
     instance_form("cc.MenuItemSprite:initWithNormalSprite", 3, 4), "three nodes"},
    {function() cc.MenuItemFont.setFontSize(20) end, static_form("cc.MenuItemFont:setFontSize", 0, 1),
     "static called as a plain function"},
    {function() cc.Menu:new():initWithArray(5) end, "invalid arguments in function 'lua_cc_Menu_initWithArray'",
     "a non-table item list"},
  }
  for _, case in ipairs(cases) do expect_error(case[1], case[2], case[3]) end
  expect_true(cc.Menu:new():initWithArray({}), "an empty item list")
end

touches()
toggles()
item_kinds()
test_done()
