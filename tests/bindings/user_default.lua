-- User defaults written and flushed in one run (PHASE "write") and read back
-- in another process (PHASE "read"). FIXTURES is the writable path.
local store = cc.UserDefault:getInstance()
expect_eq(tolua.type(store), "cc.UserDefault", "the instance")
expect_eq(cc.UserDefault:getXMLFilePath(), FIXTURES .. "UserDefault.xml", "the file under the writable path")

local text = "<a & \"b\">\n\tÿ"

if PHASE == "write" then
  expect_eq(cc.UserDefault:isXMLFileExist(), false, "no file before the first flush")
  store:setIntegerForKey("int", -42)
  store:setFloatForKey("float", 0.1)
  store:setDoubleForKey("double", 1 / 3)
  store:setBoolForKey("yes", true)
  store:setBoolForKey("no", false)
  store:setStringForKey("text", text)
  store:setStringForKey("empty", "")
  store:setStringForKey("gone", "x")
  expect_true(rawequal(store:deleteValueForKey("gone"), store), "deleteValueForKey returns the store")
  expect_eq(store:getIntegerForKey("int"), -42, "read before the flush")
  expect_eq(cc.UserDefault:isXMLFileExist(), false, "setting alone writes nothing")
  expect_true(rawequal(store:flush(), store), "flush returns the store")
  expect_eq(cc.UserDefault:isXMLFileExist(), true, "flush wrote the file")

  expect_eq(store:getIntegerForKey("missing", 7), 7, "the default of the two-argument getter")
  expect_eq(store:getIntegerForKey("missing"), 0, "the one-argument getter's default")
  expect_error(function() store:getIntegerForKey() end,
               "cc.UserDefault:getIntegerForKey has wrong number of arguments: 0, was expecting 1 \n", "no key")
  expect_error(function() store:getBoolForKey("yes", "text") end,
               "cc.UserDefault:getBoolForKey has wrong number of arguments: 2, was expecting 1 \n", "a text default")
  expect_error(function() store:setStringForKey("text") end,
               "cc.UserDefault:setStringForKey has wrong number of arguments: 1, was expecting 2 \n", "no value")
  expect_error(function() cc.UserDefault:getXMLFilePath(1) end,
               "cc.UserDefault:getXMLFilePath has wrong number of arguments: 1, was expecting 0\n ", "static text")
else
  expect_eq(cc.UserDefault:isXMLFileExist(), true, "the file of the first run")
  expect_eq(store:getIntegerForKey("int", 5), -42, "integer")
  expect_eq(store:getFloatForKey("float"), store:getFloatForKey("float", 0.1), "float")
  expect_true(math.abs(store:getFloatForKey("float") - 0.1) < 1e-8, "float value")
  expect_eq(store:getDoubleForKey("double"), 1 / 3, "double round-trips exactly")
  expect_eq(store:getBoolForKey("yes", false), true, "true")
  expect_eq(store:getBoolForKey("no", true), false, "false")
  expect_eq(store:getStringForKey("text"), text, "text with markup characters and line breaks")
  expect_eq(store:getStringForKey("empty", "default"), "", "an empty text is a value")
  expect_eq(store:getStringForKey("gone", "default"), "default", "a deleted key gives the default")
  expect_true(rawequal(cc.UserDefault:destroyInstance(), cc.UserDefault), "destroyInstance returns the class")
  expect_eq(store:getIntegerForKey("int"), -42, "the kept instance reads the file again")
end
test_done()
