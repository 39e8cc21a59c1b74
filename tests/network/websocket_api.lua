-- cc.WebSocket's constructors, argument checks and handler registration.

local function openOf(ws)
  local open = false
  ws:registerScriptHandler(function() open = true end, 0)
  wait_for(function() return open end, "open of " .. ws.url)
end

-- The constructors and the protocols each one offers.
local offered = {
  {"a protocol table and a path", function() return cc.WebSocket:create(ECHO_URL, {}, "/nowhere/ca.pem") end, ""},
  {"a path alone", function() return cc.WebSocket:create(ECHO_URL, "/nowhere/ca.pem") end, ""},
  {"five values read only the URL", function() return cc.WebSocket:create(ECHO_URL, {"chat"}, "x", 5) end, ""},
  {"one protocol", function() return cc.WebSocket:createByAProtocol(ECHO_URL, "chat") end, "chat"},
  {"an array of string objects", function() return cc.WebSocket:createByProtocolArray(ECHO_URL, protocol_array("chat", "b")) end, "chat,b"},
  {"a nil array", function() return cc.WebSocket:createByProtocolArray(ECHO_URL, nil) end, ""},
}
for _, case in ipairs(offered) do
  local ws = case[2]()
  expect_eq(tolua.type(ws), "cc.WebSocket", case[1] .. ": type")
  openOf(ws)
  expect_eq(server_offered(), case[3], case[1] .. ": offered")
  ws:close()
end

-- An unusable URL still gives an object; its error and close come from the engine.
local bad = cc.WebSocket:create("not a url")
local reports = {}
bad:registerScriptHandler(function() reports[#reports + 1] = "error" end, 3)
bad:registerScriptHandler(function() reports[#reports + 1] = "close" end, 2)
wait_for(function() return #reports == 2 end, "bad URL reports")
expect_eq(table.concat(reports, ","), "error,close", "bad URL")
expect_eq(bad:getReadyState(), 3, "bad URL closed")

-- Argument errors.
local errors = {
  {function() cc.WebSocket:create() end,
   "error in function 'create'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
  {function() cc.WebSocket:create(ECHO_URL, true) end,
   "The second parameter should be a table contains protocols of string type or a string indicates ca certificate path!"},
  {function() cc.WebSocket:create(ECHO_URL, "a", "b") end,
   "error in function 'create'.\n     argument #3 is 'string'; 'table' expected.\n"},
  {function() cc.WebSocket:createByAProtocol(ECHO_URL, "a", "b") end,
   "error in function 'createByAProtocol'.\n     argument #4 is 'string'; '[no object]' expected.\n"},
  {function() cc.WebSocket:createByProtocolArray(ECHO_URL, {}) end,
   "error in function 'createByProtocolArray'.\n     argument #3 is 'table'; 'CCArray' expected.\n"},
  {function() cc.WebSocket.sendString(bad, "a", "b") end,
   "error in function 'sendString'.\n     argument #3 is 'string'; '[no object]' expected.\n"},
  {function() cc.WebSocket.getReadyState(bad, 1) end,
   "error in function 'getReadyState'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
  {function() bad:registerScriptHandler("f", 1) end,
   "error in function 'registerScriptHandler'.\n     argument #2 is 'string'; '[not function]' expected.\n"},
  {function() bad:registerScriptHandler(function() end, 4) end,
   "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; 'number from 0 to 3' expected.\n"},
  {function() bad:registerScriptHandler(function() end, -1) end,
   "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; 'number from 0 to 3' expected.\n"},
  {function() bad:unregisterScriptHandler("x") end,
   "error in function 'unregisterScriptHandler'.\n     argument #2 is 'string'; 'number' expected.\n"},
}
for i, case in ipairs(errors) do
  expect_error(case[1], case[2], "argument error " .. i)
end
expect_eq(cc.WebSocket.getReadyState(nil), -1, "ready state of nil")

-- Handlers: script number n files kind 16 + n; a second registration
-- replaces the first; unregistering drops it; an out-of-range number files
-- nothing; collecting the object releases every handler.
local ws = cc.WebSocket:create(REFUSED_WS_URL)
local address = object_address(ws)
ws:registerScriptHandler(function() end, 1.7)
local first = handler_at(address, 17)
expect_true(first > 0, "script number 1 files kind 17")
ws:registerScriptHandler(function() end, 1)
local second = handler_at(address, 17)
expect_true(second > 0 and second ~= first, "a second function replaces the first")
ws:unregisterScriptHandler(1)
expect_eq(handler_at(address, 17), 0, "unregistered")
pcall(ws.registerScriptHandler, ws, function() end, 5)
expect_eq(handler_at(address, 21), 0, "number 5 names no kind")
for n = 0, 3 do ws:registerScriptHandler(function() end, n) end
for kind = 16, 19 do expect_true(handler_at(address, kind) > 0, "kind " .. kind .. " filed") end
ws = nil
collectgarbage("collect")
for kind = 16, 19 do expect_eq(handler_at(address, kind), 0, "kind " .. kind .. " released") end

test_done()
