-- The two older label classes: the legacy convention (failing readers end
-- the call without a value, operations without result return nothing),
-- their counts and texts, the create defaults, and their type names.
-- FIXTURES holds bm.fnt.
local function instance_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", message, given, expected)
end
local function bare_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", message, given, expected)
end
local function static_form(message, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", message, given, expected)
end

local function system_font_labels()
  local label = cc.LabelTTF:create("Hi", "Arial", 20)
  expect_eq(tolua.type(label), "cc.LabelTTF", "type")
  local dims = label:getDimensions()
  expect_eq(dims.width .. "x" .. dims.height, "0x0", "create: no dimensions")
  expect_eq(label:getHorizontalAlignment(), 1, "create passes alignment 1")
  expect_eq(label:getVerticalAlignment(), 0, "vertical 0")
  expect_true(label:getContentSize().width > 0, "measured")
  expect_eq(label:initWithString("Hi", "Arial", 20), true, "initWithString")
  expect_eq(label:getHorizontalAlignment(), 0, "initWithString passes 0")
  expect_eq(cc.LabelTTF:create():getString(), "", "create without arguments")

  expect_eq(select("#", label:setString(5)), 0, "no value from a setter")
  expect_eq(label:getString(), "5", "a number as text")
  label:setString(nil)
  expect_eq(label:getString(), "", "nil as the empty text")
  label:setString("kept")
  expect_eq(select("#", label:setString({})), 0, "a failing reader: nothing")
  expect_eq(label:getString(), "kept", "and nothing done")
  expect_eq(select("#", label:initWithString("a", "b", "c")), 0, "an initialiser that fails to read: no value")
  expect_true(not pcall(function() label:setFontSize(12):setString("x") end), "chaining on nothing")
  label:setFontSize(30)
  expect_eq(label:getFontSize(), 30, "font size")
  label:enableShadow({width = 1, height = -1}, 0.5, 2)
  expect_eq(label:getTextDefinition().shadowEnabled, true, "shadow in the definition")
  label:disableShadow(false)
  expect_eq(label:getTextDefinition().shadowEnabled, false, "disabled")
  label:enableStroke({r = 1, g = 2, b = 3}, 2)
  expect_eq(label:getTextDefinition().strokeEnabled, true, "stroke")
  label:setFontFillColor({r = 9, g = 8, b = 7})
  expect_eq(label:getTextDefinition().fontFillColor.r, 9, "fill colour")
  local def = label:getTextDefinition()
  local other = cc.LabelTTF:createWithFontDefinition("def", def)
  expect_eq(other:getFontSize(), 30, "created from a definition")

  expect_error(function() cc.LabelTTF:create("x") end, bare_form("cc.LabelTTF:create", 1, 3), "create(x)")
  expect_error(function() cc.LabelTTF:create("x", "y", "big") end, bare_form("cc.LabelTTF:create", 3, 3),
               "create with a failing reader")
  expect_error(function() label:setString() end, instance_form("cc.LabelTTF:setString", 0, 1), "no text")
  expect_error(function() cc.LabelTTF:createWithFontDefinition("x") end,
               static_form("cc.LabelTTF:createWithFontDefinition", 1, 2), "createWithFontDefinition")
  expect_error(function() label:setBlendFunc(5) end, "invalid arguments in function 'lua_cc_LabelTTF_setBlendFunc'",
               "setBlendFunc reader")
  expect_eq(select("#", label:setBlendFunc({src = 1, dst = 0})), 0, "setBlendFunc: no value")
  expect_eq(label:getBlendFunc().src, 1, "blend set")
end

local function bitmap_font_labels()
  local label = cc.LabelBMFont:create("AB", FIXTURES .. "bm.fnt")
  expect_eq(tolua.type(label), "cc.LabelBMFont", "type")
  expect_eq(label:getContentSize().width, 14, "measured from the .fnt")
  expect_eq(label:getFntFile(), FIXTURES .. "bm.fnt", "font file")
  expect_eq(select("#", label:setWidth(100)), 0, "setWidth returns no value")
  expect_true(not pcall(function() label:setWidth(100):setString("x") end), "so chaining fails")
  expect_eq(tolua.type(label:getLetter(0)), "cc.LabelLetter", "a letter sprite")
  expect_eq(label:getLetter(7), nil, "no letter")
  expect_eq(select("#", label:getLetter("a")), 0, "a failing reader gives no value")
  expect_eq(cc.LabelBMFont:create():getString(), "", "create without arguments")
  expect_eq(cc.LabelBMFont:create("x", "missing.fnt"), nil, "a missing font: nil")
  expect_error(function() cc.LabelBMFont:create("x") end, bare_form("cc.LabelBMFont:create", 1, 2), "one argument")
  local plain = cc.LabelBMFont:new()
  expect_eq(plain:initWithString("A", FIXTURES .. "bm.fnt", 0, 1), true, "initWithString with alignment")
  expect_eq(plain:getContentSize().width, 7, "one letter")
end

local function constructor_counts()
  for _, class in ipairs({"LabelTTF", "LabelBMFont"}) do
    expect_error(function() cc[class]:new(1) end, instance_form("cc." .. class .. ":new", 1, 0),
                 class .. ":new names the Lua method")
  end
end

local function wrong_receivers()
  local node = cc.Node:create()
  expect_error(function() cc.LabelTTF.getString(node) end,
               "cc.LabelTTF:getString: self is not a valid cc.LabelTTF object", "receiver checked")
end

-- The inner label is held by its label: taken out of the children by
-- removeAllChildren and let go by the frame's pool, it still takes the text.
local function inner_label_held()
  local makers = {
    {"LabelTTF", function() return cc.LabelTTF:create("hello", "Arial", 12) end},
    {"LabelBMFont", function() return cc.LabelBMFont:create("AB", FIXTURES .. "bm.fnt") end},
  }
  for _, maker in ipairs(makers) do
    local label = maker[2]()
    label:retain()
    label:removeAllChildren()
    expect_eq(label:getChildrenCount(), 0, maker[1] .. ": the inner label left the children")
    cc.Director:getInstance():mainLoop(1 / 60)
    collectgarbage("collect")
    label:setString("BA")
    expect_eq(label:getString(), "BA", maker[1] .. ": setString after removeAllChildren")
    expect_true(label:getContentSize().width > 0, maker[1] .. ": the new text is measured")
    label:release()
  end
end

system_font_labels()
bitmap_font_labels()
inner_label_held()
constructor_counts()
wrong_receivers()
test_done()
