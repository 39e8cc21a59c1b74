-- Every bound call that takes a list of objects, handed one that was freed:
-- the call raises the freed-object error naming the element and the list's
-- argument (or the argument itself, for a list of arguments), as a plain
-- argument does, instead of leaving the freed one out.
local director = cc.Director:getInstance()

local function frames(n)
  for _ = 1, n do director:mainLoop(1 / 60) end
end

-- Made in one frame, freed by its pool at the frame's end.
local probe = cc.Node:create()
local action, node, layer = cc.DelayTime:create(1), cc.Node:create(), cc.Layer:create()
local item, widget = cc.MenuItem:new(), ccui.Widget:create()
local animationFrame, spriteFrame = cc.AnimationFrame:new(), cc.SpriteFrame:new()
local group, layerInfo, tileset = cc.TMXObjectGroup:new(), cc.TMXLayerInfo:new(), cc.TMXTilesetInfo:new()
local shape = cc.Physics3DShape:createBox({x = 1, y = 1, z = 1})
frames(1)
local _, said = pcall(function() probe:getTag() end)
local made = tonumber(tostring(said):match("the frame it was made in, frame (%d+):"))
expect_true(made ~= nil, "a freed receiver names its frame: " .. tostring(said))

local function freed(subject, class)
  return subject .. " is not a valid " .. class .. " object (it was freed at the end of the frame it was made in, "
         .. "frame " .. made .. ": add it to a parent or retain() it)"
end

local live = function() return cc.DelayTime:create(2) end
local matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local map = ccexp.TMXTiledMap:createWithXML([[<?xml version="1.0"?>
<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8"></map>]], "")
expect_true(map ~= nil, "a map to hand object groups to")

local rows = {
  {function() cc.Sequence:create({action, live()}) end,
   "element #1 of argument #2 of cc.Sequence:create", "cc.DelayTime"},
  {function() cc.Spawn:create({live(), action}) end, "element #2 of argument #2 of cc.Spawn:create", "cc.DelayTime"},
  {function() cc.Sequence:create(live(), action) end, "argument #3 of cc.Sequence:create", "cc.DelayTime"},
  {function() cc.Sequence:create(live()):init({action}) end, "element #1 of argument #2 of cc.Sequence:init",
   "cc.DelayTime"},
  {function() cc.Spawn:create(live()):init({live(), action}) end, "element #2 of argument #2 of cc.Spawn:init",
   "cc.DelayTime"},
  {function() director:getActionManager():resumeTargets({node}) end,
   "element #1 of argument #2 of cc.ActionManager:resumeTargets", "cc.Node"},
  {function() cc.LayerMultiplex:create(cc.Layer:create(), layer) end, "argument #3 of cc.LayerMultiplex:create",
   "cc.Layer"},
  {function() cc.LayerMultiplex:create(cc.Layer:create()):initWithArray({layer}) end,
   "element #1 of argument #2 of cc.LayerMultiplex:initWithArray", "cc.Layer"},
  {function() cc.Menu:create(cc.MenuItem:new(), item) end, "argument #3 of cc.Menu:create", "cc.MenuItem"},
  {function() cc.Menu:create():initWithArray({item}) end, "element #1 of argument #2 of cc.Menu:initWithArray",
   "cc.MenuItem"},
  {function() cc.MenuItemToggle:create(item) end, "argument #2 of cc.MenuItemToggle:create", "cc.MenuItem"},
  {function() cc.MenuItemToggle:create(cc.MenuItem:new()):setSubItems({item}) end,
   "element #1 of argument #2 of cc.MenuItemToggle:setSubItems", "cc.MenuItem"},
  {function() cc.Animation:create({animationFrame}, 0.1) end, "element #1 of argument #2 of cc.Animation:create",
   "cc.AnimationFrame"},
  {function() cc.Animation:create():setFrames({animationFrame}) end,
   "element #1 of argument #2 of cc.Animation:setFrames", "cc.AnimationFrame"},
  {function() cc.Animation:create():initWithAnimationFrames({animationFrame}, 0.1, 1) end,
   "element #1 of argument #2 of cc.Animation:initWithAnimationFrames", "cc.AnimationFrame"},
  {function() cc.Animation:createWithSpriteFrames({spriteFrame, cc.SpriteFrame:new()}, 0.1) end,
   "element #1 of argument #2 of cc.Animation:createWithSpriteFrames", "cc.SpriteFrame"},
  {function() cc.Animation:create():initWithSpriteFrames({spriteFrame}) end,
   "element #1 of argument #2 of cc.Animation:initWithSpriteFrames", "cc.SpriteFrame"},
  {function() cc.TMXTiledMap:new():setObjectGroups({group}) end,
   "element #1 of argument #2 of cc.TMXTiledMap:setObjectGroups", "cc.TMXObjectGroup"},
  {function() cc.TMXMapInfo:new():setObjectGroups({group}) end,
   "element #1 of argument #2 of cc.TMXMapInfo:setObjectGroups", "cc.TMXObjectGroup"},
  {function() cc.TMXMapInfo:new():setLayers({layerInfo}) end, "element #1 of argument #2 of cc.TMXMapInfo:setLayers",
   "cc.TMXLayerInfo"},
  {function() cc.TMXMapInfo:new():setTilesets({tileset}) end,
   "element #1 of argument #2 of cc.TMXMapInfo:setTilesets", "cc.TMXTilesetInfo"},
  {function() map:setObjectGroups({group}) end, "element #1 of argument #2 of ccexp.TMXTiledMap:setObjectGroups",
   "cc.TMXObjectGroup"},
  {function() ccui.ListView:create():addExModelPreload({ccui.Widget:create(), widget}, print) end,
   "element #2 of argument #2 of ccui.ListView:addExModelPreload", "ccui.Widget"},
  {function() cc.Physics3DShape:createCompoundShape({{shape, matrix}}) end,
   "element #1 of argument #2 of cc.Physics3DShape:createCompoundShape", "cc.Physics3DShape"},
}
for i, row in ipairs(rows) do
  expect_error_at(row[1], freed(row[2], row[3]), "row " .. i .. ": " .. row[2])
end

-- A list of live objects still reads whole.
local sequence = cc.Sequence:create({cc.DelayTime:create(1), live()})
expect_eq(sequence:getDuration(), 3, "a sequence of both steps")
expect_eq(#cc.Animation:createWithSpriteFrames({cc.SpriteFrame:new(), cc.SpriteFrame:new()}, 0.1):getFrames(), 2,
          "an animation of both frames")
test_done()
