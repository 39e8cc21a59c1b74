-- Nodes that draw, visit or keep other nodes through a list of their own (a
-- toggle's sub-items, a studio bone's displays, a transition's scenes, a
-- batch node's sprites, a clipping node's stencil) hold them as a parent
-- holds its children: addChild refuses, as the child, a node that holds the
-- new parent through such a list, with a log line (counted by the C++ side),
-- and nothing moves. A loop would keep every object of the row for ever, and
-- a transition inside the scene it draws would visit itself without end.
local director = cc.Director:getInstance()
local function frame() director:mainLoop(1 / 60) end
local function alive(object) return (pcall(function() return object:getReferenceCount() end)) end

local running = director:getRunningScene()
local started = not running
if started then
  running = cc.Scene:create()
  director:runWithScene(running)
  frame()
end

local function studio_pair()
  local armature, bone = ccs.Armature:create(), ccs.Bone:create("b")
  armature:addBone(bone, "")
  return armature, bone
end

-- Each row makes its objects and returns child, parent and every object the
-- row made: parent:addChild(child) would close the loop.
local rows = {
  {"MenuItemToggle: a sub-item not shown takes the toggle", function()
    local shown, kept = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two")
    local toggle = cc.MenuItemToggle:create(shown)
    toggle:addSubItem(kept)
    return toggle, kept, {toggle, shown, kept}
  end},
  {"MenuItemToggle: the sub-item shown before takes the toggle", function()
    local first, second = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two")
    local toggle = cc.MenuItemToggle:create(first)
    toggle:addSubItem(second)
    toggle:setSelectedIndex(1)
    return toggle, first, {toggle, first, second}
  end},
  {"MenuItemToggle: a child of a sub-item not shown takes the toggle's parent", function()
    local shown, kept, below, top = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two"),
      cc.Node:create(), cc.Node:create()
    local toggle = cc.MenuItemToggle:create(shown)
    toggle:addSubItem(kept)
    kept:addChild(below)
    top:addChild(toggle)
    return top, below, {toggle, shown, kept, below, top}
  end},
  {"ccs.Bone: a display added, never shown, takes the bone's armature", function()
    local armature, bone = studio_pair()
    local display = cc.Node:create()
    bone:addDisplay(display, 0)
    return armature, display, {armature, bone, display}
  end},
  {"ccs.Bone: a display kept while another is shown takes the bone's armature", function()
    local armature, bone = studio_pair()
    local kept, shown = cc.Node:create(), cc.Node:create()
    bone:addDisplay(kept, 0)
    bone:addDisplay(shown, 1)
    bone:changeDisplayWithIndex(1, true)
    return armature, kept, {armature, bone, kept, shown}
  end},
  {"TransitionFade: the scene it leaves takes it", function()
    local incoming = cc.Scene:create()
    local transition = cc.TransitionFade:create(1, incoming)
    return transition, running, {transition, incoming}
  end},
  {"TransitionCrossFade: the scene it leaves takes it", function()
    local incoming = cc.Scene:create()
    local transition = cc.TransitionCrossFade:create(1, incoming)
    return transition, running, {transition, incoming}
  end},
  {"TransitionSlideInL: a child of the scene it shows takes it", function()
    local incoming, below = cc.Scene:create(), cc.Node:create()
    incoming:addChild(below)
    local transition = cc.TransitionSlideInL:create(1, incoming)
    return transition, below, {transition, incoming, below}
  end},
  {"SpriteBatchNode: a sprite it draws takes it", function()
    local sprite, inner = cc.Sprite:create(), cc.Sprite:create()
    local batch = cc.SpriteBatchNode:createWithTexture(sprite:getTexture())
    batch:addChild(sprite)
    sprite:addChild(inner)
    return batch, inner, {batch, sprite, inner}
  end},
  {"ClippingNode: a child of its stencil takes it", function()
    local stencil, below = cc.Node:create(), cc.Node:create()
    stencil:addChild(below)
    local clipping = cc.ClippingNode:create(stencil)
    return clipping, below, {clipping, stencil, below}
  end},
}

for _, row in ipairs(rows) do
  for _, loop in ipairs({false, true}) do
    local child, parent, objects = row[2]()
    if loop then
      local children = parent:getChildrenCount()
      parent:addChild(child)
      expect_eq(child:getParent(), nil, row[1] .. ": the child stays where it was")
      expect_eq(parent:getChildrenCount(), children, row[1] .. ": the parent lists no more children")
    end
    child, parent = nil, nil
    for _ = 1, 2 do frame() end
    collectgarbage("collect")
    local left = 0
    for _, object in ipairs(objects) do if alive(object) then left = left + 1 end end
    expect_eq(left, 0, row[1] .. (loop and ", tried" or ", plain") .. ": objects left after the drain")
  end
end
list_holder_rows = #rows
running = nil

-- The same loops through the other setters that put a node inside another.
local function toggle_keeping(node)
  local toggle, kept = cc.MenuItemToggle:create(cc.MenuItemFont:create("one")), cc.MenuItemFont:create("two")
  toggle:addSubItem(kept)
  kept:addChild(node)
  return toggle
end
local kept = cc.MenuItemFont:create("two")
local toggle = cc.MenuItemToggle:create(cc.MenuItemFont:create("one"))
toggle:addSubItem(kept)
kept:setParent(toggle)
expect_eq(kept:getParent(), nil, "Node:setParent refuses a parent that holds the node through a sub-item")
local protected = cc.ProtectedNode:new()
toggle = toggle_keeping(protected)
protected:addProtectedChild(toggle)
expect_eq(toggle:getParent(), nil, "ProtectedNode:addProtectedChild refuses a node that holds it through a list")

-- A transition holds both scenes: one that holds the transition is refused.
local transition = cc.TransitionFade:create(1, cc.Scene:create())
local scene = cc.Scene:create()
scene:addChild(transition)
expect_true(rawequal(transition:getParent(), scene), "a scene unrelated to the transition lists it")
expect_eq(transition:initWithDuration(1, scene), false, "the scene that lists the transition is not its incoming scene")
expect_eq(transition:initWithDuration(1, transition), false, "a transition is not its own incoming scene")

-- The director runs no scene for later users, as it found it.
if started then
  director:endToLua()
  frame()
  director:startAnimation()
end

test_done()
