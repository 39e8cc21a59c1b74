-- Skeleton and bone nodes: skins shown and hidden by node, by name and by
-- group, the bone tree and its name map, and the argument lists tried.
local texts = dofile("texts.lua")

local function skin(name, width)
  local node = cc.Node:create()
  node:setName(name)
  node:setContentSize({width = width, height = 10})
  return node
end

local skeleton = ccs.SkeletonNode:create()
expect_eq(keys(skeleton:getAllSubBonesMap()), "", "no bones yet")
local arm = ccs.BoneNode:create(30)
arm:setName("arm")
local hand = ccs.BoneNode:create()
hand:setName("hand")
skeleton:addChild(arm)
arm:addChild(hand)
expect_eq(arm:getDebugDrawLength(), 30, "length of create(int)")
expect_eq(#skeleton:getChildBones(), 1, "child bones")
expect_eq(#skeleton:getAllSubBones(), 2, "all bones below")
expect_eq(keys(skeleton:getAllSubBonesMap()), "arm,hand", "bones by name")
expect_eq(tolua.type(skeleton:getAllSubBonesMap().hand), "ccs.BoneNode", "bone class")
expect_true(skeleton:getBoneNode("hand") == hand, "bone by name")
expect_eq(skeleton:getBoneNode("leg"), nil, "no such bone")
expect_true(hand:getRootSkeletonNode() == skeleton, "root skeleton")
expect_eq(ccs.BoneNode:create():getRootSkeletonNode(), nil, "outside any skeleton")

-- Skins: the node form, the name form (numbers and nil read as text).
local fist, open, claw = skin("fist", 10), skin("open", 20), skin("7", 40)
hand:addSkin(fist, true)
hand:addSkin(open, false)
hand:addSkin(claw, false, false)
expect_eq(#hand:getSkins(), 3, "skins")
expect_eq(#hand:getVisibleSkins(), 1, "one shown")
hand:displaySkin(open, true)
expect_true(open:isVisible() and not fist:isVisible(), "node form, others hidden")
hand:displaySkin(7, false)
expect_true(claw:isVisible() and open:isVisible(), "a number is a skin name")
hand:displaySkin(nil, true)
expect_true(claw:isVisible(), "nil names no skin: nothing changes")
expect_eq(hand:getVisibleSkinsRect().width, 40, "rectangle of the visible skins")
expect_eq(#skeleton:getAllSubSkins(), 3, "skins of the whole tree")
expect_error(function() hand:addSkin(fist) end, texts.wrong_count("ccs.BoneNode:addSkin", 1, 2), "addSkin alone")
expect_error(function() hand:displaySkin("fist") end, texts.wrong_count("ccs.BoneNode:displaySkin", 1, 2),
             "displaySkin alone")
expect_error(function() ccs.BoneNode:create(1, 2) end, texts.wrong_count_bare("ccs.BoneNode:create", 2, 0),
             "create with two")

-- Groups and maps of bone name to skin name.
skeleton:addSkinGroup("angry", {hand = "fist"})
skeleton:changeSkins({hand = "open"})
expect_true(open:isVisible() and not fist:isVisible() and not claw:isVisible(), "map form")
skeleton:changeSkins("angry")
expect_true(fist:isVisible() and not open:isVisible(), "group form")
skeleton:changeSkins("calm")
expect_true(fist:isVisible(), "an unknown group changes nothing")
expect_error(function() skeleton:changeSkins() end, texts.wrong_count("ccs.SkeletonNode:changeSkins", 0, 1),
             "changeSkins alone")

-- Blend function and debug settings; a skeleton answers the bone methods.
skeleton:setBlendFunc({src = 1, dst = 771})
expect_eq(skeleton:getBlendFunc().dst, 771, "blend function")
skeleton:setDebugDrawColor({r = 1, g = 0, b = 0, a = 1})
expect_eq(skeleton:getDebugDrawColor().r, 1, "debug colour")
skeleton:setDebugDrawEnabled(true)
expect_true(skeleton:isDebugDrawEnabled(), "debug drawing")
test_done()
