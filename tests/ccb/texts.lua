-- The exact texts of the builder-file bindings.
local function count(form, name, given, expected)
  return string.format(form, name, given, expected)
end
local instance = "%s has wrong number of arguments: %d, was expecting %d \n"
local line = "%s has wrong number of arguments: %d, was expecting %d\n"
local indented = " %s has wrong number of arguments: %d, was expecting %d\n"

local proxy = cc.CCBProxy:create()
local reader = cc.CCBReader:new()
local manager = cc.CCBAnimationManager:new()
expect_error(function() cc.CCBReader:new(5) end, count(instance, "cc.CCBReader:CCBReader", 1, 0), "new with a number")
expect_error(function() cc.CCBProxy:create(1) end,
             count("%s function of CCBProxy has wrong number of arguments: %d, was expecting %d\n", "cc.CCBProxy:create", 1, 0),
             "create")
local spaced = "%s function of CCBProxy  has wrong number of arguments: %d, was expecting %d\n"
expect_error(function() proxy:createCCBReader(1) end, count(spaced, "cc.CCBProxy:createCCBReader", 1, 0), "createCCBReader")
expect_error(function() proxy:readCCBFromFile("a") end, count(spaced, "cc.CCBProxy:readCCBFromFile", 1, 2), "readCCBFromFile")
expect_error(function() proxy:getNodeTypeName() end, count(indented, "cc.CCBProxy:getNodeTypeName", 0, 1), "getNodeTypeName")
expect_error(function() proxy:setCallback(proxy) end, count(indented, "cc.CCBProxy:setCallback", 1, 2), "setCallback")
expect_error(function() reader:load() end, count(line, "cc.CCBReader:load", 0, 1), "load")
expect_error(function() manager:setCallFuncForLuaCallbackNamed() end,
             count(line, "cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed", 0, 1), "setCallFuncForLuaCallbackNamed")
expect_error(function() reader:setCCBRootPath({}) end, "invalid arguments in function 'lua_cc_ccb_CCBReader_setCCBRootPath'",
             "a table as root path")
expect_error(function() reader:setActionManager(reader) end,
             "invalid arguments in function 'lua_cc_ccb_CCBReader_setAnimationManager'", "engine names kept")
expect_error(function() reader:getActionManager(1) end, count(instance, "cc.CCBReader:getAnimationManager", 1, 0),
             "getActionManager's message")
expect_true(cc.CCBReader:setResolutionScale(2) == cc.CCBReader, "setResolutionScale returns the class table")
cc.CCBReader:setResolutionScale(1)
expect_eq(manager:actionForCallbackChannel(nil), nil, "no channel, no action")
expect_eq(reader:readCallbackKeyframesForSeq(nil), false, "no sequence")
expect_eq(tolua.type(cc.CCBReader:new(nil)), "cc.CCBReader", "the reader form with nil")
expect_eq(tolua.type(cc.CCBReader:new(nil, nil, nil, nil)), "cc.CCBReader", "the library form")
test_done()
