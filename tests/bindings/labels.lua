-- Labels from Lua: real layout with FreeType (content size, wrapping,
-- alignment, line height), a bitmap font measured from its .fnt, char maps,
-- letters, effects, atlas labels, and the exact texts of the label bindings.
-- FIXTURES holds bm.fnt (A = 7, B = 8, space = 3, kerning A-B = -1, line
-- height 12, size 10), digits.png (8 x 2 cells of 2 x 2) and digits.plist.
local FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local function instance_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", message, given, expected)
end
local function static_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", message, given, expected)
end
local function bare_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", message, given, expected)
end
local function invalid(binding)
  return "invalid arguments in function '" .. binding .. "'"
end

local function system_font_layout()
  local short = cc.Label:createWithSystemFont("Hi", "Arial", 20)
  local long = cc.Label:createWithSystemFont("Hi there, a longer line", "Arial", 20)
  local w1, w2 = short:getContentSize().width, long:getContentSize().width
  expect_true(w1 > 0 and w2 > w1 * 3, string.format("width grows with the text (%g, %g)", w1, w2))
  local h = short:getContentSize().height
  expect_true(h >= 20 and h < 30, "one line of a 20 px font, got " .. h)
  expect_eq(short:getStringNumLines(), 1, "one line")
  expect_eq(short:getDimensions().width, 0, "no dimensions given")
  expect_eq(short:getHorizontalAlignment(), 0, "left by default")
  expect_eq(short:getVerticalAlignment(), 0, "top by default")

  long:setString("one\ntwo\nthree")
  expect_eq(long:getStringNumLines(), 3, "line breaks")
  expect_eq(long:getContentSize().height, 3 * h, "three lines tall")
  long:setLineSpacing(4)
  expect_eq(long:getContentSize().height, 3 * h + 8, "line spacing between lines")
  long:setLineHeight(30)
  expect_eq(long:getLineHeight(), 30, "line height set")
  expect_eq(long:getContentSize().height, 90 + 8, "set line height")
  expect_eq(long:getStringLength(), 13, "characters")

  -- Wrapping at a width: the dimensions' width, or the maximum line width.
  local text = "the quick brown fox jumps over the lazy dog"
  local wrapped = cc.Label:createWithSystemFont(text, "Arial", 20, {width = 100, height = 0})
  expect_eq(wrapped:getContentSize().width, 100, "width of the dimensions")
  expect_true(wrapped:getStringNumLines() >= 4, "wraps at 100 px, got " .. wrapped:getStringNumLines())
  wrapped:enableWrap(false)
  expect_eq(wrapped:getStringNumLines(), 1, "no wrap")
  expect_eq(wrapped:isWrapEnabled(), false, "wrap flag")
  local free = cc.Label:createWithSystemFont(text, "Arial", 20)
  local one_line = free:getContentSize().width
  free:setMaxLineWidth(one_line / 2)
  expect_true(free:getStringNumLines() >= 2, "maximum line width breaks the text")
  expect_true(free:getContentSize().width <= one_line / 2, "lines fit the maximum")

  -- Alignment moves the letters inside fixed dimensions.
  local aligned = cc.Label:createWithSystemFont("ab", "Arial", 20, {width = 200, height = 100}, 0, 0)
  local left_x = aligned:getLetter(0):getPositionX()
  aligned:setAlignment(2)
  expect_eq(aligned:getVerticalAlignment(), 0, "one-argument setAlignment keeps the vertical alignment")
  expect_eq(aligned:getHorizontalAlignment(), 2, "right")
  local right_x = aligned:getLetter(0):getPositionX()
  expect_true(right_x > left_x + 150, string.format("right-aligned letter moved (%g -> %g)", left_x, right_x))
  local top_y = aligned:getLetter(0):getPositionY()
  aligned:setAlignment(2, 2)
  expect_true(aligned:getLetter(0):getPositionY() < top_y, "bottom-aligned letter is lower")
end

local function ttf_labels()
  local label
  expect_eq(rawget(debug.getregistry()["cc.Label"], "new"), nil, "cc.Label registers no new")
  label = cc.Label:create()
  expect_eq(label:getFontAtlas(), nil, "no atlas without a font")
  expect_true(label:initWithTTF({fontFilePath = FONT, fontSize = 24}, "Hello", 1, 0), "configuration form")
  expect_true(rawequal(label:getFontAtlas(), label), "an atlas that has no Lua type yields self")
  local config = label:getTTFConfig()
  expect_eq(config.fontFilePath, FONT, "config font")
  expect_eq(config.fontSize, 24, "config size")
  expect_eq(label:getHorizontalAlignment(), 1, "centre from initWithTTF")
  local w = label:getContentSize().width
  expect_true(w > 40, "measured TTF text, got " .. w)
  expect_true(label:initWithTTF("Hello", FONT, 48), "font-file form")
  expect_true(label:getContentSize().width > 1.8 * w, "a bigger font measures wider")
  expect_eq(label:initWithTTF("Hello", "no such font.ttf", 12), false, "a missing font file fails")
  expect_eq(label:setTTFConfig({fontFilePath = "no such font.ttf"}), false, "setTTFConfig of a missing file")
  expect_error(function() label:initWithTTF({}, "x", "left") end, instance_form("cc.Label:initWithTTF", 3, 3),
               "configuration, text and a non-numeric string")

  -- Effects are stored.
  label:enableShadow()
  expect_eq(label:isShadowEnabled(), true, "shadow")
  local offset = label:getShadowOffset()
  expect_eq(offset.width .. "," .. offset.height, "2,-2", "default offset")
  expect_eq(label:getShadowBlurRadius(), 0, "default blur")
  expect_eq(label:getShadowColor().a, 1, "opaque black shadow")
  label:enableOutline({r = 255, g = 0, b = 0, a = 255})
  expect_eq(label:getOutlineSize(), -1, "outline size -1 when left out")
  expect_eq(label:getLabelEffectType(), 1, "outline effect")
  expect_eq(label:getEffectColor().r, 1, "outline colour")
  label:enableOutline({r = 0, g = 0, b = 0, a = 255}, 2)
  expect_eq(label:getTTFConfig().outlineSize, 2, "a TTF outline changes the configuration")
  label:enableGlow({r = 0, g = 255, b = 0, a = 255})
  expect_eq(label:getLabelEffectType(), 3, "glow")
  label:disableEffect(3)
  expect_eq(label:getLabelEffectType(), 0, "glow off")
  label:disableEffect()
  expect_eq(label:isShadowEnabled(), false, "all effects off")
  expect_error(function() label:disableEffect({}) end, instance_form("cc.Label:disableEffect", 1, 0), "table effect")
end

local function bitmap_fonts()
  local label = cc.Label:createWithBMFont(FIXTURES .. "bm.fnt", "AB")
  expect_eq(tolua.type(label), "cc.Label", "BMFont label")
  expect_eq(label:getContentSize().width, 14, "advances with kerning: 7 + 8 - 1")
  expect_eq(label:getContentSize().height, 12, "line height of the .fnt")
  expect_eq(label:getBMFontFilePath(), FIXTURES .. "bm.fnt", "font path")
  expect_eq(label:getBMFontSize(), 10, "size of the .fnt")
  label:setString("AB AB\nA")
  expect_eq(label:getContentSize().width, 31, "widest line: 14 + 3 + 14")
  expect_eq(label:getContentSize().height, 24, "two lines")
  label:setBMFontSize(20)
  expect_eq(label:getContentSize().width, 62, "scaled to the requested size")
  label:setBMFontSize(10)
  label:setString("AB AB AB")
  label:setMaxLineWidth(32)
  expect_eq(label:getStringNumLines(), 2, "wraps at spaces")
  label:setLineBreakWithoutSpace(true)
  expect_eq(label:getStringNumLines(), 2, "breaks inside words too")
  expect_eq(label:getContentSize().width, 31, "lines filled up to the width")
  expect_eq(label:getLetter(2), nil, "no letter for a space")
  expect_eq(label:getLetter(99), nil, "no letter past the text")
  local letter = label:getLetter(1)
  expect_eq(tolua.type(letter), "cc.LabelLetter", "letter type")
  expect_true(rawequal(label:getLetter(1), letter), "the same letter again")
  expect_true(rawequal(letter:setVisible(false), letter), "LabelLetter:setVisible")
  expect_eq(letter:isVisible(), false, "letter hidden")
  -- A letter a script takes off the label is not handed out again.
  local elsewhere = cc.Node:create()
  local takings = {
    removeFromParent = function(l) l:removeFromParent() end,
    removeChild = function(l) label:removeChild(l) end,
    moved = function(l) l:removeFromParent() elsewhere:addChild(l) end,
  }
  for name, take in pairs(takings) do
    local taken = label:getLetter(0)
    take(taken)
    local again = label:getLetter(0)
    expect_true(not rawequal(again, taken), name .. ": a new letter")
    expect_eq(again:getParent(), label, name .. ": on the label")
  end
  expect_eq(#elsewhere:getChildren(), 1, "the moved letter stays where it went")
  expect_eq(cc.Label:createWithBMFont("missing.fnt", "x"), nil, "missing font file")
  expect_eq(label:setBMFontFilePath(FIXTURES .. "bm.fnt", {x = 0, y = 0}, 5), true, "setBMFontFilePath")
  expect_eq(label:getBMFontSize(), 5, "font size given")
  expect_error(function() cc.Label:createWithBMFont(FIXTURES .. "bm.fnt", "x", 0, 0, {x = 0, y = 0}, 1) end,
               static_form("cc.Label:createWithBMFont", 6, 2), "six arguments")
  expect_error(function() cc.Label:createWithBMFont(FIXTURES .. "bm.fnt", "x", "left") end,
               invalid("lua_cc_Label_createWithBMFont"), "a failing reader")
end

local function char_maps()
  local texture = cc.Director:getInstance():getTextureCache():addImage(FIXTURES .. "digits.png")
  local by_texture = cc.Label:createWithCharMap(texture, 2, 2, 48)
  by_texture:setString("0123")
  expect_eq(by_texture:getContentSize().width, 8, "texture form: four cells")
  local by_file = cc.Label:createWithCharMap(FIXTURES .. "digits.png", 2, 2, 48)
  by_file:setString("12")
  expect_eq(by_file:getContentSize().width .. "x" .. by_file:getContentSize().height, "4x2", "file form")
  local by_plist = cc.Label:createWithCharMap(FIXTURES .. "digits.plist")
  by_plist:setString("123")
  expect_eq(by_plist:getContentSize().width, 6, "description form")
  expect_eq(cc.Label:createWithCharMap("missing.png", 2, 2, 48), nil, "missing texture")
  expect_error(function() cc.Label:createWithCharMap("a", 2) end,
               bare_form("cc.Label:createWithCharMap", 2, 1), "two arguments")
  expect_true(by_file:setCharMap(FIXTURES .. "digits.plist"), "setCharMap")

  local atlas = cc.LabelAtlas:_create("0123", FIXTURES .. "digits.png", 2, 2, 48)
  expect_eq(tolua.type(atlas), "cc.LabelAtlas", "atlas label")
  expect_eq(atlas:getString(), "0123", "text")
  expect_eq(atlas:getContentSize().width, 8, "atlas width")
  expect_eq(atlas:getQuadsToDraw(), 4, "one quad a character")
  atlas:setString("012345")
  expect_eq(atlas:getQuadsToDraw(), 6, "quads follow the text")
  local described = cc.LabelAtlas:_create("77", FIXTURES .. "digits.plist")
  expect_eq(described:getContentSize().width, 4, "description file")
  local registry = debug.getregistry()
  expect_eq(rawget(registry["cc.LabelAtlas"], "create"), nil, "no create of its own")
  expect_true(rawequal(atlas.create, rawget(registry["cc.AtlasNode"], "create")), "create is the atlas node's")
  local plain = cc.LabelAtlas:new()
  expect_true(plain:initWithString("5", texture, 2, 2, 48), "texture form after the file form failed")
  expect_error(function() cc.LabelAtlas:_create("1") end, bare_form("cc.LabelAtlas:create", 1, 2), "one argument")
  expect_error(function() plain:initWithString("1") end, instance_form("cc.LabelAtlas:initWithString", 1, 5),
               "initWithString error names 5")
end

local function system_font_texts()
  expect_error(function() cc.Label:createWithSystemFont("a", "b", "big") end,
               invalid("lua_cc_Label_createWithSystemFont"), "non-number size")
  expect_error(function() cc.Label:createWithSystemFont("a", "b") end,
               static_form("cc.Label:createWithSystemFont", 2, 3), "two arguments")
  local label = cc.Label:createWithSystemFont("a", "b", 12)
  expect_eq(label:getSystemFontName(), "b", "font name")
  expect_eq(label:getSystemFontSize(), 12, "font size")
  expect_eq(label:getFontAtlas(), nil, "system font labels have no atlas")
  local blend = label:getBlendFunc()
  expect_true(blend.src ~= nil and blend.dst ~= nil, "blend table")
  label:setTextColor({r = 1, g = 2, b = 3, a = 4})
  expect_eq(label:getTextColor().b, 3, "text colour")
  label:setOverflow(3)
  expect_eq(label:getOverflow(), 3, "overflow")
end

system_font_layout()
ttf_labels()
bitmap_fonts()
char_maps()
system_font_texts()
test_done()
