"""Every bound call that keeps a node given to a node: the binding
descriptions are read for calls of node classes that store (set, add,
insert, push, init, replace, append) and take a node, or a list of nodes;
each is either a holding, whose loop row in list_holders.lua shows addChild
refusing the loop it would close, or one that keeps the node only as a child
(addChild's own walk sees it), as a link the other side lists, or not at
all. A new call that takes a node fails here until it is sorted, so a holder
the loop rule does not know cannot be added unnoticed.

Run from the source root: python3 tests/bindings/node_holders_listed.py"""
import glob
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "bindgen"))
import description  # noqa: E402

# Holdings: the call, and the start of the list_holders.lua row that closes
# its loop (a call that shares its holder's code shares its row).
HELD = {
    "cc.TransitionScene:initWithDuration": "cc.TransitionFade:create",
    "cc.TransitionSceneOriented:initWithDuration": "cc.TransitionFade:create",
    "cc.TransitionFade:initWithDuration": "cc.TransitionFade:create",
    "cc.TransitionPageTurn:initWithDuration": "cc.TransitionFade:create",
    "cc.ClippingNode:setStencil": "cc.ClippingNode:create",
    "cc.LayerMultiplex:initWithArray": "cc.LayerMultiplex:initWithArray",
    "cc.LayerMultiplex:addLayer": "cc.LayerMultiplex:addLayer",
    "cc.NodeGrid:setTarget": "cc.NodeGrid:setTarget",
    "cc.ProgressTimer:initWithSprite": "cc.ProgressTimer:setSprite",
    "cc.ProgressTimer:setSprite": "cc.ProgressTimer:setSprite",
    "cc.RenderTexture:setSprite": "cc.RenderTexture:setSprite",
    "cc.MenuItemToggle:setSubItems": "cc.MenuItemToggle:create",
    "cc.MenuItemToggle:initWithItem": "cc.MenuItemToggle:create",
    "cc.MenuItemToggle:addSubItem": "cc.MenuItemToggle:addSubItem",
    "cc.ControlHuePicker:setBackground": "cc.ControlHuePicker:setSlider",
    "cc.ControlHuePicker:setSlider": "cc.ControlHuePicker:setSlider",
    "cc.ControlColourPicker:setBackground": "cc.ControlHuePicker:setSlider",
    "cc.ControlColourPicker:setHuePicker": "cc.ControlColourPicker:setHuePicker",
    "cc.ControlColourPicker:setcolourPicker": "cc.ControlColourPicker:setHuePicker",
    "cc.ControlButton:setTitleLabelForState": "cc.ControlButton:setTitleLabelForState",
    "cc.ControlButton:setBackgroundSpriteForState": "cc.ControlButton:setBackgroundSpriteForState",
    "cc.ControlButton:initWithBackgroundSprite": "cc.ControlButton:setBackgroundSpriteForState",
    "cc.ControlButton:initWithLabelAndBackgroundSprite": "cc.ControlButton:setTitleLabelForState",
    "cc.ControlPotentiometer:setThumbSprite": "cc.ControlPotentiometer:setThumbSprite",
    "cc.ControlPotentiometer:setProgressTimer": "cc.ControlPotentiometer:setThumbSprite",
    "cc.ControlPotentiometer:initWithTrackSprite_ProgressTimer_ThumbSprite": "cc.ControlPotentiometer:setThumbSprite",
    "cc.ControlSwitch:initWithMaskSprite": "cc.ControlSwitch:create",
    "ccs.ActionTimelineNode:init": "ccs.ActionTimelineNode:setRoot",
    "ccs.ActionTimelineNode:setRoot": "ccs.ActionTimelineNode:setRoot",
    "ccs.Armature:addBone": "ccs.Armature:addBone",
    "ccs.Bone:addChildBone": "ccs.Bone:addChildBone",
    "ccs.Bone:setParentBone": "ccs.Bone:addChildBone",
    "ccs.Bone:addDisplay": "ccs.Bone:addDisplay",
    "ccs.Bone:setChildArmature": "ccs.Bone:setChildArmature",
    "ccui.RadioButtonGroup:addRadioButton": "ccui.RadioButtonGroup:addRadioButton",
    "ccui.ListView:setItemModel": "ccui.ListView:setItemModel",
}

CHILD = "listed as a child or protected child (or kept only while listed)"
LINK = "a link to a node that lists or holds this one, refused otherwise"
OWN = "one of the nodes this one already holds"
NOT_KEPT = "read or handed on, not kept"
PARENT = "the parent link (a parent that does not list the node is a holding of the node's)"

OTHERS = {
    "cc.Node:addChild": CHILD,
    "cc.Node:setParent": PARENT,
    "cc.ParticleSystem:setBatchNode": LINK,
    "cc.Sprite:setBatchNode": LINK,
    "ccs.Armature:setBatchNode": LINK,
    "ccs.Armature:init": LINK,
    "ccs.Armature:setParentBone": LINK,
    "ccs.Bone:setArmature": LINK,
    "ccs.Skin:setBone": LINK,
    "cc.Camera:setScene": LINK,
    "cc.MenuItemSprite:setNormalImage": CHILD,
    "cc.MenuItemSprite:setSelectedImage": CHILD,
    "cc.MenuItemSprite:setDisabledImage": CHILD,
    "cc.MenuItemSprite:initWithNormalSprite": CHILD,
    "cc.MenuItemLabel:setLabel": CHILD,
    "cc.MenuItemLabel:initWithLabel": CHILD,
    "cc.Menu:initWithArray": CHILD,
    "cc.ParallaxNode:addChild": CHILD,
    "cc.ParticleBatchNode:insertChild": CHILD,
    "cc.ProtectedNode:addProtectedChild": CHILD,
    "cc.SpriteBatchNode:appendChild": CHILD,
    "cc.SpriteBatchNode:addSpriteWithoutQuad": CHILD,
    "cc.SpriteBatchNode:insertQuadFromSprite": CHILD,
    "cc.ControlStepper:initWithMinusSpriteAndPlusSprite": CHILD,
    "cc.ControlStepper:setMinusLabel": CHILD,
    "cc.ControlStepper:setPlusLabel": CHILD,
    "cc.ControlStepper:setMinusSprite": CHILD,
    "cc.ControlStepper:setPlusSprite": CHILD,
    "cc.ControlButton:setTitleLabel": CHILD,
    "cc.ControlButton:setBackgroundSprite": CHILD,
    "cc.ControlSlider:initWithSprites": CHILD,
    "cc.ControlSlider:setBackgroundSprite": CHILD,
    "cc.ControlSlider:setProgressSprite": CHILD,
    "cc.ControlSlider:setThumbSprite": CHILD,
    "cc.ControlSlider:setSelectedThumbSprite": CHILD,
    "cc.ScrollView:setContainer": CHILD,
    "cc.ScrollView:initWithViewSize": CHILD,
    "cc.TableView:initWithViewSize": CHILD,
    "ccs.BoneNode:addSkin": CHILD,
    "ccui.TabControl:insertTab": CHILD,
    "ccui.ListView:pushBackCustomItem": CHILD,
    "ccui.ListView:insertCustomItem": CHILD,
    "ccui.Button:setTitleLabel": CHILD,
    "ccui.PageView:insertPage": CHILD,
    "ccui.PageView:addPage": CHILD,
    "ccui.EditBox:initWithSizeAndBackgroundSprite": CHILD,
    "ccui.RadioButtonGroup:setSelectedButton": OWN,
    "ccui.RadioButtonGroup:setSelectedButtonWithoutEvent": OWN,
    "ccui.TabControl:setSelectTab": OWN,
    # The parts go to the target as its children and are held by the picker.
    "cc.ControlHuePicker:initWithTargetAndPos": NOT_KEPT,
    "cc.ControlSaturationBrightnessPicker:initWithTargetAndPos": NOT_KEPT,
    "ccexp.TMXLayer:setupTileSprite": NOT_KEPT,
    "ccui.TextField:setCursorFromPoint": NOT_KEPT,
    "ccui.Scale9Sprite:init": NOT_KEPT,
}

STORES = re.compile(r"(set|add|insert|push|init|replace|append)")


def node_taking_calls():
    modules = [description.parse_file(path) for path in sorted(glob.glob(os.path.join(ROOT, "auto", "*.bind")))]
    bases, classes_named = {}, {}
    for module in modules:
        for cls in module.classes:
            bases[cls.lua_type] = cls.base
            classes_named.setdefault(cls.name, set()).add(cls.lua_type)

    def is_node(lua_type):
        seen = set()
        while lua_type and lua_type not in seen:
            if lua_type == "cc.Node":
                return True
            seen.add(lua_type)
            lua_type = bases.get(lua_type)
        return False

    node_names = {name for name, types in classes_named.items() if any(is_node(t) for t in types)}
    calls = set()
    for module in modules:
        for cls in module.classes:
            if not is_node(cls.lua_type):
                continue
            for method in cls.methods:
                if method.kind != "instance" or not STORES.match(method.lua_name):
                    continue
                for signature in method.signatures:
                    for param in signature.params:
                        if "function<" in param.type:
                            continue  # a callback, not a node
                        named = re.findall(r"([A-Za-z_:]+)\s*\*", param.type)
                        if any(name.split("::")[-1] in node_names for name in named):
                            calls.add(cls.lua_type + ":" + method.lua_name)
    return calls


def loop_rows():
    with open(os.path.join(ROOT, "tests", "bindings", "list_holders.lua"), encoding="utf-8") as f:
        return re.findall(r'\n  \{"([^"]+)", function\(\)', f.read())


class NodeHolders(unittest.TestCase):
    def test_every_call_taking_a_node_is_sorted(self):
        calls = node_taking_calls()
        self.assertGreater(len(calls), 50, "the descriptions were read")
        unsorted = sorted(calls - set(HELD) - set(OTHERS))
        self.assertEqual(unsorted, [], "calls that take a node, neither a holding with a loop row nor sorted otherwise")
        self.assertEqual(sorted((set(HELD) | set(OTHERS)) - calls), [], "sorted calls the descriptions no longer bind")

    def test_every_holding_has_its_loop_row(self):
        rows = loop_rows()
        for call, row in sorted(HELD.items()):
            self.assertTrue(any(name.startswith(row + ":") for name in rows), f"{call}: no row '{row}: ...'")


if __name__ == "__main__":
    unittest.main()
