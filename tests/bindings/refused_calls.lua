-- Calls a script may make that the engine cannot honour: each is refused,
-- with a message where the call raises, and the game goes on. Runs in the
-- script engine's state, frame by frame with mainLoop.
local director = cc.Director:getInstance()
local dt = 1 / 60

local function parent_cycles()
  local a, b, c = cc.Node:create(), cc.Node:create(), cc.Node:create()
  a:addChild(b)
  b:addChild(c)
  b:addChild(a)
  c:addChild(a, 1, "loop")
  expect_eq(a:getParent(), nil, "a node under its own child or grandchild")
  expect_eq(b:getChildrenCount(), 1, "the child keeps its one child")
  a:setParent(a)
  expect_eq(a:getParent(), nil, "a node as its own parent")
  a:setParent(c)
  expect_eq(a:getParent(), nil, "a node's parent set to its grandchild")
  for _, node in ipairs({a, b, c}) do
    expect_eq(node:getNodeToWorldTransform()[16], 1, "the transform reaches the top")
  end
end

local function extra_release()
  local n = cc.Node:new()
  n:release()
  expect_eq(tolua.isnull(n), false, "the pool's reference stays")
  expect_eq(n:getReferenceCount(), 1, "the count is the pool's")
  director:mainLoop(dt)
  expect_eq(tolua.isnull(n), true, "the drain frees the node")
end

local function matrix_stack_counts()
  local message = "cc.Director:initProjectionMatrixStack: stack count %s is out of range 0 to 256"
  local cases = {{-1, "-1"}, {2 ^ 31, "2147483648"}, {2 ^ 32 + 1, "4294967297"}, {1 / 0, "inf"}, {257, "257"}}
  for _, case in ipairs(cases) do
    expect_error(function() director:initProjectionMatrixStack(case[1]) end, message:format(case[2]), case[2])
  end
  local ok, text = pcall(director.initProjectionMatrixStack, director, 0 / 0)
  expect_eq(ok, false, "nan is refused")
  expect_eq(type(text), "string", "the error is a message")
  expect_true(rawequal(director:initProjectionMatrixStack(2), director), "a possible count returns the director")
  expect_true(rawequal(director:initProjectionMatrixStack(1), director), "one stack again")
end

local function animation_intervals()
  director:setAnimationInterval(0.5)
  for _, interval in ipairs({1 / 0, -1 / 0, 0 / 0, 0, -1}) do
    director:setAnimationInterval(interval)
    expect_eq(director:getAnimationInterval(), 0.5, "interval " .. tostring(interval) .. " refused")
  end
  director:setAnimationInterval(2 ^ 31)
  expect_eq(director:getAnimationInterval(), 2 ^ 31, "a long finite interval is kept")
  director:setAnimationInterval(dt)
end

local function second_init()
  local scheduler, dispatcher = director:getScheduler(), director:getEventDispatcher()
  director:init()
  expect_true(rawequal(director:getScheduler(), scheduler), "the scheduler stays")
  expect_true(rawequal(director:getEventDispatcher(), dispatcher), "the dispatcher stays")
  director:mainLoop(dt)
end

director:startAnimation()
parent_cycles()
extra_release()
matrix_stack_counts()
animation_intervals()
second_init()
test_done()
