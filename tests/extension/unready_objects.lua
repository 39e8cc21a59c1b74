-- Controls and widgets made with `new` are not initialised: they have none of
-- the parts (sprites, renderers, labels) their init makes. Every method of
-- each, its own and its bases', called on such an object with each argument
-- list below, either works or raises the binding's refusal, which names the
-- call; none may reach a part that is not there (a crash in the release
-- build, a report under the sanitizer), and after each call the object is
-- still there, of its class, with its children and size readable. A method's
-- calls follow one another on one object.
local classes = {
  cc.Control, cc.ControlButton, cc.ControlSlider, cc.ControlSwitch, cc.ControlStepper, cc.ControlPotentiometer,
  cc.ControlColourPicker, cc.ControlHuePicker, cc.ControlSaturationBrightnessPicker, cc.ScrollView, cc.TableView,
  cc.TableViewCell,
  ccui.Widget, ccui.Layout, ccui.RelativeBox, ccui.VBox, ccui.HBox, ccui.CheckBox, ccui.RadioButton,
  ccui.RadioButtonGroup, ccui.TextAtlas, ccui.TextBMFont, ccui.Text, ccui.TextField, ccui.LoadingBar, ccui.Slider,
  ccui.Scale9Sprite, ccui.ScrollView, ccui.ListView, ccui.PageView, ccui.Button, ccui.ImageView, ccui.EditBox,
  ccui.RichText,
}

-- Calls that end the object or the test rather than use the object, or
-- leave the program (openUrl hands the text to the system's browser).
local skipped = {
  release = true, retain = true, autorelease = true, new = true, create = true, cleanup = true, openUrl = true,
  removeFromParent = true, removeFromParentAndCleanup = true, setScheduler = true, setActionManager = true,
  setEventDispatcher = true, setGLProgram = true, setGLProgramState = true,
}

local function point() return {x = 3, y = 4} end
local touch = cc.Touch:new()
local argument_lists = {
  {}, {true}, {false}, {0}, {1}, {2}, {-1}, {1, 1}, {0, true}, {1, 1, 1}, {"x"}, {"x", 1}, {point()},
  {point(), true}, {point(), point()}, {{width = 8, height = 6}}, {{x = 0, y = 0, width = 8, height = 6}},
  {{r = 1, g = 2, b = 3}}, {{r = 1, g = 2, b = 3, a = 4}}, {cc.Node:create()}, {cc.Sprite:create()},
  {cc.Sprite:create(), cc.Sprite:create()}, {cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create()},
  {cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create()}, {touch}, {touch, nil},
  {"x", 1, 1}, {1, "x"}, {0.5}, {function() end}, {{}},
}

-- The methods of a class and of its bases: a class's functions are fields
-- of its metatable, whose own metatable is its base's.
local function methods_of(class)
  local names, seen = {}, {}
  local at = getmetatable(class)
  while type(at) == "table" do
    for name, value in pairs(at) do
      if type(name) == "string" and type(value) == "function" and not seen[name] and not skipped[name]
        and name:sub(1, 2) ~= "__" then
        seen[name] = true
        names[#names + 1] = name
      end
    end
    at = getmetatable(at)
  end
  table.sort(names)
  return names
end

-- What a call left wrong: nil when the object is as a user expects it.
local function judged(object, kind, name, ok, message)
  if not ok and (type(message) ~= "string" or not message:find(name, 1, true)) then
    return "raised an error that does not name the call: " .. tostring(message)
  end
  if tolua.type(object) ~= kind then
    return "the object is now " .. tostring(tolua.type(object))
  end
  local readable, count = pcall(function()
    local size = object:getContentSize()
    assert(size.width == size.width and size.height == size.height)
    return object:getChildrenCount() + object:getReferenceCount()
  end)
  if not readable or type(count) ~= "number" then
    return "the object cannot be read after the call: " .. tostring(count)
  end
  return nil
end

local calls, wrong = 0, {}
for index, class in ipairs(classes) do
  expect_true(type(class) == "table" and type(class.new) == "function", "class " .. index .. " has new")
  for _, name in ipairs(methods_of(class)) do
    local object = class:new() -- fresh for each method: none of its parts made
    local kind = tolua.type(object)
    for _, arguments in ipairs(argument_lists) do
      if unready_trace then unready_trace(index, name, #arguments) end
      local ok, message = pcall(object[name], object, unpack(arguments))
      local fault = judged(object, kind, name, ok, message)
      if fault and #wrong < 20 then
        wrong[#wrong + 1] = kind .. ":" .. name .. " with " .. #arguments .. " arguments: " .. fault
      end
      calls = calls + 1
    end
  end
end
expect_true(calls > 10000, "the sweep made its calls")
expect_eq(table.concat(wrong, "\n"), "", "calls that left the object wrong")

test_done()
