-- The hand-written listeners of the classes whose events come later: each
-- files its function and hands the engine a callback (fired from C++ after
-- this script); the edit box owns its script handler. Globals from the test:
-- box, radio, group, field, list, page.
calls = {}

local names = {}
for _, name in ipairs({"box", "radio", "group", "field", "list", "page"}) do names[_G[name]] = name end

local function record(suffix)
    return function(sender, ...)
        local parts = {names[sender] .. (suffix or "")}
        for _, v in ipairs({...}) do parts[#parts + 1] = v end
        calls[#calls + 1] = #parts == 2 and parts[1] .. ":" .. parts[2] or table.concat(parts, ",")
    end
end

box:addEventListener(record())
radio:addEventListener(record())
group:addEventListener(record())
field:addEventListener(record())
list:addEventListener(record())
list:addScrollViewEventListener(record("-scroll"))
page:addEventListener(record())
-- A page view's scroll events reach the scroll view's listener.
ccui.ScrollView.addEventListener(page, record("-scroll"))

expect_cases("wrong counts", {
    {box, "addEventListener", "CheckBox"}, {radio, "addEventListener", "RadioButton"},
    {group, "addEventListener", "RadioButtonGroup"}, {field, "addEventListener", "TextField"},
    {page, "addEventListener", "PageView"}, {list, "addEventListener", "ListView"},
    {list, "addScrollViewEventListener", "ListView"},
    {ccui.ScrollView:new(), "addEventListener", "ScrollView"},
}, function(object, method)
    local _, message = pcall(object[method], object)
    return message:match("^'" .. method .. "' function of (%w+) has wrong number of arguments: 0, was expecting 1\n$")
end)

-- The edit box: a handler given replaces (and releases) the one before.
local edit = ccui.EditBox:new()
local mapping = debug.getregistry().toluafix_refid_function_mapping
edit:registerScriptEditBoxHandler(function() end)
local first
for id, fn in pairs(mapping) do first = math.max(first or 0, id) end
edit:registerScriptEditBoxHandler(function() end)
expect_eq(mapping[first], nil, "the first handler released")
edit:unregisterScriptEditBoxHandler()
local left = 0
for id in pairs(mapping) do if id > first then left = left + 1 end end
expect_eq(left, 0, "unregistered: released")
expect_error(function() edit:registerScriptEditBoxHandler() end,
    "ccui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1\n",
    "register count")
expect_error(function() edit:unregisterScriptEditBoxHandler(1) end,
    "ccui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0\n",
    "unregister count")
test_done()
