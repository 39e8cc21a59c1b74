-- A binary message reaches the handler as a table of its byte values, made
-- from the bytes in one pass: its peak cost is about the table's (16 bytes a
-- byte), with no value per byte made before it.

local size = 4 * 1024 * 1024
local ws = cc.WebSocket:create(ECHO_URL)
local opened, got = false, nil
ws:registerScriptHandler(function() opened = true end, 0)
ws:registerScriptHandler(function(message)
  got = {kind = type(message), count = #message, wrong = 0}
  for i = 1, #message do
    if message[i] ~= (i - 1) % 251 then
      got.wrong = i
      break
    end
  end
end, 1)
wait_for(function() return opened end, "open")

collectgarbage("collect")
reset_peak_memory()
ws:sendString("send:" .. size)
wait_for(function() return got ~= nil end, "binary message")
local grown = peak_memory_growth()
expect_eq(got.kind, "table", "a binary message is a table")
expect_eq(got.count, size, "one value per byte")
expect_eq(got.wrong, 0, "first byte value that differs")
expect_true(grown < 32 * size, string.format("peak grew %d bytes for %d bytes (%.1f a byte)", grown, size, grown / size))

ws:close()
test_done()
