-- Numbers and values a hostile script can give that were undefined or
-- unbounded for the engine: a negative camera depth, a null atlas, very long
-- name patterns, cyclic or very deep tables to the property-list writers.
-- Each is refused or handled, and the game goes on.
local director = cc.Director:getInstance()

-- A negative camera depth orders the camera before the others.
local camera = cc.Camera:create()
camera:setLocalZOrder(3)
local orders = {}
for _, depth in ipairs({-128, -1, 0, 127}) do
  camera:setDepth(depth)
  orders[#orders + 1] = camera:getRenderOrder()
end
expect_eq(table.concat(orders, ","), "-32765,-253,3,32515", "render orders by depth")

-- A batch node whose atlas was set to nil grows a new one.
local batch = cc.SpriteBatchNode:new()
batch:setTextureAtlas(nil)
batch:increaseAtlasCapacity()
batch:reserveCapacity(100)
batch:setTextureAtlas(nil)
batch:addChild(cc.Sprite:create())
expect_eq(batch:getChildrenCount(), 1, "a sprite joins a batch node whose atlas was nil")

-- Name patterns of more than 256 characters are refused; names longer than
-- 1024 characters never match (the regular expression would recurse past
-- the stack).
local parent = cc.Node:create()
local long = cc.Node:create()
long:setName(string.rep("y", 200000))
parent:addChild(long)
local short = cc.Node:create()
short:setName("yy")
parent:addChild(short)
local function matches(pattern)
  local found = {}
  parent:enumerateChildren(pattern, function(node)
    found[#found + 1] = #node:getName()
    return false
  end)
  return table.concat(found, ",")
end
expect_cases("enumerateChildren", {
  {"y*", "2"},
  {"//y+", "2"},
  {".*", "2"},
  {string.rep("y", 300000), ""},
  {string.rep("y", 257), ""},
  {"y{0,2}" .. string.rep("z?", 125), "2"},
}, matches)

-- Property-list writers: cyclic tables and tables nesting deeper than the
-- reader accepts (64) are refused; shared tables are not cycles.
local files = cc.FileUtils:getInstance()
local folder = files:getWritablePath()
local function nest(depth)
  local t = {leaf = 1}
  for _ = 2, depth do t = {inner = t} end
  return t
end
local function array_nest(depth)
  local t = {1}
  for _ = 2, depth do t = {t} end
  return t
end
local cyclic = {name = "a"}
cyclic.again = {back = cyclic}
local cyclic_array = {1}
cyclic_array[2] = cyclic_array
local shared = {1, 2}
expect_cases("writeValueMapToFile", {
  {cyclic, "cyclic.plist", false},
  {nest(65), "deep.plist", false},
  {nest(64), "deepest.plist", true},
  {{a = shared, b = shared}, "shared.plist", true},
}, function(t, name)
  local path = folder .. name
  files:removeFile(path)
  local written = files:writeValueMapToFile(t, path)
  return written == files:isFileExist(path) and written
end)
expect_cases("writeValueVectorToFile", {
  {cyclic_array, "cyclic_array.plist", false},
  {array_nest(65), "deep_array.plist", false},
  {array_nest(64), "deepest_array.plist", true},
}, function(t, name)
  local path = folder .. name
  files:removeFile(path)
  local written = files:writeValueVectorToFile(t, path)
  return written == files:isFileExist(path) and written
end)
local read = files:getValueMapFromFile(folder .. "deepest.plist")
local depth = 0
while read do depth, read = depth + 1, read.inner end
expect_eq(depth, 64, "the deepest table reads back whole")

-- The asynchronous forms refuse them too: nothing is written.
for _, name in ipairs({"async_cyclic.plist", "async_deep.plist"}) do files:removeFile(folder .. name) end
files:writeValueMapToFile(cyclic, folder .. "async_cyclic.plist", function() end)
files:writeValueVectorToFile(array_nest(100), folder .. "async_deep.plist", function() end)
for _ = 1, 10 do director:mainLoop(1 / 60) end
expect_eq(files:isFileExist(folder .. "async_cyclic.plist"), false, "an asynchronous cyclic write")
expect_eq(files:isFileExist(folder .. "async_deep.plist"), false, "an asynchronous deep write")
for _, name in ipairs({"deepest.plist", "deepest_array.plist", "shared.plist"}) do files:removeFile(folder .. name) end
test_done()
