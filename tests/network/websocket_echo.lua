-- cc.WebSocket against the echo server: the handshake with a subprotocol,
-- text and binary frames both ways, closing from either side, a refused port.

local function bytes(t) return table.concat(t, " ") end

-- Handshake: protocol strings and numbers are offered, a boolean is skipped.
local ws = cc.WebSocket:create(ECHO_URL, {"chat", 7, true})
expect_eq(ws:getReadyState(), 0, "connecting at first")
expect_eq(ws.url, ECHO_URL, "url")
local opened, closed, errors, messages = {}, 0, 0, {}
ws:registerScriptHandler(function(arg) opened[#opened + 1] = arg end, 0)
ws:registerScriptHandler(function(message) messages[#messages + 1] = message end, 1)
ws:registerScriptHandler(function() closed = closed + 1 end, 2)
ws:registerScriptHandler(function() errors = errors + 1 end, 3)
wait_for(function() return #opened == 1 end, "open")
expect_eq(opened[1], "", "open handler argument")
expect_eq(ws:getReadyState(), 1, "open")
expect_eq(ws.protocol, "chat", "protocol the server accepted")
expect_eq(server_offered(), "chat,7", "protocols offered")

-- Frames: a string without zero bytes goes as text, one with a zero byte as
-- binary (the echo comes back binary, as byte values), the empty string as
-- an empty text frame; nil sends nothing.
local cases = {
  {"abc", "abc"},
  {"a\0b", "97 0 98"},
  {"", ""},
  {"\0\255", "0 255"},
}
for i, case in ipairs(cases) do
  ws:sendString(case[1])
  wait_for(function() return #messages == i end, "echo " .. i)
  local got = messages[i]
  expect_eq(type(got) == "table" and bytes(got) or got, case[2], "echo of case " .. i)
end
expect_eq(type(messages[1]), "string", "text frame reaches the handler as a string")
local sent = server_received()
ws:sendString(nil)
ws:sendString("zero-text")
wait_for(function() return #messages == #cases + 1 end, "text with a zero byte")
expect_eq(messages[#messages], "x\0y", "a text frame keeps its full length")
expect_eq(server_received(), sent + 1, "nil sent nothing")

-- Closing from the script: closing state, then the close handler.
ws:close()
expect_eq(ws:getReadyState(), 2, "closing")
wait_for(function() return closed == 1 end, "close")
expect_eq(ws:getReadyState(), 3, "closed")
expect_eq(errors, 0, "no error on a clean close")
ws:sendString("after close")
run_frames(10)
expect_eq(#messages, #cases + 1, "nothing is sent once closed")

-- Closing from the server.
local other = cc.WebSocket:create(ECHO_URL)
local otherClosed, otherOpen = false, false
other:registerScriptHandler(function() otherOpen = true end, 0)
other:registerScriptHandler(function() otherClosed = true end, 2)
wait_for(function() return otherOpen end, "second open")
expect_eq(other.protocol, "", "no protocol offered, none accepted")
other:sendString("close-me")
wait_for(function() return otherClosed end, "server close")
expect_eq(other:getReadyState(), 3, "closed by the server")

-- A refused port: the error handler, then the close handler.
local refused = cc.WebSocket:create(REFUSED_WS_URL)
local order = {}
refused:registerScriptHandler(function(arg) order[#order + 1] = "error" .. arg end, 3)
refused:registerScriptHandler(function(arg) order[#order + 1] = "close" .. arg end, 2)
refused:registerScriptHandler(function() order[#order + 1] = "open" end, 0)
wait_for(function() return #order == 2 end, "refused")
expect_eq(table.concat(order, ","), "error,close", "refused connection reports")
expect_eq(refused:getReadyState(), 3, "refused socket is closed")

-- A socket that Lua collects while connected is closed and joined; no
-- handler runs afterwards.
local closedBefore = server_closed()
local doomed = cc.WebSocket:create(ECHO_URL)
local doomedOpen, lateCalls = false, 0
doomed:registerScriptHandler(function() doomedOpen = true end, 0)
doomed:registerScriptHandler(function() lateCalls = lateCalls + 1 end, 1)
doomed:registerScriptHandler(function() lateCalls = lateCalls + 1 end, 2)
wait_for(function() return doomedOpen end, "doomed open")
doomed:sendString("in flight")
doomed = nil
collectgarbage("collect")
wait_for(function() return server_closed() > closedBefore end, "server sees the collected socket go")
run_frames(10)
expect_eq(lateCalls, 0, "no handler after collection")

test_done()
