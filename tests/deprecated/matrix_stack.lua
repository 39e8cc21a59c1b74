-- The kmGL globals over the director's model-view stack; top_matrix() gives
-- the top entry's 16 elements (index 1 is element 0).
local function err(name, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
    name, position, found, expected)
end
local function expect_matrix(expected, label)
  local top = top_matrix()
  for i = 1, 16 do expect_eq(top[i], expected[i], label .. ", element " .. (i - 1)) end
end
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local function with(changes)
  local m = {unpack(identity)}
  for k, v in pairs(changes) do m[k] = v end
  return m
end

expect_matrix(identity, "start")
kmGLPushMatrix()
kmGLTranslatef(1, 2, 3)
local moved = with({[13] = 1, [14] = 2, [15] = 3})
expect_matrix(moved, "translated")
kmGLPushMatrix()
expect_matrix(moved, "a push copies the top")
kmGLLoadMatrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})
kmGLTranslatef(1, 0, 0)
expect_matrix(with({[1] = 2, [6] = 2, [11] = 2, [13] = 2}), "loaded, then multiplied by a translation")
kmGLPopMatrix()
expect_matrix(moved, "popped")
kmGLPopMatrix()
expect_matrix(identity, "popped to the bottom")
kmGLPopMatrix()
expect_matrix(identity, "the bottom entry stays")

-- A short table sets its elements only; the others keep the default matrix's.
kmGLLoadMatrix({5, 6, "7", 8})
expect_matrix(with({[1] = 5, [2] = 6, [3] = 7, [4] = 8}), "four entries")
-- A long table: the 16 elements and no more.
local long = {}
for i = 1, 40 do long[i] = i end
kmGLLoadMatrix(long)
local first16 = {}
for i = 1, 16 do first16[i] = i end
expect_matrix(first16, "forty entries")

-- A non-number entry loads nothing; the record names position -1 after the
-- entry is popped, so the table is reported.
expect_error(function() kmGLLoadMatrix({1, "x"}) end, err("kmGLLoadMatrix", -1, "table", "number"), "non-number")
expect_error(function() kmGLLoadMatrix({1, 2, [3] = {}}) end, err("kmGLLoadMatrix", -1, "table", "number"),
  "a table entry")
expect_matrix(first16, "nothing loaded")
expect_error(function() kmGLLoadMatrix(5) end, err("kmGLLoadMatrix", 1, "number", "table"), "not a table")
expect_error(function() kmGLLoadMatrix({}, 1) end, err("kmGLLoadMatrix", 2, "number", "[no object]"), "too many")
expect_error(function() kmGLPushMatrix(1) end, err("kmGLPushMatrix", 1, "number", "[no object]"), "push")
expect_error(function() kmGLPopMatrix(1) end, err("kmGLPopMatrix", 1, "number", "[no object]"), "pop")
expect_error(function() kmGLTranslatef(1, "a", 3) end, err("kmGLTranslatef", 2, "string", "number"), "translate")
expect_error(function() kmGLTranslatef(1, 2, 3, 4) end, err("kmGLTranslatef", 4, "number", "[no object]"),
  "translate, too many")
test_done()
