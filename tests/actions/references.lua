-- A script's release gives back only the references the script took with
-- retain; the engine's own references (a running action, a registered
-- listener, a parent) are refused with a log line.
require("common")

local director = cc.Director:getInstance()

local engine_held = {
  {"a running action", function()
    local action = cc.MoveBy:create(1, {x = 10, y = 0})
    stage():runAction(action)
    return action
  end},
  {"a registered listener", function()
    local listener = cc.EventListenerCustom:create("references", function() end)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, stage())
    return listener
  end},
  {"a child", function() local node = cc.Node:create(); stage():addChild(node); return node end},
  {"a new autoreleased node", function() return cc.Node:create() end},
}
for _, case in ipairs(engine_held) do
  local object = case[2]()
  local count = object:getReferenceCount()
  object:release()
  expect_eq(object:getReferenceCount(), count, "release of " .. case[1] .. " is refused")
  object:retain()
  object:retain()
  expect_eq(object:getReferenceCount(), count + 2, "retains of " .. case[1])
  object:release()
  object:release()
  object:release()
  expect_eq(object:getReferenceCount(), count, "releases of " .. case[1] .. " give back only the script's two")
end

-- The running action outlives the refused release and the frame's end.
local runner = stage()
local move = cc.MoveBy:create(0.5, {x = 10, y = 0})
runner:runAction(move)
move:release()
frames(8)
near(runner:getPositionX(), 10, "the action ran to its end")

test_done()
