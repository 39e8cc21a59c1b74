-- Links a script sets from one object to another. Each setter below holds
-- what it links (retained until the link changes or the holder goes),
-- refuses an object that does not hold the holder (the link stays as it
-- was), or is cleared when the linked object goes. Each row links a fresh
-- object that nothing else holds, lets a frame drain the pool, then reads
-- the link and uses what it reads; under the sanitizer build a link left
-- pointing at a freed object is a report, in the release build a crash.
local director = cc.Director:getInstance()

local function frame() director:mainLoop(1 / 60) end

local function count(object) return object:getReferenceCount() end

-- holder, other: make the two objects. set(holder, other) is the script's
-- link, get(holder) reads it back. engine(holder, other), where given, makes
-- the same link the engine's way (the other object lists the holder): the
-- script's set must then keep it and retain nothing more. use(holder, other)
-- uses the link once the pool has drained.
local rows = {
  {
    name = "Node:setParent",
    way = "held",
    holder = function() return cc.Node:create() end,
    other = function() return cc.Node:create() end,
    set = function(node, parent) node:setParent(parent) end,
    get = function(node) return node:getParent() end,
    engine = function(node, parent) parent:addChild(node) end,
    use = function(node, parent)
      parent:setPosition(10, 0)
      expect_eq(node:convertToWorldSpace({x = 1, y = 2}).x, 11, "the transform walks up the held parent")
      node:removeFromParent()
      expect_eq(node:getParent(), nil, "removeFromParent drops a parent that does not list the node")
    end,
  },
  {
    name = "Node:setParent under a protected parent",
    way = "held",
    holder = function() return cc.Node:create() end,
    other = function() return cc.ProtectedNode:new() end,
    set = function(node, parent) node:setParent(parent) end,
    get = function(node) return node:getParent() end,
    engine = function(node, parent) parent:addProtectedChild(node) end,
  },
  {
    name = "Component:setOwner",
    way = "refused",
    holder = function() return cc.Component:create() end,
    other = function() return cc.Node:create() end,
    set = function(component, node) component:setOwner(node) end,
    get = function(component) return component:getOwner() end,
    engine = function(component, node) node:addComponent(component) end,
  },
  {
    name = "ParticleSystem:setBatchNode",
    way = "refused",
    holder = function() return cc.ParticleSystemQuad:createWithTotalParticles(10) end,
    other = function() return cc.ParticleBatchNode:new() end,
    set = function(system, batch) system:setBatchNode(batch) end,
    get = function(system) return system:getBatchNode() end,
    engine = function(system, batch) batch:addChild(system) end,
  },
  {
    name = "Sprite:setBatchNode",
    way = "refused",
    holder = function() return cc.Sprite:new() end,
    other = function() return cc.SpriteBatchNode:new() end,
    set = function(sprite, batch) sprite:setBatchNode(batch) end,
    get = function(sprite) return sprite:getBatchNode() end,
    engine = function(sprite, batch) batch:addChild(sprite) end,
  },
  {
    name = "RenderState:setParent",
    way = "held",
    holder = function() return cc.Pass:create(nil) end,
    other = function() return cc.Technique:create(nil) end,
    set = function(pass, technique) pass:setParent(technique) end,
    get = function(pass)
      local top = pass:getTopmost(nil)
      if not rawequal(top, pass) then return top end
    end,
    engine = function(pass, technique) technique:addPass(pass) end,
  },
  {
    name = "GLProgramState:setNodeBinding",
    way = "refused",
    holder = function() return cc.GLProgramState:create(cc.GLProgram:new()) end,
    other = function() return cc.Node:create() end,
    set = function(state, node) state:setNodeBinding(node) end,
    get = function(state) return state:getNodeBinding() end,
    engine = function(state, node)
      node:setGLProgramState(state)
      state:setNodeBinding(node)
    end,
  },
  {
    name = "ccs.Frame:setTimeline",
    way = "refused",
    holder = function() return ccs.EventFrame:create() end,
    other = function() return ccs.Timeline:create() end,
    set = function(frame, timeline) frame:setTimeline(timeline) end,
    get = function(frame) return frame:getTimeline() end,
    engine = function(frame, timeline) timeline:addFrame(frame) end,
  },
  {
    name = "ccs.Timeline:setActionTimeline",
    way = "refused",
    holder = function() return ccs.Timeline:create() end,
    other = function() return ccs.ActionTimeline:create() end,
    set = function(timeline, action) timeline:setActionTimeline(action) end,
    get = function(timeline) return timeline:getActionTimeline() end,
    engine = function(timeline, action) action:addTimeline(timeline) end,
  },
  {
    name = "cc.CCBAnimationManager:setRootNode",
    way = "cleared",
    holder = function() return cc.CCBAnimationManager:new() end,
    other = function() return cc.Node:create() end,
    set = function(manager, node) manager:setRootNode(node) end,
    get = function(manager) return manager:getRootNode() end,
  },
}

-- The script's link on its own, then the frame that frees the other object.
local function script_link(row)
  local holder, other = row.holder(), row.other()
  holder:retain()
  local before = count(other)
  row.set(holder, other)
  if row.way == "held" then
    expect_true(rawequal(row.get(holder), other), row.name .. ": linked")
    expect_eq(count(other), before + 1, row.name .. ": retained once")
    row.set(holder, nil)
    expect_eq(count(other), before, row.name .. ": released when the link changes")
    row.set(holder, other)
  elseif row.way == "refused" then
    expect_eq(row.get(holder), nil, row.name .. ": refused")
  else
    expect_true(rawequal(row.get(holder), other), row.name .. ": linked")
    expect_eq(count(other), before, row.name .. ": not retained")
  end
  other = nil
  frame()
  local read = row.get(holder)
  if row.way == "held" then
    expect_eq(tolua.type(read), tolua.type(row.other()), row.name .. ": still reads the object a frame later")
    expect_true(read:getReferenceCount() >= 1, row.name .. ": alive")
  else
    expect_eq(read, nil, row.name .. ": reads nil a frame later")
  end
  if row.use then row.use(holder, read) end
  holder:release()
  frame()
end

-- The engine's link: the script sets it again and nothing more is held.
local function engine_link(row)
  local holder, other = row.holder(), row.other()
  holder:retain()
  other:retain()
  row.engine(holder, other)
  expect_true(rawequal(row.get(holder), other), row.name .. ": the engine's link")
  local before = count(other)
  row.set(holder, other)
  expect_true(rawequal(row.get(holder), other), row.name .. ": set again by the script")
  expect_eq(count(other), before, row.name .. ": a holder that lists it is not retained again")
  -- The other object goes while the holder stays: the link goes with it.
  other:release()
  other = nil
  frame()
  expect_eq(row.get(holder), nil, row.name .. ": cleared when the linking object goes")
  holder:release()
  frame()
end

-- A held link is released when its holder goes.
local function released_with_holder(row)
  local holder, other = row.holder(), row.other()
  holder:retain()
  other:retain()
  frame() -- the pool's references go first
  local before = count(other)
  row.set(holder, other)
  holder:release()
  expect_eq(count(other), before, row.name .. ": released when the holder goes")
  other:release()
end

for _, row in ipairs(rows) do
  script_link(row)
  if row.engine then engine_link(row) end
  if row.way == "held" then released_with_holder(row) end
end

-- Links that would close a loop are refused: walks up them would not end.
local a, b = cc.Pass:create(nil), cc.Pass:create(nil)
a:setParent(b)
b:setParent(a)
expect_true(rawequal(b:getTopmost(nil), b), "RenderState:setParent refuses a loop")
local outer, inner = cc.Node:create(), cc.Node:create()
inner:setParent(outer)
outer:setParent(inner)
expect_eq(outer:getParent(), nil, "Node:setParent refuses a loop")
-- Links that hold what holds the holder are refused: the two would never go.
local top, lower = ccs.Armature:create(), ccs.Armature:create()
local upper, bone = ccs.Bone:create("upper"), ccs.Bone:create("lower")
top:addBone(upper, "")
lower:addBone(bone, "")
upper:setChildArmature(lower)
local timelineNode, holder = ccs.ActionTimelineNode:new(), cc.Node:create()
holder:addChild(timelineNode)
local held = {
  {"ccs.Bone:setChildArmature with its own armature", function() upper:setChildArmature(top) end,
   function() return upper:getChildArmature() end, lower},
  {"ccs.Bone:setChildArmature with an armature above", function() bone:setChildArmature(top) end,
   function() return bone:getChildArmature() end, nil},
  {"ccs.ActionTimelineNode:setRoot with itself", function() timelineNode:setRoot(timelineNode) end,
   function() return timelineNode:getRoot() end, nil},
  {"ccs.ActionTimelineNode:setRoot with its parent", function() timelineNode:setRoot(holder) end,
   function() return timelineNode:getRoot() end, nil},
}
for _, row in ipairs(held) do
  row[2]()
  expect_true(rawequal(row[3](), row[4]), row[1] .. ": refused")
end

-- Held links that would close a loop through what holds the holder: each
-- case's objects are all freed once the pool has drained, with or without
-- the call that tries to close the loop (a loop would keep them for ever).
local function alive(object) return (pcall(function() return object:getReferenceCount() end)) end
local function studio_pair()
  local armature, bone = ccs.Armature:create(), ccs.Bone:create("b")
  armature:addBone(bone, "")
  return armature, bone
end
local loops = {
  {"a held parent, then its holder's lister under it", function(loop)
    local a, b, c = cc.Node:create(), cc.Node:create(), cc.Node:create()
    a:addChild(b)
    b:setParent(c)
    if loop then c:addChild(a) end
    return {a, b, c}
  end},
  {"MenuItemSprite:setNormalImage with the item", function(loop)
    local item = cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create())
    if loop then item:setNormalImage(item) end
    return {item}
  end},
  {"MenuItemSprite:setSelectedImage with the item's parent", function(loop)
    local item, top = cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create()), cc.Node:create()
    top:addChild(item)
    if loop then item:setSelectedImage(top) end
    return {item, top}
  end},
  {"MenuItemSprite:setDisabledImage with the item's grandparent", function(loop)
    local item, mid, top = cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create()), cc.Node:create(), cc.Node:create()
    top:addChild(mid)
    mid:addChild(item)
    if loop then item:setDisabledImage(top) end
    return {item, mid, top}
  end},
  {"MenuItemLabel:setLabel with the item", function(loop)
    local item = cc.MenuItemLabel:create(cc.Node:create())
    if loop then item:setLabel(item) end
    return {item}
  end},
  {"MenuItemLabel:setLabel with the item's parent", function(loop)
    local item, top = cc.MenuItemLabel:create(cc.Node:create()), cc.Node:create()
    top:addChild(item)
    if loop then item:setLabel(top) end
    return {item, top}
  end},
  {"ccs.Bone:setChildArmature with a node that lists the bone's armature", function(loop)
    local armature, bone = studio_pair()
    local holder = ccs.Armature:create()
    holder:addChild(armature)
    if loop then bone:setChildArmature(holder) end
    return {armature, bone, holder}
  end},
  {"ccs.Bone:setChildArmature with an armature above, once the shown one unlinked its parent bone",
   function(loop)
    local top, upper = studio_pair()
    local lower, bone = studio_pair()
    upper:setChildArmature(lower)
    lower:setParentBone(nil)
    if loop then bone:setChildArmature(top) end
    return {top, upper, lower, bone}
  end},
}
-- A menu item's image or label that left the item, then given the item as
-- its child.
local slots = {
  {"MenuItemSprite normal image", function(a, b, c) return cc.MenuItemSprite:create(a, b, c), a end},
  {"MenuItemSprite selected image", function(a, b, c) return cc.MenuItemSprite:create(a, b, c), b end},
  {"MenuItemSprite disabled image", function(a, b, c) return cc.MenuItemSprite:create(a, b, c), c end},
  {"MenuItemLabel label", function(a) return cc.MenuItemLabel:create(a), a end},
}
local leaves = {
  {"removeFromParent", function(node) node:removeFromParent() end},
  {"setParent(nil)", function(node) node:setParent(nil) end},
  {"the item's removeAllChildren", function(_, item) item:removeAllChildren() end},
}
for _, slot in ipairs(slots) do
  for _, leave in ipairs(leaves) do
    loops[#loops + 1] = {slot[1] .. " out by " .. leave[1] .. ", then taking the item", function(loop)
      local item, node = slot[2](cc.Node:create(), cc.Node:create(), cc.Node:create())
      if loop then
        leave[2](node, item)
        node:addChild(item)
      end
      return {item, node}
    end}
  end
end
-- A bone shown a display that holds the bone.
for _, holder in ipairs({
  {"its own armature", function(armature) return armature end},
  {"an armature that lists its armature", function(armature)
    local node = ccs.Armature:create()
    node:addChild(armature)
    return node
  end},
  {"a node that lists its armature", function(armature)
    local node = cc.Node:create()
    node:addChild(armature)
    return node
  end},
}) do
  loops[#loops + 1] = {"ccs.Bone:addDisplay and changeDisplayWithIndex with " .. holder[1], function(loop)
    local armature, bone = studio_pair()
    local display = holder[2](armature)
    if loop then
      bone:addDisplay(display, 0)
      bone:changeDisplayWithIndex(0, true)
    end
    return {armature, bone, display}
  end}
end
for _, case in ipairs(loops) do
  for _, loop in ipairs({false, true}) do
    local objects = case[2](loop)
    for _ = 1, 2 do frame() end
    collectgarbage("collect")
    local left = 0
    for _, object in ipairs(objects) do if alive(object) then left = left + 1 end end
    expect_eq(left, 0, case[1] .. (loop and ", tried" or ", plain") .. ": objects left after the drain")
  end
end
-- A refused image or label leaves the slot as it was.
local item = cc.MenuItemSprite:create(cc.Node:create(), cc.Node:create())
local normal = item:getNormalImage()
item:setNormalImage(item)
expect_true(rawequal(item:getNormalImage(), normal), "the item as its own image is refused")
local labelled = cc.MenuItemLabel:create(cc.Node:create())
local label = labelled:getLabel()
labelled:setLabel(labelled)
expect_true(rawequal(labelled:getLabel(), label), "the item as its own label is refused")
-- A refused display moves nothing: the bone's armature stays under its
-- parent and the bone shows what it showed. A display kept cannot come to
-- hold the bone afterwards.
local scene_node = cc.Node:create()
scene_node:retain()
local armature, bone = studio_pair()
scene_node:addChild(armature)
local shown, late = cc.Node:create(), cc.Node:create()
bone:addDisplay(shown, 0)
bone:changeDisplayWithIndex(0, true)
local function unmoved(what)
  expect_true(rawequal(armature:getParent(), scene_node), what .. ": the armature stays under its parent")
  expect_true(rawequal(bone:getDisplayRenderNode(), shown), what .. ": the bone shows what it showed")
  expect_eq(bone:getDisplayManager():getCurrentDisplayIndex(), 0, what .. ": the shown index stays")
end
bone:addDisplay(armature, 1)
bone:changeDisplayWithIndex(1, true)
unmoved("the bone's armature as its display")
bone:addDisplay(late, 1)
late:addChild(scene_node)
expect_eq(scene_node:getParent(), nil, "a kept display does not take the node that holds the bone")
late:setParent(scene_node)
expect_eq(late:getParent(), nil, "nor take it as a parent it holds")
unmoved("a kept display that tried to hold the bone")
bone:removeDisplay(1)
scene_node:release()
-- The armature a bone shows is shown by that bone only.
local _, first = studio_pair()
local _, second = studio_pair()
local shown = ccs.Armature:create()
first:setChildArmature(shown)
second:setChildArmature(shown)
expect_true(rawequal(second:getChildArmature(), shown) and rawequal(shown:getParentBone(), second),
  "the second bone shows the armature")
expect_eq(first:getChildArmature(), nil, "the first bone let it go")
shown:setParentBone(nil)
expect_eq(second:getChildArmature(), nil, "an armature that leaves its parent bone is no longer shown by it")
-- An armature held only by the bone showing it, given another parent bone or
-- none: the bone lets it go and it goes once the call is over. Freed inside
-- the call, it would be filed with the other bone, which writes through the
-- stale field when it goes: the sanitizer build reports that; in the release
-- build the next armature made usually takes the freed one's memory and
-- loses the parent bone it names.
for _, to in ipairs({"another bone", "none"}) do
  local from_armature, from = studio_pair()
  local to_armature, other = studio_pair()
  local next_armature, next_bone = studio_pair()
  for _, object in ipairs({from_armature, to_armature, next_armature}) do object:retain() end
  local shown = ccs.Armature:create()
  from:setChildArmature(shown)
  frame() -- only the bone holds it
  expect_true(alive(shown), "setParentBone with " .. to .. ": the showing bone holds the armature")
  shown:setParentBone(to == "none" and nil or other)
  expect_eq(alive(shown), false, "setParentBone with " .. to .. ": the armature went after the call")
  expect_eq(from:getChildArmature(), nil, "setParentBone with " .. to .. ": the bone let it go")
  local made = ccs.Armature:create()
  made:retain()
  made:setParentBone(next_bone)
  to_armature:release()
  frame() -- the other bone goes
  expect_true(rawequal(made:getParentBone(), next_bone),
    "setParentBone with " .. to .. ": an armature made next keeps its parent bone")
  made:release()
  from_armature:release()
  next_armature:release()
end

-- The document's outlets name the root without holding it: a root that went
-- is left out, the outlets it holds stay.
local manager, root, outlet = cc.CCBAnimationManager:new(), cc.Node:create(), cc.Node:create()
manager:retain()
manager:setRootNode(root)
manager:addDocumentOutletNode(root)
manager:addDocumentOutletNode(outlet)
expect_eq(#manager:getDocumentOutletNodes(), 2, "the root and an outlet")
frame()
local outlets = manager:getDocumentOutletNodes()
expect_eq(#outlets, 1, "the root went")
expect_eq(tolua.type(outlets[1]), "cc.Node", "the outlet stays")
manager:release()

-- A menu item's label and images are its children, held while the item
-- lists them: one a script removes from the item is let go, and goes with
-- the pool; the others stay.
local labelled, sprited = cc.MenuItemLabel:new(), cc.MenuItemSprite:new()
labelled:retain()
sprited:retain()
labelled:setLabel(cc.Node:create())
sprited:setNormalImage(cc.Node:create())
sprited:setSelectedImage(cc.Node:create())
local removed = {labelled:getLabel(), sprited:getNormalImage()}
labelled:getLabel():removeFromParent()
sprited:getNormalImage():setParent(nil)
frame()
expect_eq(labelled:getLabel(), nil, "the removed label left its slot")
expect_eq(sprited:getNormalImage(), nil, "the removed normal image left its slot")
expect_eq(alive(removed[1]) or alive(removed[2]), false, "the removed label and image went")
expect_true(rawequal(sprited:getSelectedImage():getParent(), sprited), "the selected image stays")
sprited:selected()
sprited:setNormalImage(cc.Node:create())
expect_true(rawequal(sprited:getNormalImage():getParent(), sprited), "a new normal image joins the item")
labelled:release()
sprited:release()

-- Links the extension classes make from their arguments. An asset-manager
-- event holds its manager; a listener keeps its manager's event name, not
-- the manager; a particle script's technique names its system until the
-- system goes.
local storage = cc.FileUtils:getInstance():getWritablePath()
local event = cc.EventAssetsManagerEx:new("links", cc.AssetsManagerEx:create("no such.manifest", storage), 0)
local listener = cc.EventListenerAssetsManagerEx:new()
listener:init(cc.AssetsManagerEx:create("no such.manifest", storage), function() end)
event:retain()
listener:retain()
local script = os.tmpname()
local handle = io.open(script, "w")
handle:write("system pair { technique { visual_particle_quota 5 } technique { visual_particle_quota 5 } }\n")
handle:close()
local technique = cc.PUParticleSystem3D:create(script):getChildren()[1]
os.remove(script)
technique:retain()
expect_eq(tolua.type(technique:getParentParticleSystem()), "cc.PUParticleSystem3D", "a technique names its system")
frame()
expect_eq(event:getAssetsManagerEx():getState(), 0, "the event's manager is held")
local copy = listener:clone()
expect_eq(tolua.type(copy), "cc.EventListenerAssetsManagerEx", "a listener whose manager went clones")
expect_true(copy:checkAvailable(), "the clone listens")
expect_eq(technique:getParentParticleSystem(), nil, "the technique's system went")
event:release()
listener:release()
technique:release()

-- A colour picker's pickers are held and tell it of their changes; a picker
-- it let go, kept by a script, tells it nothing once it went.
local VALUE_CHANGED = 256
local colours = cc.ControlColourPicker:create()
local replaced, hue = colours:getHuePicker(), cc.ControlHuePicker:new()
replaced:retain()
hue:initWithTargetAndPos(hue, {x = 0, y = 0})
colours:retain()
colours:setHuePicker(hue)
frame()
local told = 0
colours:registerControlEventHandler(function() told = told + 1 end, VALUE_CHANGED)
colours:getHuePicker():sendActionsForControlEvents(VALUE_CHANGED)
expect_eq(told, 1, "the new hue picker is held and tells the colour picker")
replaced:sendActionsForControlEvents(VALUE_CHANGED)
expect_eq(told, 1, "the replaced one no longer does")
colours:release()
frame()
replaced:sendActionsForControlEvents(VALUE_CHANGED)
expect_eq(replaced:getParent(), nil, "the replaced picker outlives the colour picker")
replaced:release()

-- A node given a parent that nothing holds, a frame, then removed from that
-- parent.
local sky = cc.Node:create()
sky:retain()
sky:setParent(cc.Node:create())
frame()
sky:removeFromParent()
expect_eq(sky:getParent(), nil, "removed from the parent it held")
sky:release()

test_done()
