-- CCString over the engine's string object.
local function err(name, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
    name, position, found, expected)
end

local s = CCString:create("12")
expect_eq(tolua.type(s), "CCString", "type")
expect_eq(s:intValue(), 12, "intValue")
expect_eq(s:getCString(), "12", "getCString")
expect_eq(s:length(), 2, "length")
expect_eq(CCString:create("-1"):uintValue(), 4294967295, "uintValue of -1 pushed unsigned")
expect_eq(CCString:create("-7"):intValue(), -7, "negative intValue")
expect_eq(CCString:create("2.5"):doubleValue(), 2.5, "doubleValue")
expect_eq(CCString:create("0.1"):floatValue(), CCPoint(0.1, 0).x, "floatValue has float precision")
expect_cases("boolValue", {{"", false}, {"0", false}, {"false", false}, {"1", true}, {"yes", true}},
  function(text) return CCString:create(text):boolValue() end)
expect_cases("compare sign", {{"b", "a", 1}, {"b", "b", 0}, {"b", "c", -1}},
  function(a, b) local c = CCString:create(a):compare(b); return c > 0 and 1 or c < 0 and -1 or 0 end)
expect_eq(CCString:create(12):getCString(), "12", "a number is a string for the tests")

-- Zero bytes: the object keeps them, the C string stops at the first.
local z = CCString:createWithData("a\0bc", 4)
expect_eq(z:length(), 4, "length counts zero bytes")
expect_eq(z:getCString(), "a", "C string ends at the zero byte")
expect_eq(CCString:createWithData("abc", 2):getCString(), "ab", "fewer bytes")
expect_eq(CCString:createWithData("abc", 1000):length(), 3, "a larger count reads the string only")
expect_eq(CCString:createWithData("abc", -5):length(), 0, "a negative count reads nothing")

-- Inherits cc.Ref.
expect_eq(s:getReferenceCount(), 1, "cc.Ref functions")

-- isEqual passes only nil: no registration declares "const CCObject".
expect_eq(s:isEqual(nil), false, "equal to a null object")
expect_error(function() s:isEqual(CCString:create("12")) end, err("isEqual", 2, "CCString", "const CCObject"),
  "a CCString fails the test")
expect_error(function() s:isEqual(cc.Node:create()) end, err("isEqual", 2, "cc.Node", "const CCObject"),
  "a node fails the test")
expect_error(function() s:isEqual() end, err("isEqual", 2, "[no object]", "const CCObject"),
  "a missing value is not nil")

expect_error(function() s:compare({}) end, err("compare", 2, "table", "string"), "compare with a table")
expect_error(function() CCString:create("a", "b") end, err("create", 3, "string", "[no object]"), "too many")
expect_error(function() s.length(nil) end, "invalid 'self' in function 'length'", "nil self")
expect_error(function() s.length(CCArray:create()) end, err("length", 1, "CCArray", "const CCString"),
  "another class as self")
test_done()
