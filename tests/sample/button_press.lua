-- The sample's scene in a 480 x 320 view: a tap injected on its button runs
-- the click listener, which drops one more crate onto the ground; a tap
-- beside the button drops nothing.
package.path = SAMPLE .. "/src/?.lua;" .. package.path
cc.FileUtils:getInstance():addSearchPath(SAMPLE)
local director = cc.Director:getInstance()
local root, actors = require("game.scene").build()
-- The fixture's scene comes back at the end; it is kept alive meanwhile.
scene:retain()
director:replaceScene(root)
input.frames(2)

-- Frame coordinates have y down from the top of the 320-high frame.
local function tap(x, y)
    input.touch("began", 1, x, 320 - y)
    input.touch("ended", 1, x, 320 - y)
end

local button = actors.button
local centre = button:convertToWorldSpace({x = button:getContentSize().width / 2,
                                           y = button:getContentSize().height / 2})
local before = root:getChildrenCount()
tap(centre.x + 300, centre.y)
expect_eq(root:getChildrenCount(), before, "a tap beside the button adds nothing")

tap(centre.x, centre.y)
expect_eq(root:getChildrenCount(), before + 1, "the tap on the button added a node")
local children = root:getChildren()
local crate = children[#children]
expect_eq(tolua.type(crate), "cc.Sprite", "the new node is a sprite")
local startY = crate:getPositionY()
input.frames(180)
local y = crate:getPositionY()
-- The ground's top is at 120 and the crate is 64 high.
expect_true(y < startY, "the new crate fell: " .. startY .. " -> " .. y)
expect_true(math.abs(y - 152) < 4, "and rests on the ground: " .. y)
director:replaceScene(scene)
input.frames(1)
scene:release()
test_done()
