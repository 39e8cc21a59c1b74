-- The extension scroll view: creation forms, offsets and their bounds,
-- dragging by touches, zoom clamps, its delegate's handlers and the texts
-- of its hand-written functions.
local view = cc.ScrollView:create({width = 200, height = 100})
expect_eq(tolua.type(view), "cc.ScrollView", "create with a size")
expect_eq(tolua.type(cc.ScrollView:create()), "cc.ScrollView", "create without arguments")
expect_error(function() cc.ScrollView:create({width = 1, height = 1}, 5) end,
  "cc.ScrollView:create has wrong number of arguments: 2, was expecting 1", "size and a number")
expect_error(function() view:setZoomScale("big") end,
  "cc.ScrollView:setZoomScale has wrong number of arguments: 1, was expecting 1 \n", "zoom with a word")

view:setPosition({x = 100, y = 100})
ext.resize(view, 400, 300) -- the content (container) size
scene:addChild(view)
expect_eq(view:getViewSize().width, 200, "view size")
local low, high = view:minContainerOffset(), view:maxContainerOffset()
expect_eq(low.x, -200, "lowest x offset")
expect_eq(low.y, -200, "lowest y offset")
expect_eq(high.x, 0, "highest offset")

-- The flag fields are read back as stored.
view:setBounceable(false)
expect_true(not view:isBounceable(), "bounceable stored")
view:setClippingToBounds(false)
expect_true(not view:isClippingToBounds(), "clipping stored")

-- Not bounceable: an offset is clamped at once; one argument means no animation.
view:setContentOffset({x = -500, y = 50})
local offset = view:getContentOffset()
expect_eq(offset.x, -200, "clamped x")
expect_eq(offset.y, 0, "clamped y")

-- The scroll and zoom handlers through the view's delegate: a plain scroll
-- view's handler receives the empty string.
view:setDelegate()
local scrolled, zoomed = {}, 0
view:registerScriptHandler(function(arg) scrolled[#scrolled + 1] = arg end, 0)
view:registerScriptHandler(function() zoomed = zoomed + 1 end, 1)
view:setContentOffset({x = -100, y = -100})
expect_eq(#scrolled, 1, "one scroll event")
expect_eq(scrolled[1], "", "the scroll handler's argument")

-- Dragging: the offset follows the touch once it moved past the threshold.
input.touch("began", 1, 150, 170)   -- GL (150, 150), inside the view
input.touch("moved", 1, 160, 170)   -- starts the drag
expect_true(view:isDragging(), "dragging")
input.touch("moved", 1, 190, 170)
expect_true(view:isTouchMoved(), "touch moved")
expect_eq(view:getContentOffset().x, -70, "dragged 30 to the right")
input.touch("ended", 1, 190, 170)
expect_true(not view:isDragging(), "released")
expect_true(#scrolled > 1, "scroll events while dragging")

-- A touch outside the view does not drag it.
input.touch("began", 2, 10, 10)
input.touch("moved", 2, 60, 10)
input.touch("ended", 2, 60, 10)
expect_eq(view:getContentOffset().x, -70, "outside touch ignored")

-- Direction: a vertical view ignores horizontal movement.
view:setDirection(1)
input.touch("began", 3, 150, 170)
input.touch("moved", 3, 150, 160)
input.touch("moved", 3, 190, 150)
input.touch("ended", 3, 190, 150)
expect_eq(view:getContentOffset().x, -70, "no horizontal move in a vertical view")
expect_eq(view:getContentOffset().y, -90, "vertical move (the move that starts a drag moves nothing)")

-- Zoom: clamped to the minimum and maximum scales; each change tells the
-- zoom handler.
view:setMinScale(0.5)
view:setMaxScale(2)
view:setZoomScale(3)
expect_eq(view:getZoomScale(), 2, "clamped to the maximum scale")
view:setZoomScale(0.1, false)
expect_eq(view:getZoomScale(), 0.5, "clamped to the minimum scale")
expect_eq(zoomed, 2, "zoom events")
view:setZoomScaleInDuration(1, 0.5)
input.frames(40)
expect_eq(view:getZoomScale(), 1, "animated zoom reaches its scale")

-- An animated offset arrives over frames.
view:setContentOffsetInDuration({x = -10, y = -10}, 0.25)
input.frames(5)
expect_true(view:getContentOffset().x < -10, "still moving")
input.frames(20)
expect_eq(view:getContentOffset().x, -10, "arrived")

-- Visibility against the view rectangle.
local inside, outside = cc.Node:create(), cc.Node:create()
ext.resize(inside, 10, 10)
ext.resize(outside, 10, 10)
inside:setPosition({x = 20, y = 20})
outside:setPosition({x = 390, y = 290})
view:addChild(inside)
view:addChild(outside)
expect_true(inside:getParent() == view:getContainer(), "children go into the container")
expect_true(view:isNodeVisible(inside), "a node in view")
expect_true(not view:isNodeVisible(outside), "a node out of view")

-- Handler kinds outside scroll and zoom are not filed.
view:registerScriptHandler(function() end, 5)
expect_eq(ext.handler(view, 26), 0, "kind 5 is no scroll view event")
view:unregisterScriptHandler(0)
expect_eq(ext.handler(view, 21), 0, "scroll handler removed")
expect_true(ext.handler(view, 22) ~= 0, "zoom handler kept")

expect_error(function() view:setDelegate(1) end,
  "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n", "setDelegate count")
expect_error(function() view:registerScriptHandler(function() end) end,
  "cc.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 1, was expecting 2\n",
  "register count")
expect_error(function() view:unregisterScriptHandler() end,
  "cc.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1\n",
  "unregister count")
-- setContainer and initWithViewSize refuse the view itself and its parents
-- (getContentSize and the walks over the tree would never end) and a node
-- another parent holds (the view would keep it without holding it); the
-- view keeps its container and size.
local refusing = cc.ScrollView:create({width = 20, height = 20})
local kept = refusing:getContainer()
local top, mid = cc.Node:create(), cc.Node:create()
top:addChild(mid)
mid:addChild(refusing)
local elsewhere = cc.Node:create()
top:addChild(elsewhere)
for _, case in ipairs({{"itself", refusing}, {"its parent", mid}, {"its grandparent", top},
                       {"a node of another parent", elsewhere}}) do
  refusing:setContainer(case[2])
  expect_eq(refusing:getContainer(), kept, "setContainer refuses " .. case[1])
  expect_eq(refusing:initWithViewSize({width = 30, height = 30}, case[2]), false, "initWithViewSize refuses " .. case[1])
  expect_eq(refusing:getContainer(), kept, "initWithViewSize keeps the container with " .. case[1])
  expect_eq(refusing:getViewSize().width, 20, "initWithViewSize keeps the size with " .. case[1])
end
-- Initialised again with no container, the view takes a new one in place of the old.
local children = refusing:getChildrenCount()
expect_true(refusing:initWithViewSize({width = 30, height = 30}), "initWithViewSize without a container")
local fresh = refusing:getContainer()
expect_true(fresh ~= kept and fresh:getParent() == refusing, "a new container")
expect_eq(refusing:getChildrenCount(), children, "the old container left the view")
expect_eq(refusing:getViewSize().width, 30, "the new size")
kept = fresh
expect_eq(refusing:getContentSize().width, kept:getContentSize().width, "the content size after the refusals")

-- A view that unlinks itself from the node listing it leaves that node's
-- children, so taking the node as its container closes no loop: the pair
-- enters the scene and draws.
local lister, unlinked = cc.Node:create(), cc.ScrollView:create({width = 20, height = 20})
lister:addChild(unlinked)
unlinked:setParent(nil)
expect_eq(lister:getChildrenCount(), 0, "the view left the node's children")
unlinked:setContainer(lister)
expect_true(rawequal(unlinked:getContainer(), lister) and rawequal(lister:getParent(), unlinked),
  "the node is the view's container")
scene:addChild(unlinked)
input.frames(2)
expect_true(lister:isRunning(), "the container entered with the view")
unlinked:removeFromParent()

test_done()
