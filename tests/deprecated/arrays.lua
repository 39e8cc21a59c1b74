-- CCArray over the engine's object array: growth, removal, bounds, element
-- types and the tolua-style texts.
local function err(name, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
    name, position, found, expected)
end

local arr = CCArray:create()
expect_eq(tolua.type(arr), "CCArray", "type")
expect_eq(arr:count(), 0, "new array is empty")
expect_eq(arr:objectAtIndex(0), nil, "index 0 of an empty array")
expect_eq(arr:lastObject(), nil, "last of an empty array")
expect_eq(arr:randomObject(), nil, "random of an empty array")

local sprite, node, scene = cc.Sprite:new(), cc.Node:create(), cc.Scene:create()
arr:addObject(sprite)
expect_eq(arr:count(), 1, "count after addObject")
expect_true(rawequal(arr:objectAtIndex(0), sprite), "the sprite comes back")
expect_eq(tolua.type(arr:objectAtIndex(0)), "cc.Sprite", "under its own type")

-- Growth past the capacity keeps every element in order.
local grown = CCArray:createWithCapacity(2)
expect_true(grown:capacity() >= 2, "capacity given")
local nodes = {}
for i = 1, 40 do nodes[i] = cc.Node:create(); nodes[i]:setTag(i); grown:addObject(nodes[i]) end
expect_eq(grown:count(), 40, "count after growth")
expect_true(grown:capacity() >= 40, "capacity grew")
for i = 1, 40 do expect_eq(grown:objectAtIndex(i - 1):getTag(), i, "element " .. i) end
grown:removeAllObjects()
grown:reduceMemoryFootprint()
expect_eq(grown:count(), 0, "emptied")
expect_eq(grown:capacity(), 0, "footprint reduced")

-- Bounds: any index outside 0 .. count - 1 reads nil and changes nothing.
expect_eq(arr:objectAtIndex(1), nil, "index count")
expect_eq(arr:objectAtIndex(-1), nil, "negative index")
expect_eq(arr:objectAtIndex(1e12), nil, "index beyond 32 bits")
arr:removeObjectAtIndex(5)
arr:fastRemoveObjectAtIndex(-1)
arr:replaceObjectAtIndex(3, node)
arr:insertObject(node, 2)
arr:exchangeObjectAtIndex(0, 9)
expect_eq(arr:count(), 1, "out-of-range edits change nothing")
expect_eq(arr:indexOfObject(node), 4294967295, "absent object: -1 pushed unsigned")

-- Order-changing operations.
arr:addObject(node)
arr:insertObject(scene, 1)
local function tags(a)
  local out = {}
  for i = 0, a:count() - 1 do out[#out + 1] = tolua.type(a:objectAtIndex(i)) end
  return table.concat(out, ",")
end
expect_eq(tags(arr), "cc.Sprite,cc.Scene,cc.Node", "insertObject")
expect_eq(arr:indexOfObject(scene), 1, "indexOfObject")
arr:exchangeObject(sprite, node)
expect_eq(tags(arr), "cc.Node,cc.Scene,cc.Sprite", "exchangeObject")
arr:reverseObjects()
expect_eq(tags(arr), "cc.Sprite,cc.Scene,cc.Node", "reverseObjects")
expect_true(rawequal(arr:lastObject(), node), "lastObject")
expect_true(arr:containsObject(scene) and not arr:containsObject(cc.Node:create()), "containsObject")
local r = arr:randomObject()
expect_true(arr:containsObject(r), "randomObject is an element")

-- Copies and comparison.
local copy = CCArray:createWithArray(arr)
expect_true(copy:isEqualToArray(arr), "createWithArray is equal")
expect_eq(copy:isEqualToArray(nil), false, "not equal to nil")
copy:replaceObjectAtIndex(0, node, true)
expect_true(not copy:isEqualToArray(arr), "replaced element")
expect_true(rawequal(copy:objectAtIndex(0), node), "replaceObjectAtIndex")
local one = CCArray:createWithObject(scene)
expect_eq(one:count(), 1, "createWithObject")
one:addObjectsFromArray(arr)
expect_eq(one:count(), 4, "addObjectsFromArray")
one:addObjectsFromArray(one)
expect_eq(one:count(), 8, "added to itself doubles")
one:removeObjectsInArray(arr)
expect_eq(one:count(), 5, "removeObjectsInArray drops one of each")

-- Removal with and without the flag.
arr:removeObject(scene)
expect_eq(tags(arr), "cc.Sprite,cc.Node", "removeObject(obj)")
arr:removeObject(node, true)
expect_eq(tags(arr), "cc.Sprite", "removeObject(obj, true)")
arr:addObject(node); arr:addObject(scene)
arr:fastRemoveObject(sprite)
expect_eq(tags(arr), "cc.Scene,cc.Node", "fastRemoveObject moves the last one in")
arr:removeLastObject()
expect_eq(tags(arr), "cc.Scene", "removeLastObject")

-- Tests and texts.
expect_error(function() arr:addObject(copy) end, err("addObject", 2, "CCArray", "cc.Ref"),
  "an array is no cc.Ref")
expect_error(function() CCArray.create() end, err("create", 1, "[no object]", "CCArray"), "create with a dot")
expect_error(function() arr:count(1) end, err("count", 2, "number", "[no object]"), "one argument too many")
expect_error(function() arr:objectAtIndex("x") end, err("objectAtIndex", 2, "string", "number"), "index type")
expect_error(function() arr:removeObject(node, 1) end, err("removeObject", 3, "number", "boolean"), "flag type")
expect_error(function() arr.count(nil) end, "invalid 'self' in function 'count'", "nil self")
expect_error(function() arr.replaceObjectAtIndex(nil, 0, node) end,
  "invalid 'self' in function 'replaceObjectAtIndex'", "nil self names the function")
expect_eq(arr.retain, nil, "no cc.Ref functions on CCArray")
expect_eq(CCArray:createWithContentsOfFile("no such file.plist"), nil, "missing file gives nil")
test_done()
