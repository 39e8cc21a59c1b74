-- CCPoint, CCRect and CCSize: plain tables from the number form or the empty
-- form, called as new, new_local or the class itself.
local function same(actual, expected, label)
  expect_eq(type(actual), "table", label .. " is a table")
  expect_eq(keys(actual), keys(expected), label .. " keys")
  for k, v in pairs(expected) do expect_eq(actual[k], v, label .. "." .. k) end
end

for _, make in ipairs({"new", "new_local"}) do
  same(CCPoint[make](CCPoint), {x = 0, y = 0}, "CCPoint:" .. make .. "()")
  same(CCPoint[make](CCPoint, 3, 4), {x = 3, y = 4}, "CCPoint:" .. make .. "(3, 4)")
  same(CCRect[make](CCRect), {x = 0, y = 0, width = 0, height = 0}, "CCRect:" .. make .. "()")
  same(CCRect[make](CCRect, 1, 2, 3, 4), {x = 1, y = 2, width = 3, height = 4}, "CCRect:" .. make .. "(1, 2, 3, 4)")
  same(CCSize[make](CCSize), {width = 0, height = 0}, "CCSize:" .. make .. "()")
  same(CCSize[make](CCSize, 5, 6), {width = 5, height = 6}, "CCSize:" .. make .. "(5, 6)")
end
same(CCPoint(3, 4), {x = 3, y = 4}, "CCPoint(3, 4)")
same(CCRect(1, 2, 3, 4), {x = 1, y = 2, width = 3, height = 4}, "CCRect(1, 2, 3, 4)")
same(CCSize(), {width = 0, height = 0}, "CCSize()")
-- Float precision: 0.1 comes back as the float nearest to it.
local x = CCPoint:new(0.1, 0).x
expect_true(x ~= 0.1 and math.abs(x - 0.1) < 1e-7, "float precision")
expect_eq(getmetatable(CCPoint:new(1, 2)), nil, "no userdata, no metatable")

-- Neither form: the error of 'new' reports the empty form's failed test.
local extra = "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"
expect_error(function() return CCPoint:new(3) end, extra, "CCPoint:new(3)")
expect_error(function() return CCSize(1, 2, 3) end, extra, "CCSize(1, 2, 3)")
expect_error(function() return CCRect:new_local(1, 2, 3) end, extra, "CCRect:new_local(1, 2, 3)")
expect_error(function() return CCPoint.new(1, 2) end,
  "error in function 'new'.\n     argument #1 is 'number'; 'CCPoint' expected.\n", "CCPoint.new(1, 2)")
test_done()
