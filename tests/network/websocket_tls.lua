-- cc.WebSocket over TLS: the CA certificate path as the third value, alone
-- or after a protocol table; a CA that did not sign the server's certificate
-- gives the error handler, then the close handler, and never open.

local function connect(...)
  local ws = cc.WebSocket:create(...)
  local seen = {opened = false, closed = false, errors = 0, messages = {}}
  ws:registerScriptHandler(function() seen.opened = true end, 0)
  ws:registerScriptHandler(function(message) seen.messages[#seen.messages + 1] = message end, 1)
  ws:registerScriptHandler(function() seen.closed = true end, 2)
  ws:registerScriptHandler(function() seen.errors = seen.errors + 1 end, 3)
  return ws, seen
end

local ws, seen = connect(WSS_URL, CA_FILE)
wait_for(function() return seen.opened end, "open over TLS")
expect_eq(ws:getReadyState(), 1, "open")
ws:sendString("hello")
ws:sendString("a\0b")
wait_for(function() return #seen.messages == 2 end, "echoes")
expect_eq(seen.messages[1], "hello", "text echo")
expect_eq(table.concat(seen.messages[2], " "), "97 0 98", "binary echo as byte values")
ws:close()
wait_for(function() return seen.closed end, "close")
expect_eq(seen.errors, 0, "no error on a clean close")

local chat, chatSeen = connect(WSS_URL, {"chat"}, CA_FILE)
wait_for(function() return chatSeen.opened end, "open with a protocol and a CA file")
expect_eq(chat.protocol, "chat", "protocol accepted over TLS")

local _, refused = connect(WSS_URL, OTHER_CA_FILE)
wait_for(function() return refused.closed end, "refused")
expect_eq(refused.errors, 1, "one error event")
expect_eq(refused.opened, false, "never open")
test_done()
