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

local P = FIXTURES .. "p.png"
local function label(text) return cc.Label:createWithSystemFont(text, "DejaVu Sans", 12) end
local function control_button() return cc.ControlButton:create(label("x"), ccui.Scale9Sprite:create(P)) end

-- Each row, named after the bound call that makes the holding, makes its
-- objects and returns child, parent and every object the row made:
-- parent:addChild(child) would close the loop.
local rows = {
  {"cc.MenuItemToggle:addSubItem: a sub-item not shown takes the toggle", function()
    local shown, kept = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two")
    local toggle = cc.MenuItemToggle:create(shown)
    toggle:addSubItem(kept)
    return toggle, kept, {toggle, shown, kept}
  end},
  {"cc.MenuItemToggle:create: the sub-item shown before takes the toggle", function()
    local first, second = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two")
    local toggle = cc.MenuItemToggle:create(first)
    toggle:addSubItem(second)
    toggle:setSelectedIndex(1)
    return toggle, first, {toggle, first, second}
  end},
  {"cc.MenuItemToggle:addSubItem: a child of a sub-item not shown takes the toggle's parent", function()
    local shown, kept, below, top = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two"),
      cc.Node:create(), cc.Node:create()
    local toggle = cc.MenuItemToggle:create(shown)
    toggle:addSubItem(kept)
    kept:addChild(below)
    top:addChild(toggle)
    return top, below, {toggle, shown, kept, below, top}
  end},
  {"ccs.Bone:addDisplay: a display added, never shown, takes the bone's armature", function()
    local armature, bone = studio_pair()
    local display = cc.Node:create()
    bone:addDisplay(display, 0)
    return armature, display, {armature, bone, display}
  end},
  {"ccs.Bone:addDisplay: a display kept while another is shown takes the bone's armature", function()
    local armature, bone = studio_pair()
    local kept, shown = cc.Node:create(), cc.Node:create()
    bone:addDisplay(kept, 0)
    bone:addDisplay(shown, 1)
    bone:changeDisplayWithIndex(1, true)
    return armature, kept, {armature, bone, kept, shown}
  end},
  {"cc.TransitionFade:create: the scene it leaves takes it", function()
    local incoming = cc.Scene:create()
    local transition = cc.TransitionFade:create(1, incoming)
    return transition, running, {transition, incoming}
  end},
  {"cc.TransitionCrossFade:create: the scene it leaves takes it", function()
    local incoming = cc.Scene:create()
    local transition = cc.TransitionCrossFade:create(1, incoming)
    return transition, running, {transition, incoming}
  end},
  {"cc.TransitionSlideInL:create: a child of the scene it shows takes it", function()
    local incoming, below = cc.Scene:create(), cc.Node:create()
    incoming:addChild(below)
    local transition = cc.TransitionSlideInL:create(1, incoming)
    return transition, below, {transition, incoming, below}
  end},
  {"cc.SpriteBatchNode:addChild: a sprite it draws takes it", function()
    local sprite, inner = cc.Sprite:create(), cc.Sprite:create()
    local batch = cc.SpriteBatchNode:createWithTexture(sprite:getTexture())
    batch:addChild(sprite)
    sprite:addChild(inner)
    return batch, inner, {batch, sprite, inner}
  end},
  {"cc.ClippingNode:create: a child of its stencil takes it", function()
    local stencil, below = cc.Node:create(), cc.Node:create()
    stencil:addChild(below)
    local clipping = cc.ClippingNode:create(stencil)
    return clipping, below, {clipping, stencil, below}
  end},
  {"cc.LayerMultiplex:initWithArray: a layer not shown takes the multiplex", function()
    local shown, kept = cc.Layer:create(), cc.Layer:create()
    local multiplex = cc.LayerMultiplex:create(shown, kept)
    return multiplex, kept, {multiplex, shown, kept}
  end},
  {"cc.LayerMultiplex:addLayer: a layer added, not shown, takes the multiplex", function()
    local shown, kept = cc.Layer:create(), cc.Layer:create()
    local multiplex = cc.LayerMultiplex:create(shown)
    multiplex:addLayer(kept)
    return multiplex, kept, {multiplex, shown, kept}
  end},
  {"cc.ProgressTimer:setSprite: the sprite it draws takes it", function()
    local sprite = cc.Sprite:create(P)
    local timer = cc.ProgressTimer:create(cc.Sprite:create(P))
    timer:setSprite(sprite)
    return timer, sprite, {timer, sprite}
  end},
  {"cc.NodeGrid:setTarget: its target takes it", function()
    local grid, target = cc.NodeGrid:create(), cc.Node:create()
    grid:setTarget(target)
    return grid, target, {grid, target}
  end},
  {"ccui.ListView:setItemModel: the item model takes the list", function()
    local list, model = ccui.ListView:create(), ccui.Widget:create()
    list:setItemModel(model)
    return list, model, {list, model}
  end},
  {"ccui.RichText:pushBackElement: a custom element's node takes the rich text", function()
    local text, node = ccui.RichText:create(), cc.Node:create()
    text:pushBackElement(ccui.RichElementCustomNode:create(1, {r = 255, g = 255, b = 255}, 255, node))
    return text, node, {text, node}
  end},
  {"ccui.RichText:insertElement: a custom element's node takes the rich text", function()
    local text, node = ccui.RichText:create(), cc.Node:create()
    text:insertElement(ccui.RichElementCustomNode:create(1, {r = 255, g = 255, b = 255}, 255, node), 0)
    return text, node, {text, node}
  end},
  {"ccui.RadioButtonGroup:addRadioButton: a button takes its group", function()
    local group, button = ccui.RadioButtonGroup:create(), ccui.RadioButton:create()
    group:addRadioButton(button)
    return group, button, {group, button}
  end},
  {"cc.ControlButton:setTitleLabelForState: the title of a state not shown takes the button", function()
    local button, title = control_button(), label("y")
    button:setTitleLabelForState(title, 4)
    return button, title, {button, title}
  end},
  {"cc.ControlButton:setBackgroundSpriteForState: the background of a state not shown takes the button", function()
    local button, background = control_button(), ccui.Scale9Sprite:create(P)
    button:setBackgroundSpriteForState(background, 4)
    return button, background, {button, background}
  end},
  {"cc.TableView: a cell queued for reuse takes the view", function()
    local view, cells, count = cc.TableView:create({width = 100, height = 100}), {}, 3
    view:registerScriptHandler(function() return 50, 50 end, 6)
    view:registerScriptHandler(function(t)
      local cell = t:dequeueCell() or cc.TableViewCell:create()
      cells[#cells + 1] = cell
      return cell
    end, 7)
    view:registerScriptHandler(function() return count end, 8)
    view:reloadData()
    count = 0
    view:reloadData() -- its cells leave the view for the reuse queue
    return view, cells[1], {view, cells[1]}
  end},
  {"cc.ControlPotentiometer:setThumbSprite: the thumb taken out of the control takes it", function()
    local thumb = cc.Sprite:create(P)
    local control = cc.ControlPotentiometer:create(P, P, P)
    control:setThumbSprite(thumb)
    return control, thumb, {control, thumb}
  end},
  {"cc.ControlHuePicker:setSlider: the slider takes the picker", function()
    local picker, slider = cc.ControlHuePicker:create(cc.Node:create(), {x = 0, y = 0}), cc.Sprite:create(P)
    picker:setSlider(slider)
    return picker, slider, {picker, slider}
  end},
  {"ccs.Bone:addChildBone: a child bone takes its parent bone", function()
    local bone, child = ccs.Bone:create("b"), ccs.Bone:create("c")
    bone:addChildBone(child)
    return bone, child, {bone, child}
  end},
  {"ccs.Bone:setChildArmature: the child armature takes the bone", function()
    local bone, inner = ccs.Bone:create("b"), ccs.Armature:create()
    bone:setChildArmature(inner)
    return bone, inner, {bone, inner}
  end},
  {"ccs.Armature:addBone: a bone taken out of the children takes its armature", function()
    local armature, bone = studio_pair()
    armature:removeChild(bone)
    return armature, bone, {armature, bone}
  end},
  {"cc.ControlColourPicker:setHuePicker: a hue picker taken out of the children takes the colour picker", function()
    local picker = cc.ControlColourPicker:create()
    local hue = picker:getHuePicker()
    hue:removeFromParent()
    return picker, hue, {picker, hue}
  end},
  {"cc.ControlSwitch:create: a part taken out of the switch takes it", function()
    local thumb = cc.Sprite:create(P)
    local switch = cc.ControlSwitch:create(cc.Sprite:create(P), cc.Sprite:create(P), cc.Sprite:create(P), thumb)
    thumb:removeFromParent()
    return switch, thumb, {switch, thumb}
  end},
  {"cc.RenderTexture:setSprite: the sprite it draws takes it", function()
    local texture, sprite = cc.RenderTexture:create(4, 4), cc.Sprite:create(P)
    texture:setSprite(sprite)
    return texture, sprite, {texture, sprite}
  end},
  {"ccs.ActionTimelineNode:setRoot: the root taken out of the node takes it", function()
    local root = cc.Node:create()
    local node = ccs.ActionTimelineNode:create(root, ccs.ActionTimeline:create())
    root:removeFromParent()
    return node, root, {node, root}
  end},
}

for _, row in ipairs(rows) do
  for _, loop in ipairs({false, true}) do
    local child, parent, objects = row[2]()
    if loop then
      local children = parent:getChildrenCount()
      release_print("list holder row: " .. row[1])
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
release_print("list holder rows end")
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
