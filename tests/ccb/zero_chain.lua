-- Two sequences of no duration chained to each other: each starts by
-- chaining at most once a frame (a further start waits for the next frame),
-- so a frame ends, and the chain goes on over the following frames.
local director = cc.Director:getInstance()
local proxy = cc.CCBProxy:create()
test_scene:addChild(proxy)
local reader = proxy:createCCBReader()
local root = proxy:readCCBFromFile("files/zero_chain.ccbi", reader)
local manager = reader:getActionManager()
local fired = {a = 0, b = 0}
for _, name in ipairs({"a", "b"}) do
  manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() fired[name] = fired[name] + 1 end), name)
end
test_scene:addChild(root)
manager:runAnimationsForSequenceNamed("a")
local totals = {a = 0, b = 0}
for frame = 1, 6 do
  fired.a, fired.b = 0, 0
  director:mainLoop(0.125)
  -- One chained start a frame, besides the start asked for above or one
  -- put off from the frame before.
  expect_true(fired.a <= 2 and fired.b <= 2,
    string.format("frame %d: a ran %d times, b %d times", frame, fired.a, fired.b))
  totals.a, totals.b = totals.a + fired.a, totals.b + fired.b
end
expect_true(totals.a >= 3 and totals.b >= 3, string.format("the chain goes on: a %d, b %d", totals.a, totals.b))
root:removeFromParent()
proxy:removeFromParent()
test_done()
