-- A handler of each of the six kinds removes its skeleton from the scene,
-- during setAnimation or an update: the state's queue is not walked on a
-- freed node (the sanitizer build reports such a read).
local function replace(s) s:setAnimation(0, "walk", true); s:setAnimation(0, "run", false) end
local cases = {
  {"start", function(s) s:setAnimation(0, "walk", true) end},
  {"interrupt", replace},
  {"end", replace},
  {"dispose", replace},
  {"complete", function(s) s:setAnimation(0, "walk", true); s:update(1.0) end},
  {"event", function(s) s:setAnimation(0, "walk", true); s:update(0.5) end},
}
for _, case in ipairs(cases) do
  local kind, trigger = case[1], case[2]
  local holder = cc.Node:create()
  test_scene:addChild(holder)
  local skeleton = sp.SkeletonAnimation:create("hero.json", "hero.atlas")
  holder:addChild(skeleton)
  local calls = 0
  for type = 0, 5 do
    skeleton:registerSpineEventHandler(function(event)
      if event.type == kind and calls == 0 then
        calls = calls + 1
        skeleton:removeFromParent()
      end
    end, type)
  end
  trigger(skeleton)
  expect_eq(calls, 1, kind .. " handler ran")
  expect_eq(holder:getChildrenCount(), 0, kind .. " handler removed its skeleton")
  cc.Director:getInstance():mainLoop(0.1)
  holder:removeFromParent()
end

test_done()
