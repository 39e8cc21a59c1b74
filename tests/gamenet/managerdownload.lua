-- ManagerDownload, EventManagerDownloadTask and EventListenerDownloadTask
-- from Lua: the helpers, state updates, event getters and binding errors.

local manager = ManagerDownload:getInstance()

local function helpers()
  expect_eq(tolua.type(manager), "ManagerDownload", "manager type")
  expect_eq(manager:getInstancePtr(), manager, "getInstancePtr")
  expect_eq(ManagerDownload:getInstance(), manager, "one instance")
  expect_eq(manager:add(41), 42, "add")
  local calls = {}
  expect_eq(manager:onCallback(7, function(n) calls[#calls + 1] = n end), manager, "onCallback result")
  expect_eq(#calls, 1, "onCallback calls")
  expect_eq(calls[1], 7, "onCallback argument")
  local listener = manager:createListener(function() end)
  expect_eq(tolua.type(listener), "EventListenerDownloadTask", "listener type")
end

local function stateUpdates()
  expect_eq(manager:onProgress(200, 50, "http://x/", "Download"), manager, "onProgress result")
  expect_eq(manager:getCurrentTaskEventCode(), 1, "code after progress")
  expect_eq(manager:getCurrentTaskTotalBytesReceived(), 50, "received after progress")
  expect_eq(manager:getCurrentTaskTotalBytesExpected(), 200, "expected after progress")
  expect_eq(manager:getCurrentTaskPercent(), 0.25, "percent after progress")

  expect_eq(manager:onError(nil, -3, 500, "failed"), manager, "onError result")
  expect_eq(manager:getCurrentTaskEventCode(), -3, "code after error")
  expect_eq(manager:getCurrentTaskTotalBytesReceived(), 0, "received after error")
  expect_eq(manager:getCurrentTaskTotalBytesExpected(), -1, "expected after error")
  expect_eq(1 / manager:getCurrentTaskPercent(), -math.huge, "percent after error is -0")

  expect_eq(manager:onSuccess("http://x/", "path", "Download"), manager, "onSuccess result")
  expect_eq(manager:getCurrentTaskEventCode(), 2, "code after success")
end

local function events()
  local cases = {
    -- code, received, expected as given; as read back; percent
    { 1, 50, 200, 50, 200, 0.25 },
    { 1, 5, 0, 5, 0, -1 },
    { 2, 0, -1, 0, -1, -0 },
    { -3, 7.9, 2.5, 7, 2, 3.5 }, -- counts toward zero
    { 1, 1073741824, 2147483647, 1073741824, 2147483648, 0.5 }, -- the float rounds up to 2^31
  }
  for i, case in ipairs(cases) do
    local event = EventManagerDownloadTask:new("name", manager, case[1], case[2], case[3])
    local label = "event case " .. i
    expect_eq(tolua.type(event), "EventManagerDownloadTask", label .. ": type")
    expect_eq(event:getEventCode(), case[1], label .. ": code")
    expect_eq(event:getTotalBytesReceived(), case[4], label .. ": received")
    expect_eq(event:getTotalBytesExpected(), case[5], label .. ": expected")
    expect_eq(event:getPercent(), case[6], label .. ": percent")
  end
  expect_eq(EventManagerDownloadTask:new("name", nil, 1, 0, 1):getEventCode(), 1, "nil manager accepted")
end

local function errors()
  local listener = manager:createListener(function() end)
  local count = "%s has wrong number of arguments: %d, was expecting %d \n"
  local static = "%s has wrong number of arguments: %d, was expecting %d\n "
  local invalid = "invalid arguments in function '%s'"
  local cases = {
    { function() ManagerDownload:getInstance(1) end, static:format("ManagerDownload:getInstance", 1, 0) },
    { function() manager:addTask("u") end, count:format("ManagerDownload:addTask", 1, 2) },
    { function() manager:addTask({}, "p") end, invalid:format("lua_ManagerDownload_ManagerDownload_addTask") },
    { function() manager:onCallback("seven", print) end,
      invalid:format("lua_ManagerDownload_ManagerDownload_onCallback") },
    { function() manager:onError(nil, "code", 1, "t") end,
      invalid:format("lua_ManagerDownload_ManagerDownload_onError") },
    { function() manager:onProgress(1, 2, "u") end, count:format("ManagerDownload:onProgress", 3, 4) },
    { function() manager:add() end, count:format("ManagerDownload:add", 0, 1) },
    { function() EventManagerDownloadTask:new("n", manager, 1, 2) end,
      count:format("EventManagerDownloadTask:EventManagerDownloadTask", 4, 5) },
    { function() EventManagerDownloadTask:new("n", 5, 1, 2, 3) end,
      invalid:format("lua_ManagerDownload_EventManagerDownloadTask_constructor") },
    { function() EventListenerDownloadTask:create(manager) end,
      static:format("EventListenerDownloadTask:create", 1, 2) },
    { function() EventListenerDownloadTask:create(manager, print) end,
      invalid:format("lua_ManagerDownload_EventListenerDownloadTask_create") },
    { function() listener:init(manager, print) end,
      invalid:format("lua_ManagerDownload_EventListenerDownloadTask_init") },
  }
  for i, case in ipairs(cases) do
    expect_error(case[1], case[2], "error case " .. i)
  end
end

helpers()
stateUpdates()
events()
errors()
test_done()
